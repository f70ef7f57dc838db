/*
 * Runs the sampler page against a real engine and temporary folders, checking how presets, patches
 * and sounds are saved, opened, dropped and refused. Opening a preset or patch takes effect before
 * the call returns, while sound files go through the loader thread, so those tests run the message
 * queue until the slot holds a sound. The fixture replaces the loader's converter with one that
 * records each request, and puts recorders in place of alerts and choosers so nothing waits for a
 * user.
 */
#include "../main/SamplerPageTestSupport.h"

#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/curves/QLVelocityCurves.h"
#include "sampler/pages/files/QLSamplerStateFiles.h"
#include "sampler/pages/slots/QLSlotHolder.h"

#include "ExternalTool.h"

#include <functional>
#include <mutex>

namespace
{
/** The page over an engine whose loader reads WAV files itself and keeps the metadata it was
    handed; alerts and choosers recorded. */
class FerritePageFiles : public ::testing::Test, public qlsamplertest::SamplerPageFixture
{
protected:
    FerritePageFiles()
    {
        // The converter is one setting shared by all loaders, not a member of this engine, and the
        // lambda holds a pointer to the fixture. The destructor therefore has to take it out
        // again.
        QLSynthLoaderThread::setBufferConverter ([this] (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata,
                                                        std::shared_ptr<VSTPlugInSupport>, const juce::ValueTree&,
                                                        const QLSynthLoaderThread::ProgressFunction&) -> QLSharedAudio
        {
            {
                // Conversion runs on the loader thread while the tests read these lists. Both grow
                // by one entry per load, with an empty text when there is no metadata, so an index
                // means the same load in each.
                const std::lock_guard<std::mutex> guard (lock);
                loadedPaths.add (path);
                matrices.add (metadata != nullptr ? metadata->getString ("_monitormatrix") : juce::String());
            }
            // The audio is made up here and the path is only recorded. The two channels have
            // different ramps of opposite sign, so they cannot be mistaken for each other.
            auto audio = std::make_shared<juce::AudioBuffer<float>> (2, 480);
            for (int i = 0; i < 480; ++i)
                audio->setSample (0, i, 0.01f * (float) (i % 50)), audio->setSample (1, i, -0.01f * (float) (i % 30));
            return audio;
        });
        // The tests count entries and read them by index, so the list has to start empty.
        page->getRecents().removeAllChildren (nullptr);
    }

    ~FerritePageFiles() override
    {
        // This body runs before the lock and the lists are destroyed, so the converter is gone
        // before the members it writes to.
        QLSynthLoaderThread::setBufferConverter (nullptr);
    }

    int numLoads() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return loadedPaths.size();
    }

    // Slot -1 stands for the current slot, which is looked up so the wait watches the right one.
    // The slot must be empty beforehand: if it already held a sound, the wait would end at once
    // and the count could be read too early.
    void loadSoundInto (int slot)
    {
        const auto before = numLoads();
        page->loadFileIntoSlot (sound, slot);
        const int target = slot == -1 ? (int) engine->currentSlot.getValue() : slot;
        ASSERT_TRUE (qltest::waitUntil ([&] { qltest::deliverPostedMessages (0.05); return engine->getSlot (target)->hasSound(); }));
        EXPECT_EQ (numLoads(), before + 1);
    }

    juce::ValueTree recent (int index) const  { return page->getRecents().getChild (index); }

    // Each recorder is declared before the object that installs it. Members are destroyed in
    // reverse, so the installed reference goes before the recorder it points to. In the same way,
    // the folder must come before the sound file written into it.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertsInstalled { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserInstalled { chooser };
    qltest::TempFolder sounds;
    juce::File sound { [this] { auto f = sounds.child ("door.wav"); qltest::writeSineWav (f, 480); return f; }() };

    // Mutable so that numLoads can lock while being const.
    mutable std::mutex lock;
    juce::StringArray loadedPaths, matrices;
};

