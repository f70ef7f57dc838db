/*
 * Checks that copyFileWhole and moveFileWhole give a complete target or fail with the source
 * intact and any earlier target unchanged. A full disk is met in two ways: by a qlfault rule that
 * refuses writes below one folder, and by a small file system really mounted for the test. The
 * helpers read back entries, modes and bytes, so that a result of ok or failed is checked against
 * what is on the disk.
 */
#include "QLTestSupport.h"
#include "QLFaultInjection.h"
#include "QLScopedSmallFilesystem.h"

#include "platform/files/WholeFileCopy.h"

#include <cerrno>
#include <sys/stat.h>

namespace
{
// Includes hidden entries, so an unfinished copy under a dot name is seen; sorted so that whole
// lists can be compared.
juce::StringArray copyEntries (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// Permission bits alone, without the file type; 0 when the file cannot be examined, so a missing
// target fails the comparison.
unsigned int copyMode (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned int) (info.st_mode & 07777) : 0u;
}

/** More than one read's worth of bytes that are not all alike. */
juce::MemoryBlock copyBytes()
{
    juce::MemoryBlock bytes (300000);
    // The pattern repeats every 251 bytes, a prime, so blocks of a power of two do not look alike:
    // byte 0 is 0 but byte 4096 is 58. A block lost, repeated or out of order therefore changes
    // the comparison.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 7 % 251);
    return bytes;
}

// An unreadable or missing file gives an empty block, which differs from the bytes expected here,
// so the load's own answer need not be checked.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
}

// The framework's copy deleted the target first and answered true for a copy that a full disk
// had cut short.
TEST (WholeFileCopy, ACopyThatMeetsAFullDiskFailsAndLeavesTheTargetAsItWas)
{
    qltest::TempFolder temp;
    const auto source = temp.child ("door.wav");
    ASSERT_TRUE (source.replaceWithData (copyBytes().getData(), copyBytes().getSize()));
    const auto folder = temp.child ("out");
    ASSERT_TRUE (folder.createDirectory());

    // Four cases: the target absent or present, and the disk full at the first write or only after
    // one has gone through, when part of the copy is already out.
    for (const bool targetThere : { false, true })
        for (const int skip : { 0, 1 })
        {
            const auto what = juce::String (targetThere ? "over a file" : "to a new name") + ", writes let through: " + juce::String (skip);
            const auto target = folder.getChildFile ("door.wav");
            // Each pass sets the target up anew, so that no case depends on what the one before
            // left.
            target.deleteFile();
            if (targetThere)
                target.replaceWithText ("the old take");

            juce::Result result = juce::Result::ok();
            {
                // The rule covers the out folder alone; the source lies in its parent and is read
                // without hindrance.
                const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, folder.getFullPathName().toStdString(), skip, -1 });
                result = copyFileWhole (source, target);
            }
            EXPECT_TRUE (result.failed()) << what;
            EXPECT_TRUE (result.getErrorMessage().contains (source.getFullPathName())
                         && result.getErrorMessage().contains (target.getFullPathName())) << what << ": " << result.getErrorMessage();
            EXPECT_EQ (bytesOf (source), copyBytes()) << what;
            // The word none stands for an absent target, so one comparison covers both cases:
            // nothing may appear under a new name, and an old file keeps its text.
            EXPECT_EQ (target.existsAsFile() ? target.loadFileAsString() : juce::String ("none"),
                       targetThere ? "the old take" : "none") << what;
            EXPECT_EQ (copyEntries (folder), targetThere ? juce::StringArray ("door.wav") : juce::StringArray()) << what;
        }

    // With room, the copy is the source's bytes.
    ASSERT_TRUE (copyFileWhole (source, folder.getChildFile ("door.wav")).wasOk());
    EXPECT_EQ (bytesOf (folder.getChildFile ("door.wav")), copyBytes());
}

