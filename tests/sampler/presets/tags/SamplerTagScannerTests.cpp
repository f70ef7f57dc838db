/*
 * Runs the tag scanner over a small library on disk and checks its two results: a tree of folders
 * and presets, and a map of preset details keyed by full path. A scan works on its own thread and
 * reports through callbacks, so the tests wait for the finish count or for the thread's end, then
 * deliver posted messages where a late or second report would matter. The last test holds the scan
 * thread at a known point to show what deleting the scanner does.
 */
#include "../PresetFileFixtures.h"

#include "sampler/presets/tags/SamplerTagScanner.h"

#include <unistd.h>

namespace
{
using namespace qlpresettest;

/** A library: tagged and untagged presets at the top and in folders, a preset with capitals, a
    hidden one, a text file, an empty folder and a link to a folder. */
struct ScannerLibrary
{
    qltest::TempFolder folder;
    const juce::String tagUuid = "0123456789abcdef0123456789abcdef";

    ScannerLibrary()
    {
        writePatch (folder.child ("alpha.fe88"), presetBytes ("{\"Category\": \"BELLS\"}", tagUuid));
        writePatch (folder.child ("Beta/inner.fe88"), presetBytes());
        writeFerrite (folder.child ("gamma.ferrite"), presetBytes ("{\"Category\": \"DOORS\"}", "fedcba9876543210fedcba9876543210"));
        writePatch (folder.child ("Drum.FE88"), presetBytes());
        writePatch (folder.child (".hidden.fe88"), presetBytes());
        folder.child ("notes.txt").replaceWithText ("notes");
        folder.child ("Empty").createDirectory();
        // The link points at Beta, so a scan that followed it would list inner.fe88 a second time
        // under Linked.
        [[maybe_unused]] const int linked = symlink (folder.child ("Beta").getFullPathName().toRawUTF8(),
                                                     folder.child ("Linked").getFullPathName().toRawUTF8());
    }
};

struct ScannerFixture : ::testing::Test
{
    // Declared before the scanner, so it is destroyed after it: the folder is still there while
    // the scanner shuts down.
    ScannerLibrary library;
    // Held by pointer so that a test can delete the scanner in the middle of a scan.
    std::unique_ptr<SamplerTagScanner> scanner = std::make_unique<SamplerTagScanner>();
    int changes = 0, finishes = 0;

    // The callbacks are set before the start, since the thread may have something to report as
    // soon as it runs.
    void scan (const juce::File& folder)
    {
        scanner->onTreeChanged = [this] { ++changes; };
        scanner->onScanFinished = [this] { ++finishes; };
        scanner->startScan (folder);
    }