TEST_F (FerritePageFiles, AStateFileIsDroppedOpenedByItsExtensionAndListedOnce)
{
    loadSoundInto (0);
    // The capitals check that the extension is recognised whatever its case, both on saving and on
    // opening.
    const auto preset = library.child ("KIT.FERRITE");
    ASSERT_TRUE (page->savePreset (preset).wasOk());
    EXPECT_TRUE (recent (0).hasType ("save"));
    EXPECT_EQ (engine->getPresetName(), preset.getFullPathName());
    EXPECT_EQ (alerts.count(), 0);

    EXPECT_TRUE (page->isInterestedInFileDrag ({ preset.getFullPathName() }));
    // Two state paths in one drag are turned down, although one alone is accepted.
    EXPECT_FALSE (page->isInterestedInFileDrag ({ preset.getFullPathName(), library.child ("b.ferrite").getFullPathName() }));

    // Emptied first, so that the sound found after the drop can only have come from the preset. No
    // messages run between the drop and the check, so the sound must be there when the call
    // returns.
    engine->clearSlot (0);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_FALSE (engine->getSlot (0)->hasSound());
    page->filesDropped ({ preset.getFullPathName() }, 10, 10);
    EXPECT_TRUE (engine->getSlot (0)->hasSound());   // from the file's own audio
    page->openFile (preset, true);
    ASSERT_EQ (page->getRecents().getNumChildren(), 1);
    EXPECT_TRUE (recent (0).hasType ("save"));      // the one entry of that path, moved up

    // Eleven distinct patches: the oldest entry goes.
    for (int i = 0; i < 11; ++i)
    {
        const auto patch = library.child ("p" + juce::String (i) + ".fe88");
        // Written without going through the page, so that opening is what puts the patch in the
        // list and the entry has the type "open".
        ASSERT_TRUE (QLSamplerStateFiles::writePatchFile (*engine, patch).wasOk());
        page->openFile (patch, true);
    }
    // Newest first, at most ten: p10 is at index 0 and p1 at index 9. The preset and p0 have been
    // pushed out.
    ASSERT_EQ (page->getRecents().getNumChildren(), 10);
    EXPECT_EQ (recent (0)["path"].toString(), library.child ("p10.fe88").getFullPathName());
    EXPECT_TRUE (recent (0).hasType ("open"));
    EXPECT_EQ (recent (9)["path"].toString(), library.child ("p1.fe88").getFullPathName());
    EXPECT_EQ (engine->getPresetName(), library.child ("p10.fe88").getFullPathName());

    // Missing files and other extensions leave everything as it was.
    const auto name = engine->getPresetName();
    auto text = library.child ("notes.txt");
    text.replaceWithText ("x");
    page->openFile (text, true);
    page->openFile (library.child ("missing.fe88"), true);
    EXPECT_EQ (engine->getPresetName(), name);
    EXPECT_EQ (page->getRecents().getNumChildren(), 10);
    EXPECT_EQ (recent (0)["path"].toString(), library.child ("p10.fe88").getFullPathName());
}

