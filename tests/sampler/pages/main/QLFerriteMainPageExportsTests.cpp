/*
 * Tests what the sampler page hands out when its two drag handles are used, and how the page
 * shrinks and returns. The REAPER handle and the page's own export call are judged by the file
 * path they yield and by the project tree behind it. The render handle is judged by what the
 * engine's signal handler was asked for. Both handles answer null when there is nothing to drag,
 * so each refusal is checked through that null together with the alerts, log lines or render count
 * it leaves. What follows a drop happens through posted messages, which the tests must deliver
 * before they look.
 */
#include "SamplerPageCommandTestSupport.h"
#include "QLScopedFileSizeLimit.h"

#include "sampler/pages/render/QLRenderHand.h"


namespace
{
using qlsamplertest::RecordingSpotter;

struct PageExportsFixture : public ::testing::Test, public qlsamplertest::PageCommandSupport
{
    // The preference is set in the constructor, so it already stands when a test first exports.
    PageExportsFixture()
    {
        // The export folder goes beside the library: both inside a folder of the test's own.
        app->ferritePrefs.setProperty ("libraryPath", library.child ("Library").getFullPathName(), nullptr);
        library.child ("Library").createDirectory();
    }

    juce::File exportFolder() const  { return library.child ("FERRITE TO REAPER"); }

    // Collects the tracks in tree order, at whatever depth they lie. A track is not searched
    // further, so something nested in one is not counted as a track of its own.
    static juce::Array<juce::ValueTree> tracksOf (const juce::ValueTree& project)
    {
        juce::Array<juce::ValueTree> tracks;
        // Held as a std::function and captured by reference because the lambda has to call itself.
        std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& t)
        {
            for (const auto& child : t)
            {
                if (child.hasType ("track"))
                    tracks.add (child);
                else
                    walk (child);
            }
        };
        walk (project);
        return tracks;
    }
};

TEST_F (PageExportsFixture, TheReaperExportIsNamedAfterThePresetAndTheTime)
{
    addSound (0, "kick.wav");
    auto files = page->getReaperHand().prepareFiles (false);
    ASSERT_NE (files, nullptr);
    ASSERT_EQ (files->size(), 1);
    const juce::File first ((*files)[0]);
    EXPECT_EQ (first.getParentDirectory(), exportFolder());
    EXPECT_TRUE (first.existsAsFile());
    const auto name = first.getFileName();
    EXPECT_TRUE (name.startsWith ("ferriteexport_")) << name;
    EXPECT_TRUE (name.endsWith (".rpp"));
    // Takes what lies between the first underscore and the last ".rpp": "ferriteexport_Ab12.rpp"
    // gives "Ab12". The set allowed below has no punctuation, so a separator or colon in the time
    // part would fail here.
    const auto id = name.fromFirstOccurrenceOf ("_", false, false).upToLastOccurrenceOf (".rpp", false, false);
    EXPECT_TRUE (id.isNotEmpty() && id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) << id;

    // With a preset loaded its file name, extension and all, leads; a second export is another file.
    for (const juce::String preset : { library.child ("Library/kit.ferrite").getFullPathName(), juce::String ("C:\\presets\\kit.ferrite") })
    {
        // The second path has backslashes, which are ordinary characters in a file name outside
        // Windows. The name must still be cut down to "kit.ferrite" there.
        engine->setPresetName (preset);
        files = page->exportReaperProject();
        ASSERT_NE (files, nullptr);
        EXPECT_TRUE (juce::File ((*files)[0]).getFileName().startsWith ("kit.ferrite_")) << (*files)[0];
        EXPECT_NE ((*files)[0], first.getFullPathName());
    }
}