TEST (WholeFileCopy, AMoveToAnotherDiskCopiesWholeKeepsTheModeAndOnlyThenRemovesTheSource)
{
    // A rename cannot cross file systems, so a move to this one has to copy. At 1 MiB it has room
    // for the 300000 bytes of the first move. Where it cannot be mounted, the test is skipped, not
    // failed.
    qltest::ScopedSmallFilesystem disk (1024 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    qltest::TempFolder temp;

    const auto source = temp.child ("take.wav");
    ASSERT_TRUE (source.replaceWithData (copyBytes().getData(), copyBytes().getSize()));
    // A mode unlike the usual 0644 of a new file, so that the check on the target shows it was
    // carried over.
    ASSERT_EQ (::chmod (source.getFullPathName().toRawUTF8(), 0640), 0);
    const auto target = disk.getFolder().getChildFile ("take.wav");
    ASSERT_TRUE (moveFileWhole (source, target).wasOk());
    EXPECT_FALSE (source.exists());
    EXPECT_EQ (bytesOf (target), copyBytes());
    EXPECT_EQ (copyMode (target), 0640u);

    // Back, onto a disk too small for it: the move fails, the file stays where it was, whole, and
    // the small disk holds nothing of it.
    juce::MemoryBlock large (2 * 1024 * 1024);
    // At 2 MiB this is twice the size of the disk, so it cannot fit even without take.wav there.
    large.fillWith (3);
    const auto big = temp.child ("big.wav");
    ASSERT_TRUE (big.replaceWithData (large.getData(), large.getSize()));
    const auto tooBig = disk.getFolder().getChildFile ("big.wav");
    const auto moved = moveFileWhole (big, tooBig);
    EXPECT_TRUE (moved.failed());
    EXPECT_TRUE (moved.getErrorMessage().contains ("No space left on device")) << moved.getErrorMessage();
    EXPECT_EQ (bytesOf (big), large);
    EXPECT_EQ (copyEntries (disk.getFolder()), juce::StringArray ("take.wav"));

    // A folder is only renamed, never carried over.
    ASSERT_TRUE (temp.child ("folder").createDirectory());
    EXPECT_TRUE (moveFileWhole (temp.child ("folder"), disk.getFolder().getChildFile ("folder")).failed());
    EXPECT_TRUE (temp.child ("folder").isDirectory());
}

TEST (WholeFileCopy, ATakenNameIsKeptWhenAskedAndOnlyRegularFilesAreCopied)
{
    qltest::TempFolder temp;
    const auto source = temp.child ("a.wav");
    source.replaceWithText ("new");
    const auto target = temp.child ("b.wav");
    target.replaceWithText ("old");

    struct Case { const char* name; bool move; QLTargetInTheWay inTheWay; bool succeeds; const char* targetHolds; };
    // The order matters, as all three cases share the same two files: once the replacing case has
    // put "new" in the target, a kept target could no longer be told from an overwritten one.
    const Case cases[] = {
        { "copy kept",     false, QLTargetInTheWay::keep,    false, "old" },
        { "move kept",     true,  QLTargetInTheWay::keep,    false, "old" },
        { "copy replaced", false, QLTargetInTheWay::replace, true,  "new" },
    };
    for (const auto& c : cases)
    {
        const auto result = c.move ? moveFileWhole (source, target, c.inTheWay) : copyFileWhole (source, target, c.inTheWay);
        EXPECT_EQ (result.wasOk(), c.succeeds) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (target.loadFileAsString(), c.targetHolds) << c.name;
        // Holds for the move as well, since a move that is refused must not remove its source.
        EXPECT_EQ (source.loadFileAsString(), "new") << c.name;
    }

    // A file copied onto itself is left alone.
    EXPECT_TRUE (copyFileWhole (source, source).wasOk());
    // Opening the target for writing first would have emptied the source, being the same file.
    EXPECT_EQ (source.loadFileAsString(), "new");

    // A FIFO with no writer would hold a reading open for ever: refused at once.
    const auto fifo = temp.child ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto refused = copyFileWhole (fifo, temp.child ("c.wav"));
    EXPECT_TRUE (refused.getErrorMessage().contains ("not a regular file")) << refused.getErrorMessage();
    EXPECT_FALSE (temp.child ("c.wav").exists());
    EXPECT_TRUE (copyFileWhole (temp.child ("missing.wav"), temp.child ("d.wav")).failed());
}