TEST_F (FerritePageFiles, AFileThatHoldsNoPresetIsRefusedUnchangedAndTheCurrentPresetStays)
{
    loadSoundInto (0);
    const auto good = library.child ("good.ferrite");
    ASSERT_TRUE (page->savePreset (good).wasOk());
    const auto goodPatch = library.child ("good.fe88");
    ASSERT_TRUE (page->savePatch (goodPatch).wasOk());
    // The hash, the name and the number of recent entries are taken while a good preset is loaded.
    // A refused file must leave the three as they are.
    const auto hash = engine->getSlotSoundHash (0, 0);
    const auto name = engine->getPresetName();
    const auto recents = page->getRecents().getNumChildren();
    alerts.clear();

    const auto sqlite3 = [] (const juce::File& f, const char* sql) { qltest::runExternalTool ({ "sqlite3", f.getFullPathName(), sql }); };
    const auto cutCopy = [] (const juce::File& from, const juce::File& to, juce::int64 size)
    {
        juce::MemoryBlock bytes;
        from.loadFileAsData (bytes);
        // Limited to the file's own size, so a source shorter than the cut is copied whole rather
        // than read past its end.
        to.replaceWithData (bytes.getData(), (size_t) juce::jmin (size, (juce::int64) bytes.getSize()));
    };

    struct Case { const char* name; std::function<void (const juce::File&)> make; };
    const Case cases[] = {
        { "empty.ferrite",     [] (const juce::File& f) { f.deleteFile(); f.create(); } },
        { "tableless.ferrite", [&] (const juce::File& f) { sqlite3 (f, "PRAGMA user_version=7"); } },
        { "foreign.ferrite",   [&] (const juce::File& f) { sqlite3 (f, "CREATE TABLE notes (text); INSERT INTO notes VALUES ('x')"); } },
        { "garbage.ferrite",   [] (const juce::File& f) { f.replaceWithText ("SQLite format 3 and then nothing a database holds"); } },
        { "cut.ferrite",       [&] (const juce::File& f) { cutCopy (good, f, 100); } },
        { "empty.fe88",        [] (const juce::File& f) { f.deleteFile(); f.create(); } },
        { "garbage.fe88",      [] (const juce::File& f) { f.replaceWithData ("\x0a\xff\xff\xff\x0f garbage", 13); } },
        { "cut.fe88",          [&] (const juce::File& f) { cutCopy (goodPatch, f, 3); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = library.child (c.name);
        file.deleteFile();
        c.make (file);
        // The path was cleared just before, so a command-line tool that is absent or fails shows
        // up here and not as a misleading result later.
        ASSERT_TRUE (file.existsAsFile());
        const auto before = sounds.child ("before");
        // Kept to compare byte by byte after the attempt, since opening a database can write to
        // its file, for example by creating tables in an empty one.
        ASSERT_TRUE (file.copyFileTo (before));

        page->openFile (file, true);

        ASSERT_EQ (alerts.count(), 1);
        EXPECT_EQ (alerts.alerts()[0].title, "Open Error");
        EXPECT_TRUE (alerts.alerts()[0].text.contains (file.getFullPathName())) << alerts.alerts()[0].text;
        // Cleared for each case, so the count of one proves that this file raised exactly one
        // alert.
        alerts.clear();
        EXPECT_EQ (engine->getPresetName(), name);
        EXPECT_EQ (engine->getSlotSoundHash (0, 0), hash);
        EXPECT_EQ (page->getRecents().getNumChildren(), recents);
        EXPECT_EQ (qltest::runExternalTool ({ "cmp", before.getFullPathName(), file.getFullPathName() }).exitCode, 0)
            << "opening the file wrote into it";
        before.deleteFile();
    }

    // The good ones still open without a word.
    page->openFile (good, true);
    page->openFile (goodPatch, true);
    // Shows that the eight refusals left nothing behind that would stop a proper file from
    // opening.
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_EQ (engine->getPresetName(), goodPatch.getFullPathName());
}

TEST_F (FerritePageFiles, SavesThatFailSayWhyAsWriteError)
{
    // The folder "gone" is never created, so the write itself fails. The alert has to carry the
    // same reason as the returned result, and the failed save must not be listed as recent.
    const auto missingFolder = library.child ("gone").getChildFile ("kit.fe88");
    const auto patch = page->savePatch (missingFolder);
    EXPECT_TRUE (patch.failed());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Write Error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (patch.getErrorMessage()));
    EXPECT_EQ (page->getRecents().getNumChildren(), 0);

    // No library folder and the user cancels the chooser: nothing is written, and it says so.
    app->ferritePrefs.setProperty ("libraryPath", support.child ("none").getChildFile ("Ferrite").getFullPathName(), nullptr);
    const auto target = sounds.child ("kit.ferrite");
    const auto preset = page->savePreset (target);
    EXPECT_TRUE (preset.failed());
    EXPECT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Please choose your new ferrite library path");
    EXPECT_FALSE (target.exists());
    // The alert from the failed patch is still in the list, so this one is the second, at index 1.
    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].title, "Write Error");

    // The patch still goes without a library folder (only the browser's rescan needs one).
    EXPECT_TRUE (page->savePatch (sounds.child ("kit.fe88")).wasOk());
    EXPECT_TRUE (sounds.child ("kit.fe88").existsAsFile());
    EXPECT_EQ (alerts.count(), 2);
}