TEST_F (PageExportsFixture, OnlySlotsWithSoundsBecomeTracksAndReversedRegionsAreMirrored)
{
    const auto one = addSound (1, "one.wav", 4410);
    one->metadata->setDouble (0.1, "InPoint");
    one->metadata->setDouble (0.6, "OutPoint");
    // The points were set after the sound had gone into the slot, so the slot is emptied and given
    // the same sound again with its points in place before it is reversed.
    engine->clearSlot (1);
    engine->getSlot (1)->addSound (one, std::make_shared<juce::AudioBuffer<float>> (1, 4410), 44100, {}, 60, 2, false);
    engine->getSlot (1)->reverseCurrentSound();
    addSound (4, "four.wav");
    // Muting does not keep slot 4 out of the project: its track is still expected below, only
    // marked as muted.
    setLayerValue (4, "layer_mute", 1.0f);

    const auto project = page->buildReaperProject();
    const auto tracks = tracksOf (project);
    ASSERT_EQ (tracks.size(), 2);
    // The number counts tracks, not slots: the sounds sit at slot indices 1 and 4, yet the tracks
    // are numbered 1 and 2.
    EXPECT_EQ (tracks[0]["name"].toString(), "Fe88-1");
    EXPECT_EQ (tracks[1]["name"].toString(), "Fe88-2");
    EXPECT_FALSE ((bool) tracks[0]["muted"]);
    EXPECT_TRUE ((bool) tracks[1]["muted"]);

    const auto reversed = tracks[0].getChildWithName ("item");
    ASSERT_TRUE (reversed.isValid());
    EXPECT_TRUE ((bool) reversed["reversed"]);
    // The source is one second long: in 1 - 0.6 = 0.4, out 1 - 0.1 = 0.9.
    EXPECT_NEAR ((double) reversed["sofs"], 0.4, 1.0e-3);
    // The item's length times its play rate gives the stretch of source used, whatever rate was
    // chosen: 0.9 - 0.4 = 0.5, the same as 0.6 - 0.1 before mirroring.
    EXPECT_NEAR ((double) reversed["length"] * (double) reversed["reaperrate"], 0.5, 1.0e-3);
    // A sound that plays forwards leaves the property out altogether instead of storing false.
    EXPECT_FALSE (tracks[1].getChildWithName ("item").hasProperty ("reversed"));
}

TEST_F (PageExportsFixture, AReaperProjectThatCouldNotBeWrittenIsNotDragged)
{
    addSound (0, "kick.wav");
    // The folder is made before the limit applies, so what fails is the writing of the project
    // file and not the creation of its folder.
    ASSERT_TRUE (exportFolder().createDirectory());

    auto limit = std::make_unique<qltest::ScopedFileSizeLimit> (0);
    ASSERT_TRUE (limit->isSet());
    qltest::LogCapture log;
    const auto files = page->exportReaperProject();
    // Lifted before the expectations, so that the rest of the test can write files again.
    limit.reset();

    EXPECT_EQ (files, nullptr);
    EXPECT_TRUE (log.contains ("REAPER export: unable to write"));

    // No library folder: no drag.
    app->ferritePrefs.setProperty ("libraryPath", "", nullptr);
    library.child ("Library").deleteRecursively();
    // An empty answer acts as a cancelled chooser, should the page ask for a folder.
    chooser.setAnswer ({});
    EXPECT_EQ (page->exportReaperProject(), nullptr);
}