    // Keeps the order of the tree, so comparing the joined names checks the sorting along with the
    // content.
    static juce::StringArray childNames (const juce::ValueTree& node)
    {
        juce::StringArray names;
        for (const auto& child : node)
            names.add (child["name"].toString());
        return names;
    }
};

TEST_F (ScannerFixture, TheLibraryIsListedSortedWithoutHiddenFilesOtherFilesOrLinkedFolders)
{
    scan (library.folder.get());
    ASSERT_TRUE (qltest::waitUntil ([&] { return finishes == 1; }));

    const auto& tree = scanner->resultTree;
    // Type "1" marks a folder and type "0" a preset file; the root is a folder like the others.
    EXPECT_EQ (tree.getType().toString(), "1");
    EXPECT_EQ (tree["path"].toString(), library.folder.get().getFullPathName());
    // Sorting ignores case and mixes folders with files. A case-sensitive sort would have put
    // Beta, Drum.FE88 and Empty ahead of alpha.fe88.
    EXPECT_EQ (childNames (tree).joinIntoString (","), "alpha.fe88,Beta,Drum.FE88,Empty,gamma.ferrite");

    const auto beta = tree.getChildWithProperty ("name", "Beta");
    EXPECT_EQ (beta.getType().toString(), "1");
    EXPECT_EQ (childNames (beta).joinIntoString (","), "inner.fe88");
    const auto empty = tree.getChildWithProperty ("name", "Empty");
    EXPECT_EQ (empty.getType().toString(), "1");
    EXPECT_EQ (empty.getNumChildren(), 0);

    const auto alpha = tree.getChildWithProperty ("name", "alpha.fe88");
    EXPECT_EQ (alpha.getType().toString(), "0");
    EXPECT_EQ (alpha["uuid"].toString(), library.tagUuid);
    EXPECT_EQ (alpha["tags"]["Category"].toString(), "BELLS");
    EXPECT_EQ (tree.getChildWithProperty ("name", "gamma.ferrite")["tags"]["Category"].toString(), "DOORS");

    // Untagged presets: recorded {-1, void, ""}, their nodes carry only their name.
    const auto drum = tree.getChildWithProperty ("name", "Drum.FE88");
    EXPECT_EQ (drum.getNumProperties(), 1);
    // The map has a lock because the scan thread fills it; holding it here keeps the size and the
    // lookups consistent with each other.
    const juce::ScopedLock sl (scanner->presetInfos.getLock());
    // alpha, Beta/inner, gamma and Drum. The hidden preset and the path through the link would
    // each add one more.
    EXPECT_EQ (scanner->presetInfos.size(), 4);
    const auto untagged = scanner->presetInfos[library.folder.child ("Beta/inner.fe88").getFullPathName()];
    EXPECT_EQ (untagged.id, -1);
    EXPECT_TRUE (untagged.tags.isVoid());
    EXPECT_EQ (untagged.uuid, "");
    EXPECT_FALSE (scanner->presetInfos.contains (library.folder.child ("Linked/inner.fe88").getFullPathName()));
    EXPECT_EQ (scanner->presetInfos[library.folder.child ("alpha.fe88").getFullPathName()].uuid, library.tagUuid);
}

TEST_F (ScannerFixture, AScanReportsItsEndExactlyOnceAfterItsThreadHasEnded)
{
    bool threadEndedFirst = false;
    scanner->onTreeChanged = [this] { ++changes; };
    scanner->onScanFinished = [this, &threadEndedFirst]
    {
        ++finishes;
        // Recorded inside the callback, because by the time the test looks the thread would have
        // ended in either order.
        threadEndedFirst = ! scanner->isThreadRunning();
    };
    scanner->startScan (library.folder.get());
    ASSERT_TRUE (qltest::waitUntil ([&] { return finishes == 1; }));
    // Lets anything still queued arrive, so that a second finish report would be counted.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (finishes, 1);
    EXPECT_TRUE (threadEndedFirst);
    // Only a lower bound: how many tree updates a scan sends is left open.
    EXPECT_GE (changes, 1);
}

TEST_F (ScannerFixture, AMissingLibraryFolderPostsNoUpdate)
{
    scan (library.folder.child ("nowhere"));
    // Waits for the thread and not for a finish report, which must not come for a missing folder.
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! scanner->isThreadRunning(); }));
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (finishes, 0);
    EXPECT_FALSE (scanner->resultTree.isValid());
    EXPECT_EQ (scanner->presetInfos.size(), 0);
}

TEST_F (ScannerFixture, DeletingTheScannerMidScanReturnsAfterTheEntryInProgress)
{
    // Enough further presets that a scan which ignored the exit request would read more than one.
    for (int i = 0; i < 20; ++i)
        writePatch (library.folder.child ("Many/p" + juce::String (i) + ".fe88"), presetBytes());

    // A handshake with the scan thread: `reached` tells the test that the first preset has been
    // read, and `release` lets the thread go on. The counter is atomic because both threads use
    // it.
    juce::WaitableEvent reached, release;
    std::atomic<int> read { 0 };
    scanner->onPresetRead = [&] (const juce::File&)
    {
        if (++read == 1)
        {
            reached.signal();
            release.wait (-1);
        }
    };
    scan (library.folder.get());
    ASSERT_TRUE (reached.wait (qltest::waitMilliseconds));

    // The exit flag is raised before the release. In the other order the thread could start on a
    // second preset before seeing it, and the count below would vary.
    scanner->signalThreadShouldExit();
    release.signal();
    // Deleted within the test because the callback refers to local variables here, which would be
    // gone before the fixture destroys its members.
    scanner.reset();

    EXPECT_EQ (read.load(), 1);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (finishes, 0);
}
}