TEST_F (FerritePageFiles, SoundFilesAndRecordsLoadIntoSlotsWithTheirChannels)
{
    page->setCurrentSlot (2);
    qltest::deliverPostedMessages();
    // With -1 the sound has to land in slot 2, the one just selected.
    loadSoundInto (-1);
    EXPECT_TRUE (engine->getSlot (2)->hasSound());

    juce::BigInteger channels;
    // Channels are counted from zero, so these bits pick the third and fourth channels of the
    // file.
    channels.setBit (2);
    channels.setBit (3);
    page->loadFileChannelsIntoSlot (sound, channels, 4);
    ASSERT_TRUE (qltest::waitUntil ([&] { qltest::deliverPostedMessages (0.05); return engine->getSlot (4)->hasSound(); }));
    QLMonitorMatrixSettings matrix;
    {
        const std::lock_guard<std::mutex> guard (lock);
        matrix.fromXmlText (matrices[matrices.size() - 1]);
    }
    // The choice reaches the loader as a matrix in the metadata. A leg is a source channel and its
    // routing bits are the outputs: channel 2 goes to output 0, channel 3 to output 1, and channel
    // 0, which was not chosen, goes nowhere.
    EXPECT_TRUE (matrix.legs[2].routing[0]);
    EXPECT_TRUE (matrix.legs[3].routing[1]);
    EXPECT_TRUE (matrix.legs[0].routing.isZero());

    playerAttributes record;
    record.sourcePath = sound.getFullPathName();
    record.metadata = boost::make_shared<QLCFDictionary>();
    juce::ValueTree records ("sounds");
    records.appendChild (record.toSoundTree(), nullptr);
    page->loadSoundTreeIntoSlot (records, 5);
    ASSERT_TRUE (qltest::waitUntil ([&] { qltest::deliverPostedMessages (0.05); return engine->getSlot (5)->hasSound(); }));

    // Nothing to read: nothing loads.
    const auto loads = numLoads();
    page->loadFileIntoSlot (sounds.child ("missing.wav"), 6);
    page->loadSoundTreeIntoSlot (juce::ValueTree ("sounds"), 6);
    // A load that should not happen gives nothing to wait for, so the loop runs for 50 ms to let a
    // mistaken one show up in the count.
    qltest::runMessageLoopFor (50);
    EXPECT_EQ (numLoads(), loads);

    page->removeSlot (5);
    // Removing a slot takes it from the engine, the layer panels and the track view together. The
    // three counts must agree, or the page would show a slot the engine no longer has.
    EXPECT_EQ (engine->getNumSlots(), 7);
    EXPECT_EQ (page->getNumLayerPanels(), 7);
    EXPECT_EQ (page->getSlotHolder().getNumTracks(), 7);
}

TEST_F (FerritePageFiles, TheVelocityCurvesFillTheEnginesTable)
{
    const auto builtins = page->getVelocityCurves().getChildWithName ("builtins");
    EXPECT_EQ (builtins.getNumChildren(), 7);
    EXPECT_EQ (engine->getVelocityTable()[100], 100);   // "Linear" by default

    page->applyVelocityCurve (QLVelocityCurves::findBuiltIn (page->getVelocityCurves(), "Inverted Linear"));
    // The inverted curve starts at 126, not 127, and falls to 0 at the highest velocity.
    EXPECT_EQ (engine->getVelocityTable()[0], 126);
    EXPECT_EQ (engine->getVelocityTable()[127], 0);

    // An invalid tree, such as a search for an unknown curve name could return, leaves the table
    // as the last curve filled it.
    page->applyVelocityCurve (juce::ValueTree());
    EXPECT_EQ (engine->getVelocityTable()[0], 126);
}
}
