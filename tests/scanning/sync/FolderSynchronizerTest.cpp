/*
 * Tests the walk that mirrors a folder tree: countFolders sets the total for the progress, then
 * synchronize creates the destination folders and hands each eligible file to fileAction. The
 * result is a string, empty at a normal end and "aborted" once fileAction returns false.
 */
#include "QLTestSupport.h"

#include "scanning/sync/QLThreadPoolFileSynchronizer.h"

#include <vector>

TEST (FolderSynchronizerTest, MirrorsFoldersAndHandsOverEveryFileButRecycledHiddenAndAaf)
{
    qltest::TempFolder source, destination;
    for (auto* name : { "a.wav", "Sub/b.wav", "Sub/mix.AAF", "Sub/.hidden.wav", "$RECYCLE.BIN/trash.wav", "Empty/Deeper/c.wav" })
    {
        source.child (name).getParentDirectory().createDirectory();
        source.child (name).replaceWithText ("x");
    }
    source.child ("Empty2").createDirectory();

    QLThreadPoolFileSynchronizer sync;
    juce::StringArray handed;
    std::vector<float> progress;
    sync.fileAction = [&] (const juce::File& from, const juce::File& to, std::shared_ptr<void>)
    {
        handed.add (from.getRelativePathFrom (source.get()) + ">" + to.getRelativePathFrom (destination.get()));
        return true;
    };
    sync.progressAction = [&] (float f) { progress.push_back (f); };
    sync.countFolders (source.get());
    // Sub, $RECYCLE.BIN, Empty, Empty/Deeper and Empty2 make 5. The recycle folder counts towards
    // the total and the progress although it is not mirrored, while the starting folder does not
    // count.
    EXPECT_EQ (sync.getTotalFolders(), 5);

    EXPECT_EQ (sync.synchronize (source.get(), destination.get()), "");
    // Sorted so that the check does not depend on the order of the walk; capitals come before
    // small letters.
    handed.sort (false);
    EXPECT_EQ (handed.joinIntoString (","), "Empty/Deeper/c.wav>Empty/Deeper/c.wav,Sub/b.wav>Sub/b.wav,a.wav>a.wav");
    EXPECT_TRUE (destination.child ("Empty2").isDirectory());
    EXPECT_TRUE (destination.child ("Empty/Deeper").isDirectory());
    EXPECT_FALSE (destination.child ("$RECYCLE.BIN").exists());
    ASSERT_EQ (progress.size(), 5u);
    EXPECT_FLOAT_EQ (progress.back(), 1.0f);
}

TEST (FolderSynchronizerTest, ProgressGoesByQuartersOverFourFolders)
{
    qltest::TempFolder source, destination;
    for (auto* name : { "A", "B", "C", "D" })
        source.child (name).createDirectory();
    QLThreadPoolFileSynchronizer sync;
    std::vector<float> progress;
    sync.progressAction = [&] (float f) { progress.push_back (f); };
    sync.countFolders (source.get());
    EXPECT_EQ (sync.synchronize (source.get(), destination.get()), "");
    EXPECT_EQ (progress, (std::vector<float> { 0.25f, 0.5f, 0.75f, 1.0f }));
}

TEST (FolderSynchronizerTest, ARefusedFileEndsTheWalkWithAborted)
{
    qltest::TempFolder source, destination;
    for (auto* name : { "Deep/1.wav", "Deep/2.wav", "Deep/3.wav", "Deep/4.wav", "5.wav", "6.wav" })
    {
        source.child (name).getParentDirectory().createDirectory();
        source.child (name).replaceWithText ("x");
    }
    QLThreadPoolFileSynchronizer sync;
    int calls = 0;
    // Accepts two files and refuses the third. The count staying at 3 shows that none of the other
    // three is offered, in Deep or in the folder above it.
    sync.fileAction = [&] (const juce::File&, const juce::File&, std::shared_ptr<void>) { return ++calls < 3; };
    EXPECT_EQ (sync.synchronize (source.get(), destination.get()), "aborted");
    EXPECT_EQ (calls, 3);
    // A source folder that does not exist is no error: the result is empty, as after a complete
    // run.
    EXPECT_EQ (sync.synchronize (juce::File ("/no/such/folder/anywhere"), destination.child ("x")), "");
}
