#include "QLTestSupport.h"

#include "spotting/services/QLDAWConnections.h"
#include "spotting/services/QLDAWSpot.h"
#include "spotting/services/QLProcess.h"

#include <stdexcept>

namespace
{
struct CountingSpotter : public QLDAWSpot
{
    bool canSpot() override  { return true; }
};

TEST (QLDAWSpot, NamesWithoutAUsableEntryGiveTheDummySpotterWhichSpotsNothing)
{
    qltest::LogCapture log;

    for (auto* name : { "    No DAW    ", "Avid Media Composer", "Reaper", "" })
    {
        auto spotter = QLDAWSpot::createSpotter (name);
        ASSERT_NE (spotter, nullptr);
        EXPECT_TRUE (spotter->isDummy()) << name;
        EXPECT_EQ (spotter->spot ("r", 0, 10, 0, 0, 0), -1);
        EXPECT_FALSE (spotter->canSpot());
    }

    // A creator that throws is reported and replaced by the fallback.
    QLDAWSpot::registerSpotter ("Broken", [] () -> QLDAWSpot* { throw std::runtime_error ("no pipe"); });
    EXPECT_TRUE (QLDAWSpot::createSpotter ("Broken")->isDummy());
    EXPECT_TRUE (log.contains ("Unable to find spotting entry:Broken"));
    QLDAWSpot::registerSpotter ("Broken", {});

    // Activation without a host window only says so.
    log.clear();
    QLDAWSpot::createSpotter ("Reaper")->endSpotting (false);
    EXPECT_FALSE (log.contains ("no valid HWND"));
    QLDAWSpot::createSpotter ("Reaper")->endSpotting (true);
    EXPECT_TRUE (log.contains ("Unable to find activate - no valid HWND"));
}

TEST (QLDAWSpot, TheExtensionConnectorsAreRegisteredAndARegistrationReplacesTheEntry)
{
    EXPECT_NE (dynamic_cast<QLReaperSpot*> (QLDAWSpot::createSpotter ("Quillon Reaper Extension").get()), nullptr);
    EXPECT_NE (dynamic_cast<QLNuendoSKISpotter*> (QLDAWSpot::createSpotter ("Quillon Steinberg SKI").get()), nullptr);

    QLDAWSpot::registerSpotter ("Quillon Reaper Extension", [] { return static_cast<QLDAWSpot*> (new CountingSpotter()); });
    auto replaced = QLDAWSpot::createSpotter ("Quillon Reaper Extension");
    EXPECT_NE (dynamic_cast<CountingSpotter*> (replaced.get()), nullptr);

    QLDAWSpot::registerSpotter ("Quillon Reaper Extension", [] { return static_cast<QLDAWSpot*> (new QLReaperSpot()); });
    // The REAPER spotter reports no session and no selected item while no extension answers.
    auto reaper = QLDAWSpot::createSpotter ("Quillon Reaper Extension");
    EXPECT_TRUE (reaper->getSessionPath().isEmpty());
    EXPECT_TRUE (dynamic_cast<QLReaperSpot&> (*reaper).getSelectedItem().isVoid());
}

TEST (QLProcess, ADAWChoiceOutsideTheKnownNamesBecomesTheFirstKnownName)
{
    struct Case { const char* choice; const char* expected; };
    for (auto& c : { Case { "Pro Tools", "Pro Tools" }, Case { "    No DAW    ", "    No DAW    " },
                     Case { "Cubase 99", "    No DAW    " }, Case { "", "    No DAW    " } })
    {
        juce::Value choice (juce::var (c.choice));
        QLProcess::validateDAWChoice (choice);
        EXPECT_EQ (choice.toString(), juce::String (c.expected)) << c.choice;
    }
}
}
