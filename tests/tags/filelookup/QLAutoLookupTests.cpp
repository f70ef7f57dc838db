/*
 * Checks how a stored path is turned into a file: taken as it stands, moved by a relink preset
 * that swaps a source text for a destination, or matched to the same name with another extension.
 * Most tests go through locateFile, which combines these steps; a few call a single step directly.
 * Presets are items in the "relinkpresets" tree of the application's extraPrefs, which the fixture
 * places over a temporary support folder and empties afterwards. One test also runs lookups on a
 * second thread while the presets are being edited.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "tags/filelookup/QLAutoLookup.h"

#include <atomic>
#include <thread>

using namespace qltest;

TEST (QLAutoLookup, LocatesStoredPathsWithoutAssertions)
{
    TempFolder folder;
    const auto present = folder.child ("Door.wav");
    present.replaceWithText ("x");

    // JUCE asserts in debug builds when a File is made from a relative path. A clean log therefore
    // shows that such text is sorted out before a File is built from it.
    LogCapture log;
    EXPECT_EQ (QLAutoLookup::locateFile (present.getFullPathName()), present);
    // A missing file still comes back as its stored location, whereas a relative path gives an
    // empty File.
    EXPECT_EQ (QLAutoLookup::locateFile (folder.child ("Gone.wav").getFullPathName()), folder.child ("Gone.wav"));
    EXPECT_EQ (QLAutoLookup::locateFile ("relative/Door.wav"), juce::File());
    EXPECT_FALSE (QLAutoLookup::locateFile ("https://example.com/door.wav").exists());
    // An address comes back as its own text, never as a file below the working folder.
    EXPECT_EQ (QLAutoLookup::locateFile ("http://h/a.wav").getFullPathName(), "http://h/a.wav");
    EXPECT_FALSE (log.contains ("JUCE Assertion"));
}

namespace
{
struct AutoLookupPresets : ::testing::Test
{
    AutoLookupPresets()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~AutoLookupPresets() override
    {
        // The presets belong to the application object, which may live on after the fixture, so
        // they are emptied here to keep them out of the next test.
        app->extraPrefs.removeAllChildren (nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    void addPreset (const juce::String& source, const juce::String& dest, juce::var state = {})
    {
        // Items are appended, so the order of the calls is the order in which presets are tried.
        auto presets = app->extraPrefs.getOrCreateChildWithName ("relinkpresets", nullptr);
        juce::ValueTree item ("item");
        item.setProperty ("source", source, nullptr);
        item.setProperty ("dest", dest, nullptr);
        // Written only when given, so a test can have a preset with no "state" property at all.
        if (! state.isVoid())
            item.setProperty ("state", state, nullptr);
        presets.appendChild (item, nullptr);
    }

    // Declared first, so JUCE is set up before the other members and shut down after them.
    juce::ScopedJuceInitialiser_GUI gui;
    TempFolder support, dir;
    QLApplication::Ptr app;
};

TEST_F (AutoLookupPresets, APresetFindsTheFileOrItsOtherTypeInItsNewFolder)
{
    // "/Volumes/SFX/a.wav" becomes a.wav in the temporary folder.
    addPreset ("/Volumes/SFX", dir.get().getFullPathName());
    const auto wav = dir.child ("a.wav");
    wav.replaceWithText ("x");
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFX/a.wav"), wav);

    // Two steps combine here: the preset leads to b.wav in the new folder, which doesn't exist,
    // and the other extension then finds b.flac.
    const auto flac = dir.child ("b.flac");
    flac.replaceWithText ("x");
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFX/b.wav"), flac);

    // Nothing found keeps the stored location.
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFX/none.wav").getFileName(), "none.wav");
}

TEST_F (AutoLookupPresets, PresetsAreTriedInOrderAndOnlyWhenOnWithASource)
{
    TempFolder second;
    const auto wav = second.child ("Sub/a.wav");
    wav.getParentDirectory().createDirectory();
    wav.replaceWithText ("x");
    // This folder gets Sub but no a.wav, so neither of the two presets that lead here can produce
    // the expected file.
    dir.child ("Sub").createDirectory();

    addPreset ("", dir.get().getFullPathName());
    addPreset ("/Volumes/SFXOFF", dir.get().getFullPathName(), 0);
    addPreset ("/Volumes/SFXOFF", second.get().getFullPathName());   // "state" absent reads as on
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFXOFF/Sub/a.wav"), wav);
    // No preset's source occurs in this path, so the file passed in comes back as it was.
    const juce::File unchanged ("/nowhere/a.wav");
    EXPECT_EQ (QLAutoLookup::applyRelinkPresets (unchanged, "/Volumes/Elsewhere/Sub/a.wav"), unchanged);
}

TEST_F (AutoLookupPresets, WorkerThreadsLookUpWhileTheMessageThreadEditsThePresets)
{
    const auto wav = dir.child ("a.wav");
    wav.replaceWithText ("x");
    addPreset ("/Volumes/SFX", dir.get().getFullPathName());

    // A converter thread looks files up while the preferences page adds, edits, moves and
    // removes presets: each lookup sees the presets before or after an edit, never a tree
    // half-changed (run under the thread sanitizer, a read of the live tree here was a race).
    std::atomic<bool> done { false };
    // Every lookup has to succeed, so the two counters must be equal at the end.
    std::atomic<int> found { 0 }, lookups { 0 };
    std::thread worker ([&]
    {
        while (! done.load())
        {
            if (QLAutoLookup::locateFile ("/Volumes/SFX/a.wav") == wav)
                ++found;
            ++lookups;
        }
    });

    // A ValueTree is a handle to shared data, so the edits below change the application's live
    // presets and not a copy.
    auto presets = app->extraPrefs.getChildWithName ("relinkpresets");
    for (int i = 0; i < 2000; ++i)
    {
        // With the working preset P and the new one N, the tree goes from [P, N] to [N, P], back
        // to [P, N], and ends as [P]. P is there after each step, so no lookup has an excuse to
        // miss.
        addPreset ("/Volumes/Other" + juce::String (i), "/nowhere");
        presets.getChild (0).setProperty ("note", i, nullptr);
        presets.moveChild (0, presets.getNumChildren() - 1, nullptr);
        presets.moveChild (presets.getNumChildren() - 1, 0, nullptr);
        presets.removeChild (presets.getNumChildren() - 1, nullptr);
    }
    // The edits can be over before the worker has done much, so this waits for 100 lookups, with a
    // deadline in case the worker is stuck.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qltest::waitMilliseconds;
    while (lookups.load() < 100 && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();
    done = true;
    // The counters are compared only after the join; while the worker runs, found can be one ahead
    // of lookups.
    worker.join();

    EXPECT_GE (lookups.load(), 100);
    EXPECT_EQ (found.load(), lookups.load());

    // What the last edit left is what the next lookup uses.
    presets.getChild (0).setProperty ("state", 0, nullptr);
    EXPECT_NE (QLAutoLookup::locateFile ("/Volumes/SFX/a.wav"), wav);
}

TEST (QLAutoLookup, OtherTypesFollowTheExtensionOfTheStoredFile)
{
    // The order matters, because the first extension that exists wins.
    EXPECT_EQ (QLAutoLookup::otherExtensionsFor (".wav"), juce::StringArray ({ ".flac", ".ogg", ".mp3" }));
    EXPECT_EQ (QLAutoLookup::otherExtensionsFor (".flac"), juce::StringArray ({ ".wav" }));
    EXPECT_EQ (QLAutoLookup::otherExtensionsFor (".mp3"), juce::StringArray ({ ".wav", ".flac", ".ogg" }));
    EXPECT_TRUE (QLAutoLookup::otherExtensionsFor (".aif").isEmpty());
}

TEST (QLAutoLookup, AMissingFileTakesTheFirstExistingOtherTypeOfItsExactExtension)
{
    TempFolder folder;
    folder.child ("x.mp3").replaceWithText ("x");
    folder.child ("x.flac").replaceWithText ("x");
    // Gives X.WAV a neighbour that would be chosen if capitals were matched, so the unchanged
    // result means something.
    folder.child ("X.mp3").replaceWithText ("x");

    struct Case { const char* stored; const char* found; };
    const Case cases[] = {
        { "x.wav", "x.flac" },      // .flac comes before .mp3
        { "X.WAV", "X.WAV" },       // capitals get no alternates
        { "x.aif", "x.aif" },       // no row for .aif
        { "x.flac", "x.flac" },     // present: kept
    };
    for (const auto& c : cases)
        EXPECT_EQ (QLAutoLookup::locateFile (folder.child (c.stored).getFullPathName()), folder.child (c.found)) << c.stored;

    // A folder that is missing is not searched; a folder of the file's name is no file.
    const auto missingFolder = folder.child ("gone/x.wav");
    EXPECT_EQ (QLAutoLookup::findAlternateExtension (missingFolder), missingFolder);
    folder.child ("d.wav").createDirectory();
    // Without this file the lookup would have nothing to prefer over the folder named d.wav.
    folder.child ("d.flac").replaceWithText ("x");
    EXPECT_EQ (QLAutoLookup::locateFile (folder.child ("d.wav").getFullPathName()), folder.child ("d.flac"));
}

TEST_F (AutoLookupPresets, PresetsReplaceEveryOccurrenceAndLeaveBackslashPathsAlone)
{
    const auto rain = dir.child ("Rain/rain.wav");
    rain.getParentDirectory().createDirectory();
    rain.replaceWithText ("x");
    // The same preset first off, then on: the target file exists both times, so only the state
    // explains the different results.
    addPreset ("/Volumes/SFX", dir.get().getFullPathName(), 0);
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFX/Rain/rain.wav").getFullPathName(), "/Volumes/SFX/Rain/rain.wav");
    addPreset ("/Volumes/SFX", dir.get().getFullPathName(), 1);
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFX/Rain/rain.wav"), rain);

    // Both occurrences of the source are replaced.
    app->extraPrefs.removeAllChildren (nullptr);
    const auto base = dir.get().getFullPathName();
    // With B for the base folder, "/S/x/S/t.wav" becomes "B/xB/t.wav", where B brings its own
    // leading slash. Replacing just one occurrence would miss this file.
    const juce::File twice (base + "/x" + base + "/t.wav");
    twice.getParentDirectory().createDirectory();
    twice.replaceWithText ("x");
    addPreset ("/S", base);
    EXPECT_EQ (QLAutoLookup::locateFile ("/S/x/S/t.wav"), twice);

    // A destination written with backslashes is read with "/".
    app->extraPrefs.removeAllChildren (nullptr);
    addPreset ("/Volumes/SFX", dir.get().getFullPathName().replaceCharacter ('/', '\\'));
    EXPECT_EQ (QLAutoLookup::locateFile ("/Volumes/SFX/Rain/rain.wav"), rain);

    // A stored path without "/" is its own folder part and name: presets change nothing.
    addPreset ("C:", dir.get().getFullPathName());
    const juce::File linked ("/nowhere/x.wav");
    // "C:" does occur in the stored path, so the result shows that the preset was held back by the
    // lack of a "/" and not by a failed match.
    EXPECT_EQ (QLAutoLookup::applyRelinkPresets (linked, "C:\\Library\\x.wav"), linked);
}
}
