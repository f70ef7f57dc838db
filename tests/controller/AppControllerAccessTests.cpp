/*
 * Checks the AppControllerAccess functions against the controller singleton: which of them bring
 * it into being, and whether they return its values. The singleton is refused after deletion until
 * a new one is permitted, so the first test does both before each call. The second loads a sound
 * and reads it back directly and through QLSpotViewServices.
 */
#include "ControllerTestSupport.h"

#include "controller/access/AppControllerAccess.h"
#include "foundation/values/QLCFDictionary.h"
#include "spotting/views/QLTreeView.h"

namespace qltest
{
using AppControllerAccessFixture = ControllerFixture;

TEST_F (AppControllerAccessFixture, EveryFunctionButTheOverviewFetchMakesTheController)
{
    const std::function<void()> calls[] = {
        [] { AppControllerAccess::locateFile ("/nowhere/a.wav", 0); },
        [] { AppControllerAccess::getCurrentSourceType(); },
        [] { AppControllerAccess::getCurrentRecID(); },
        [] { AppControllerAccess::getCurrentSoundRecord(); },
        [] { AppControllerAccess::getMonitorMatrix(); },
        [] { AppControllerAccess::getPitchRatio(); },
        [] { AppControllerAccess::getAccessRights(); },
    };

    for (size_t i = 0; i < std::size (calls); ++i)
    {
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();

        bool called = false;
        // The callback must run before the call returns, since `called` is a local read right
        // after it. The null check that follows shows that this fetch made no controller, so the
        // one found later comes from calls[i].
        const auto block = AppControllerAccess::fetchServerOverview ("abc", 0, [&called] (const juce::MemoryBlock&) { called = true; });
        EXPECT_TRUE (block.isEmpty());
        EXPECT_TRUE (called);
        EXPECT_EQ (QLAppController::getInstanceWithoutCreating(), nullptr) << i;

        calls[i]();
        EXPECT_NE (QLAppController::getInstanceWithoutCreating(), nullptr) << i;
    }
}

TEST_F (AppControllerAccessFixture, TheFunctionsForwardTheLoadedSoundAndThePlayersValues)
{
    auto& c = controller();
    playerAttributes sound;
    sound.sourceType = 0;
    sound.currentRecID = 42;
    sound.metadata = boost::make_shared<QLCFDictionary>();
    sound.metadata->setString ("a.wav", "Filename");
    c.setPlayerAttributes (sound);

    EXPECT_EQ (AppControllerAccess::getCurrentSourceType(), 0u);
    EXPECT_EQ (AppControllerAccess::getCurrentRecID(), 42);
    EXPECT_EQ (AppControllerAccess::getCurrentSoundRecord(), sound.metadata);
    // No player was set in this test, and the ratio is then the neutral 1.
    EXPECT_FLOAT_EQ (AppControllerAccess::getPitchRatio(), 1.0f);
    // A web address comes back unchanged instead of being looked up on disk.
    EXPECT_EQ (AppControllerAccess::locateFile ("http://h/a.wav", 0), "http://h/a.wav");

    // The spot list reaches them through its services once a controller exists.
    auto& services = QLSpotViewServices::get();
    ASSERT_NE (services.currentRecordId, nullptr);
    EXPECT_EQ (services.currentRecordId(), 42);
    EXPECT_EQ (services.locateSource ("http://h/a.wav", 0), "http://h/a.wav");
}
}
