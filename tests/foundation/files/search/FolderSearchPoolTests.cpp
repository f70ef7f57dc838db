/*
 * Runs FolderSearchPool over small folder trees on disk and checks which file it finds for a
 * stored path that no longer fits. The first job lists the chosen folder and tries to continue the
 * stored path from a matching subfolder; folders left over are pending until the owner queues them
 * as further jobs. The found flag is static and therefore shared by all pools, so a search has to
 * begin with clearFound, or an earlier success would end it.
 */
#include "QLTestSupport.h"

#include "foundation/files/search/FolderSearchPool.h"

namespace
{
// Parent folders are created first, because a path such as a/b/c/door.wav names folders that do
// not exist yet. The content is irrelevant, as the search goes by name.
void makeFiles (const juce::File& root, std::initializer_list<const char*> relativePaths)
{
    for (auto* relative : relativePaths)
    {
        auto file = root.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
    }
}

// The owner's loop as the relinker runs it.
juce::File searchBelow (const juce::File& folder, const juce::String& storedPath, int withoutExtension)
{
    // Cleared before the pool gets its first folder, since a flag left set would make the jobs
    // return without listing anything.
    FolderSearchPool::clearFound();
    FolderSearchPool pool (storedPath, withoutExtension);
    pool.searchFolder (folder);

    // Bounds the wait: 1000 rounds of 10 ms give a search about ten seconds before the loop gives
    // up.
    for (int rounds = 0; rounds < 1000; ++rounds)
    {
        qltest::runMessageLoopFor (10);
        if (FolderSearchPool::isFound())
            break;
        // Pending folders are handed over only while fewer than 10 jobs are in the pool, which
        // limits how much is queued at once.
        if (pool.getNumJobs() < 10)
            pool.queuePendingFolders();
        // Tested after the queueing step, so folders just turned into jobs still count as work.
        // Both numbers must be zero, as an idle pool may still have folders pending.
        if (pool.getNumJobs() == 0 && pool.getNumPendingFolders() == 0)
            break;
    }

    auto result = pool.getResult();
    return result.existsAsFile() ? result : juce::File();
}

// Runs only the first job, the one that lists the chosen folder.
juce::File firstJobOnly (FolderSearchPool& pool, const juce::File& folder)
{
    FolderSearchPool::clearFound();
    pool.searchFolder (folder);
    EXPECT_TRUE (qltest::waitUntil ([&pool] { return pool.getNumJobs() == 0; }));
    return pool.getResult();
}
}

TEST (FolderSearchPool, FirstJobReRootsTheStoredPathOnAMatchingSubfolder)
{
    qltest::TempFolder root;
    makeFiles (root.get(), { "Library/Doors/door.wav" });

    // Library is a later component of the stored path and also a subfolder of the root, so the
    // rest of the path, Doors/door.wav, is tried below it and the file is found without descending
    // folder by folder.
    FolderSearchPool pool ("/Volumes/SFX/Library/Doors/door.wav", 0);
    EXPECT_EQ (firstJobOnly (pool, root.get()), root.child ("Library/Doors/door.wav"));
    EXPECT_TRUE (FolderSearchPool::isFound());
    EXPECT_EQ (pool.getNumPendingFolders(), 0);   // neither Library nor Doors needs a job
}

// Volumes is the first component of the stored path, so the subfolder of that name gives no
// shortcut: it stays as the one pending folder, and the file turns up only when that folder is
// searched itself.
TEST (FolderSearchPool, ComponentAtPositionZeroIsNotUsedForReRooting)
{
    qltest::TempFolder root;
    makeFiles (root.get(), { "Volumes/door.wav" });

    FolderSearchPool pool ("/Volumes/door.wav", 0);
    EXPECT_EQ (firstJobOnly (pool, root.get()), juce::File());
    EXPECT_FALSE (FolderSearchPool::isFound());
    EXPECT_EQ (pool.getNumPendingFolders(), 1);

    // A later level still finds it by name.
    EXPECT_EQ (searchBelow (root.get(), "/Volumes/door.wav", 0), root.child ("Volumes/door.wav"));
}

TEST (FolderSearchPool, SearchFindsOnlyWhatTheNameAndExtensionRulesAllow)
{
    struct Case
    {
        std::initializer_list<const char*> files;
        const char* storedPath;
        int withoutExtension;
        const char* expected;   // relative to the chosen folder; empty for no result
    };

    // With the flag at 1, door.aif may stand in for door.wav, both at the stored place and deep in
    // another folder. Letter case still counts, so Door.wav is refused with either flag, and a
    // file inside a hidden folder is not found.
    const Case cases[] = {
        { { "Library/Doors/door.aif" }, "/Volumes/SFX/Library/Doors/door.wav", 1, "Library/Doors/door.aif" },
        { { "Library/Doors/door.aif" }, "/Volumes/SFX/Library/Doors/door.wav", 0, "" },
        { { "misc/deep/door.aif" },     "/Volumes/SFX/Library/Doors/door.wav", 1, "misc/deep/door.aif" },
        { { "Library/Doors/Door.wav" }, "/Volumes/SFX/Library/Doors/door.wav", 0, "" },
        { { "Library/Doors/Door.wav" }, "/Volumes/SFX/Library/Doors/door.wav", 1, "" },
        { { "library/doors/door.WAV" }, "/Volumes/SFX/Library/Doors/door.wav", 0, "" },
        { { "a/b/c/door.wav", "a/x.wav" }, "/Users/me/door.wav",           0, "a/b/c/door.wav" },
        { { ".hidden/door.wav" },       "/Users/me/door.wav",                   0, "" },
        { { "a/other.wav" },            "/Users/me/door.wav",                   1, "" },
        { {},                           "/Users/me/door.wav",                   1, "" },
    };

    for (const auto& c : cases)
    {
        qltest::TempFolder root;
        makeFiles (root.get(), c.files);

        const auto result = searchBelow (root.get(), c.storedPath, c.withoutExtension);
        // An empty expectation stands for an invalid juce::File, which is what searchBelow returns
        // when there is no result.
        const auto expected = juce::String (c.expected).isEmpty() ? juce::File() : root.child (c.expected);
        EXPECT_EQ (result, expected) << c.storedPath << " flag " << c.withoutExtension
                                     << " first file " << (c.files.size() ? *c.files.begin() : "none");
    }
}

TEST (FolderSearchPool, JobStartingAfterTheFileWasFoundListsNothing)
{
    qltest::TempFolder root;
    makeFiles (root.get(), { "sub/door.wav" });

    FolderSearchPool pool ("/x/door.wav", 0);
    // Set after the pool is built but before it gets a folder, so the job meets the flag when it
    // starts.
    FolderSearchPool::setFound();
    pool.searchFolder (root.get());
    pool.removeAllJobs (false, 5000);

    EXPECT_EQ (pool.getNumPendingFolders(), 0);
    EXPECT_EQ (pool.getResult(), juce::File());
    // Left set, the static flag would carry over into whatever search runs next in this process.
    FolderSearchPool::clearFound();
}