TEST_F (PageExportsFixture, TheRenderHandleRendersOnlyAPlayablePatch)
{
    auto& hand = page->getRenderHand();
    EXPECT_EQ (hand.prepareFiles (false), nullptr) << "no sound";
    EXPECT_EQ (renders, 0);

    addSound (0, "door.wav");
    setLayerValue (0, "layer_looptype", 1.0f);
    EXPECT_EQ (hand.prepareFiles (false), nullptr);
    // The list holds this one title, so the earlier attempt on an empty patch was turned down
    // without an alert.
    EXPECT_EQ (alertTitles(), juce::StringArray ("Looping on"));
    EXPECT_EQ (renders, 0);

    setLayerValue (0, "layer_looptype", 0.0f);
    auto files = hand.prepareFiles (false);
    ASSERT_NE (files, nullptr);
    EXPECT_EQ (*files, juce::StringArray (renders_.child ("render1.wav").getFullPathName()));
    ASSERT_NE (renderedWith, nullptr);
    EXPECT_EQ (renderedWith->getString ("Filename"), "door.wav");

    // After the drop the chosen DAW comes forward, once the drag is over.
    hand.filesDragged (*files);
    // The call only posts the activation; nothing may reach the spotter before the messages are
    // delivered.
    EXPECT_TRUE (RecordingSpotter::calls().isEmpty());
    qltest::deliverPostedMessages();
    EXPECT_EQ (RecordingSpotter::calls(), juce::StringArray ("activate"));

    // A render that wrote nothing gives no drag.
    renderConnection.disconnect();
    // The old handler is disconnected first, so the empty file returned here is the only answer
    // the engine gets.
    renderConnection = engine->recordingFileSignal.connect ([] (std::shared_ptr<QLCFDictionary>) { return juce::File(); });
    EXPECT_EQ (hand.prepareFiles (false), nullptr);
}

TEST_F (PageExportsFixture, AfterAReaperDropReaperComesForwardElseTheFileIsRevealed)
{
    const auto project = library.child ("a.rpp");
    project.replaceWithText ("<REAPER_PROJECT");
    page->getReaperHand().filesDragged ({ project.getFullPathName() });
    qltest::deliverPostedMessages();
    // No running DAW counts as REAPER yet, so the project file is shown to the user instead.
    EXPECT_EQ (launcher.revealedFiles(), juce::Array<juce::File> ({ project }));

    launcher.clear();
    QLDAWSpot::registerSpotter ("Test Reaper", [] { return new RecordingSpotter(); });
    // The fixture's usual DAW is listed first, so REAPER has to be picked by its name and not by
    // its place in the list.
    QLDAWSpot::setRunningDAWs ({ dawName, "Test Reaper" });
    page->getReaperHand().filesDragged ({ project.getFullPathName() });
    qltest::deliverPostedMessages();
    EXPECT_EQ (RecordingSpotter::calls(), juce::StringArray ("activate"));
    EXPECT_TRUE (launcher.revealedFiles().isEmpty());
    // The registration is made through a static call and would outlast this test, so an empty
    // factory takes its place.
    QLDAWSpot::registerSpotter ("Test Reaper", {});
}

TEST_F (PageExportsFixture, MinimisingKeepsTheLastUsefulHeight)
{
    auto editor = app->ferritePrefs.getOrCreateChildWithName ("editor", nullptr);
    editor.removeAllProperties (nullptr);

    // A height of 60 is below even the minimised 70, so only the width of 1100 is stored.
    page->setSize (1100, 60);
    page->setMinimised (true);
    EXPECT_EQ (page->getHeight(), 70);
    EXPECT_EQ (page->getWidth(), 1100);
    EXPECT_TRUE ((bool) editor["state"]);
    EXPECT_EQ ((int) editor["width"], 1100);
    EXPECT_FALSE (editor.hasProperty ("height")) << "60 is no height to come back to";

    page->setMinimised (false);
    EXPECT_FALSE ((bool) editor["state"]);
    EXPECT_EQ (page->getBounds().getWidth(), 1100);
    // With no height stored the page falls back to 900, while the stored width of 1100 is kept.
    EXPECT_EQ (page->getHeight(), 900);

    editor.removeAllProperties (nullptr);
    // With neither size stored, both defaults apply: 1200 by 900.
    page->setMinimised (false);
    EXPECT_EQ (page->getWidth(), 1200);
    EXPECT_EQ (page->getHeight(), 900);

    page->setSize (1000, 640);
    page->setMinimised (true);
    page->setMinimised (false);
    // The position is taken from the page itself, so only the restored size is being compared.
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (page->getX(), page->getY(), 1000, 640));
}
}
