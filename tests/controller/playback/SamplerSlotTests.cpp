/*
 * Follows sounds between the controller and the sampler in both directions. One way, the
 * controller builds a load request from the current sound and passes it to the loader for a slot;
 * the other way, a sound announced by the sampler becomes the controller's current sound. Loads,
 * progress and announcements can come from other threads and take effect through the message loop,
 * so tests wait for conditions, or run the loop for a fixed time to show that nothing happens. The
 * sampler page, the content and the player come from the fixture and record the results.
 */
#include "SamplerTestSupport.h"
#include "QLTestPlugInFormat.h"

#include "audition/player/QLAudioPlayer.h"
#include "network/http/QLURLGenerator.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "transfer/conversion/QLFileConversion.h"

#include <thread>

namespace qltest
{
namespace
{
/** An audition server that knows every stored path. */
struct AuditionServer : public QLURLGenerator
{
    juce::String makeAuditionURL (const juce::String& storedPath, bool, const juce::String&, const juce::String&, bool, bool) override
    {
        // Keeps just the file name of the stored path, so a result shows that the address came
        // from this server.
        return "http://audition.local/" + juce::File::createFileWithoutCheckingPath (storedPath).getFileName();
    }
};

using SamplerSlots = SamplerFixture;

TEST_F (SamplerSlots, NothingLoadsWhileAConversionRunsThenTheSoundGoesToTheChosenSlot)
{
    auto& c = startSampler();
    loadSound (c, wavFile ("boom.wav"));

    {
        // The conversion counts as running for as long as this object exists, so the closing brace
        // of the block is what ends it.
        QLFileConversion running (0, juce::ValueTree ("valuePrefs"));
        c.loadIntoSamplerSlot (2);
        runMessageLoopFor (200);   // shows that nothing loads
        EXPECT_TRUE (loads().empty());
        EXPECT_EQ (samplerContent.samplerWindowRequests, 0);
    }

    // The same call as before now succeeds. The refused one was dropped and not queued, or a
    // second load could appear.
    c.loadIntoSamplerSlot (2);
    ASSERT_TRUE (waitForLoads (1));
    const auto load = loads()[0];
    EXPECT_EQ (load.slot, 2);
    ASSERT_NE (load.request, nullptr);
    EXPECT_EQ (load.request->sourcePath, wavFile ("boom.wav").getFullPathName());
    EXPECT_EQ (samplerContent.samplerWindowRequests, 1);
    EXPECT_EQ (page.getCurrentSlot(), 2);
    // The audition stops for the sampler.
    EXPECT_FALSE (samplerPlayer.playing);
}

TEST_F (SamplerSlots, TheSamplersLoadRequestLoadsTheCurrentSoundIntoTheSlotItNames)
{
    auto& c = startSampler();
    loadSound (c, wavFile ("boom.wav"));
    // The request starts in the sampler and names just the slot; the sound is taken from the
    // controller's current attributes.
    QLAudioPlayer::getInstance()->getSampler().loadControllerSignal (3);
    ASSERT_TRUE (waitForLoads (1));
    EXPECT_EQ (loads()[0].slot, 3);
    EXPECT_EQ (loads()[0].request->sourcePath, wavFile ("boom.wav").getFullPathName());
    EXPECT_EQ (page.getCurrentSlot(), 3);
}

TEST_F (SamplerSlots, TheLoadersProgressReachesThePageOfTheLatestLoadOnTheMessageThread)
{
    auto& c = startSampler();
    loadSound (c, wavFile ("boom.wav"));
    c.loadIntoSamplerSlot (4);
    ASSERT_TRUE (waitForLoads (1));
    // The loader tells the steps and the end (-1) of each load from its thread; they reach the
    // page on the message thread, after which the steps below are the only ones.
    ASSERT_TRUE (waitUntil ([this] { return page.getProgress() == -1.0; }));

    // Emits from a second thread, as the loader does. The join shows only that the emission has
    // returned; the page changes later, once the message loop runs.
    std::thread loaderSide ([&c] { c.getSamplerLoader()->progress (0.5); });
    loaderSide.join();
    ASSERT_TRUE (waitUntil ([this] { return page.getProgress() == 0.5; }));
    EXPECT_TRUE (page.isProgressShown());

    // A second load replaces the connection: one step reaches the page once, and the end of a
    // load hides the bar a moment later.
    c.loadIntoSamplerSlot (5);
    ASSERT_TRUE (waitForLoads (2));
    ASSERT_TRUE (waitUntil ([this] { return page.getProgress() == -1.0; }));
    // If the second load added a connection without dropping the first, there would be two slots
    // here and each step would reach the page twice.
    EXPECT_EQ (c.getSamplerLoader()->progress.num_slots(), 1u);
    EXPECT_TRUE (waitUntil ([this] { return ! page.isProgressShown(); }));
}

TEST_F (SamplerSlots, LoadingThroughTheRackTakesItsChainOnlyWhenItHasOne)
{
    auto& c = startSampler();
    loadSound (c, wavFile ("boom.wav"));
    // The preference alone is not enough for a chain: the rack must also hold an active plug-in,
    // which the first load shows.
    app->v5Prefs.setProperty ("loadThroughDSP", true, nullptr);

    // No active slot in the rack: the sound loads without a chain.
    c.loadIntoSamplerSlot (0);
    ASSERT_TRUE (waitForLoads (1));
    EXPECT_FALSE (loads()[0].hadChain);

    qltest::InProcessPlugInFormat format;
    format.add ("sampler rack", [] { return std::make_unique<SamplerRackTestPlugIn>(); });
    auto rack = QLVSTHQController::getInstance();
    ASSERT_TRUE (rack->openPlugInInSlot (qltest::InProcessPlugInFormat::describe ("sampler rack"), &format, 0, false, false).wasOk());
    c.loadIntoSamplerSlot (1);
    ASSERT_TRUE (waitForLoads (2));
    EXPECT_TRUE (loads()[1].hadChain);

    app->v5Prefs.setProperty ("loadThroughDSP", false, nullptr);
    // The plug-in is still in the rack, so it is the preference that keeps the chain out this
    // time.
    c.loadIntoSamplerSlot (3);
    ASSERT_TRUE (waitForLoads (3));
    EXPECT_FALSE (loads()[2].hadChain);
    // The plug-in was made by the local format object, so it is closed before that object is
    // destroyed.
    rack->closeAllPlugIns (false);
}

TEST_F (SamplerSlots, TheRequestCarriesTheCurrentRegionsAndMatrixButNeverTheStoredRegions)
{
    auto& c = startSampler();
    auto record = boost::make_shared<QLCFDictionary>();
    // Both region keys are put in the record to show that the request drops them and does not pass
    // on old regions.
    record->setString ("<regions/>", "_Regions");
    record->setString ("<regions/>", "_OriginalRegions");
    loadSound (c, wavFile ("boom.wav"), record);
    samplerPlayer.matrixText = "solo1";

    // No region is being edited: none go, even though the record had some.
    auto request = c.makeSamplerLoadRequest();
    EXPECT_FALSE (request.metadata->hasKey ("_Regions"));
    EXPECT_FALSE (request.metadata->hasKey ("_OriginalRegions"));
    EXPECT_EQ (request.metadata->getString ("_monitormatrix"), "solo1");
    // The request's dictionary is its own.
    EXPECT_TRUE (c.getPlayerAttributes().metadata->hasKey ("_Regions"));

    // Regions under edit live in the application's temporary tree. Once it has a child, the
    // request carries that tree as XML text under "_Regions".
    auto regions = app->temp.getOrCreateChildWithName ("regions", nullptr);
    juce::ValueTree region ("region");
    region.setProperty ("inpoint", 0.25, nullptr);
    regions.appendChild (region, nullptr);

    request = c.makeSamplerLoadRequest();
    ASSERT_TRUE (request.metadata->hasKey ("_Regions"));
    const auto sent = juce::ValueTree::fromXml (request.metadata->getString ("_Regions"));
    ASSERT_EQ (sent.getNumChildren(), 1);
    EXPECT_DOUBLE_EQ ((double) sent.getChild (0).getProperty ("inpoint"), 0.25);
}

TEST_F (SamplerSlots, AnOfflineRecordLoadsFromTheAuditionServerAndNoSoundLoadsNothing)
{
    auto& c = startSampler();

    // Nothing loaded: a blank request, which the loader refuses.
    EXPECT_EQ (c.makeSamplerLoadRequest().sourceType, -1);
    c.loadIntoSamplerSlot (0);
    runMessageLoopFor (200);   // shows that nothing loads
    EXPECT_TRUE (loads().empty());

    AuditionServer server;
    // The generator is installed globally and points to a local object, so it is taken out again
    // right after the request that needs it.
    QLURLGenerator::install (&server);
    playerAttributes offline;
    offline.sourceType = 0;
    // No file is written at this path, so the record has metadata but no local sound, and the
    // lookup has to turn to the server.
    offline.sourcePath = support.child ("offline/gone.wav").getFullPathName();
    offline.metadata = boost::make_shared<QLCFDictionary>();
    c.setPlayerAttributes (offline);

    const auto request = c.makeSamplerLoadRequest();
    QLURLGenerator::install (nullptr);
    EXPECT_EQ (request.sourcePath, "http://audition.local/gone.wav");
}

TEST_F (SamplerSlots, AnAnnouncedSamplerSoundBecomesTheCurrentSoundAsHandedOver)
{
    auto& c = startSampler();
    loadSound (c, wavFile ("boom.wav"));

    playerAttributes announced;
    announced.sourceType = 0;
    announced.sourcePath = wavFile ("other.wav").getFullPathName();
    announced.metadata = boost::make_shared<QLCFDictionary>();
    announced.metadata->setString ("other.wav", "Filename");
    c.onSamplerSoundAnnounced (announced);

    // The type becomes 7 whatever was announced, here 0, while the path is taken over unchanged.
    EXPECT_EQ (c.getPlayerAttributes().sourceType, 7);
    EXPECT_EQ (c.getPlayerAttributes().sourcePath, announced.sourcePath);
    ASSERT_NE (samplerContent.shownArtwork, nullptr);
    EXPECT_EQ (samplerContent.shownArtwork->getString ("Filename"), "other.wav");

    // Without a record the current sound is only cleared.
    c.onSamplerSoundAnnounced (playerAttributes {});
    EXPECT_EQ (c.getPlayerAttributes().sourceType, -1);
}

TEST_F (SamplerSlots, TheSamplersPlayerHookAnswersTheControllersCurrentSound)
{
    auto& c = startSampler();
    // The hook is fetched once and called again after the sound changes: it has to ask the
    // controller each time and not return a stored answer.
    auto& hook = QLAudioPlayer::getInstance()->getSampler().playerHook;
    ASSERT_TRUE (hook != nullptr);
    loadSound (c, wavFile ("boom.wav"));
    EXPECT_EQ (hook().sourcePath, c.getPlayerAttributes().sourcePath);
    EXPECT_TRUE (hook().sourcePath.endsWith ("boom.wav"));
    c.setPlayerAttributes ({});
    EXPECT_EQ (hook().sourceType, -1);
}

TEST_F (SamplerSlots, TheEnginesAnnouncementFromItsOwnThreadReachesTheControllerOnTheMessageThread)
{
    auto& c = startSampler();
    playerAttributes announced;
    announced.sourcePath = wavFile ("other.wav").getFullPathName();
    announced.metadata = boost::make_shared<QLCFDictionary>();

    // The attributes are captured by value, so the thread works on its own copy of the record.
    std::thread engine ([announced] { QLAudioPlayer::getInstance()->getSampler().playerAttributesSignal (announced); });
    engine.join();
    // The signal has already been sent, but this thread has not run its message loop since, so the
    // controller must still be unchanged. A type of 7 here would mean it was altered from the
    // engine's thread.
    EXPECT_NE (c.getPlayerAttributes().sourceType, 7);

    ASSERT_TRUE (waitUntil ([&c] { return c.getPlayerAttributes().sourceType == 7; }));
    EXPECT_EQ (c.getPlayerAttributes().sourcePath, announced.sourcePath);
}
}
}
