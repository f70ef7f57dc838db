/*
 * Proves on real files that writeFileWhole either replaces a file whole or fails and leaves the
 * old one, with nothing extra beside it. Each test has its own temporary folder, writes through
 * replacementWrite, then judges by contents, entries or mode as well as by the Result. Refused
 * system calls come from qlfault rules armed for the scope of one write, so the checks after it
 * read the disk undisturbed.
 */
#include "QLTestSupport.h"
#include "QLFaultInjection.h"

#include "platform/files/FileReplacement.h"

#include <cerrno>
#include <sys/stat.h>
#include <utime.h>

namespace
{
// Hidden entries are listed too, so a copy left under a dot name shows up as an extra one. Sorted
// because a folder is read in no set order.
juce::StringArray replacementEntries (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// Passes on writeText's own answer, so that a refused write is told to the writer. The text goes
// out as UTF-8 without a byte order mark, its line endings unchanged.
juce::Result replacementWrite (const juce::File& target, const juce::String& text,
                               QLReplacementCopy::Attributes attributes = QLReplacementCopy::Attributes::mode)
{
    return writeFileWhole (target, [&text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); },
                           attributes);
}

// The mask drops the file type bits: 0100640 gives 0640. A file that cannot be examined gives 0,
// which matches no mode expected here.
unsigned int replacementMode (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned int) (info.st_mode & 07777) : 0u;
}

void makeOlderThanThisProcess (const juce::File& file)
{
    // Seconds since 1970, so September 2001: before this process started.
    struct utimbuf times { 1000000000, 1000000000 };
    ASSERT_EQ (::utime (file.getFullPathName().toRawUTF8(), &times), 0);
}
}

TEST (FileReplacement, AWholeWriteMeetingARefusedCallFailsAndKeepsTheOldFile)
{
    const qlfault::Call calls[] = { qlfault::Call::write, qlfault::Call::fsync, qlfault::Call::close, qlfault::Call::rename };
    qltest::TempFolder temp;
    int row = 0;
    // More than one buffer's worth, so that a second write is made.
    const auto newText = juce::String::repeatedString ("new contents ", 20000);
    // Sixteen cases, each in a fresh folder so that leftovers of one cannot count in the next. A
    // skip of 0 refuses the first matching call; a skip of 1 lets one through, which cuts the
    // 260000 bytes part way when the call is a write.
    for (const auto call : calls)
        for (const auto error : { EIO, ENOSPC })
            for (const int skip : { 0, 1 })
            {
                const auto what = juce::String (qlfault::nameOf (call)) + " fails with " + juce::String (error) + " after " + juce::String (skip);
                const auto folder = temp.child ("case" + juce::String (++row));
                folder.createDirectory();
                const auto target = folder.getChildFile ("patch.fxp");
                target.replaceWithText ("old contents");

                juce::Result result = juce::Result::ok();
                int failures = 0;
                {
                    const qlfault::Armed armed ({ call, error, folder.getFullPathName().toStdString(), skip, -1 });
                    result = replacementWrite (target, newText);
                    failures = qlfault::failures();
                }
                // The write makes each of these calls at least once.
                EXPECT_TRUE (skip > 0 || failures > 0) << what;
                // With a skip of 1, a call that is made just once is not refused, and the write
                // must then have succeeded in full.
                if (failures == 0)
                {
                    EXPECT_TRUE (result.wasOk()) << what;
                    EXPECT_EQ (target.loadFileAsString(), newText) << what;
                    continue;
                }
                EXPECT_TRUE (result.failed()) << what;
                EXPECT_TRUE (result.getErrorMessage().contains (target.getFullPathName())) << what << ": " << result.getErrorMessage();
                EXPECT_EQ (target.loadFileAsString(), "old contents") << what;
                EXPECT_EQ (replacementEntries (folder), juce::StringArray ("patch.fxp")) << what;
            }
}

TEST (FileReplacement, ARefusedRenameFollowedByAFullDiskLeavesTheOldFileAndFails)
{
    // The framework's replacement deleted the target when the rename failed and then copied the
    // new file over through a stream whose last flush it never checked.
    qltest::TempFolder temp;
    const auto target = temp.child ("patch.fxp");
    target.replaceWithText ("old contents");
    const auto folder = temp.get().getFullPathName().toStdString();
    juce::Result result = juce::Result::ok();
    {
        // Every rename is refused, but only the second and later writes: the short text gets out
        // so that the rename is reached, and a fallback that copied over the target would then
        // meet the full disk.
        const qlfault::Armed armed (std::vector<qlfault::Rule> { { qlfault::Call::rename, EIO, folder, 0, -1 },
                                                                 { qlfault::Call::write, ENOSPC, folder, 1, -1 } });
        result = replacementWrite (target, "new contents");
    }
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (target.loadFileAsString(), "old contents");
    EXPECT_EQ (replacementEntries (temp.get()), juce::StringArray ("patch.fxp"));
}

TEST (FileReplacement, TheNewFileKeepsTheModeOfTheOneItReplacesOrIsPrivateWhenAsked)
{
    qltest::TempFolder temp;
    const auto kept = temp.child ("kept.txt");
    kept.replaceWithText ("old");
    ASSERT_EQ (::chmod (kept.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_TRUE (replacementWrite (kept, "new").wasOk());
    EXPECT_EQ (replacementMode (kept), 0640u);

    const auto fresh = temp.child ("fresh.txt");
    // With no old file there is no mode to keep: 0666 less a mask of 022 is 0644, whatever mask
    // the run began with.
    const auto mask = ::umask (022);
    ASSERT_TRUE (replacementWrite (fresh, "new").wasOk());
    ::umask (mask);
    EXPECT_EQ (replacementMode (fresh), 0644u);
    EXPECT_EQ (fresh.loadFileAsString(), "new");

    const auto secret = temp.child ("secret.xml");
    secret.replaceWithText ("old");
    // Starts readable by everyone, so that 0600 can come only from userOnly and not from a kept
    // mode.
    ASSERT_EQ (::chmod (secret.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (replacementWrite (secret, "new", QLReplacementCopy::Attributes::userOnly).wasOk());
    EXPECT_EQ (replacementMode (secret), 0600u);
}

TEST (FileReplacement, HiddenCopiesAKilledRunLeftGoWhenTheFolderIsNextWritten)
{
    qltest::TempFolder temp;
    const auto folder = temp.child ("sounds");
    folder.createDirectory();
    folder.getChildFile ("big_1.mp3").replaceWithText ("the sound");
    folder.getChildFile ("take.flac").replaceWithText ("the sound");
    folder.getChildFile ("notes").replaceWithText ("the user's");

    // What goes must meet every condition at once: a hidden name ending in _temp and hex digits,
    // the matching file beside it, and an age greater than this process's. So
    // .big_1_temp1a2b3c4d.mp3 is matched with big_1.mp3.
    struct Entry { const char* name; bool old; bool goes; };
    const Entry entries[] = {
        { ".big_1_temp1a2b3c4d.mp3", true, true },    // a copy of a file that is there, left by a killed run
        { ".take_tempffff.flac", true, true },
        { ".take_temp0badf00d.flac", false, false },  // newer than this process: another running writer's
        { ".gone_temp1234.wav", true, false },        // no such file beside it: not known as a copy
        { ".big_1_tempxyz.mp3", true, false },        // not the name pattern
        { ".notes", true, false },
    };
    for (const auto& entry : entries)
    {
        const auto file = folder.getChildFile (entry.name);
        file.replaceWithText ("a copy");
        // Aged only after the contents are written, since writing sets the modification time to
        // now.
        if (entry.old)
            makeOlderThanThisProcess (file);
    }

    // The file written is neither of the sounds, so the clearing has to cover the folder and not
    // just the target's own copies.
    ASSERT_TRUE (replacementWrite (folder.getChildFile ("notes"), "rewritten").wasOk());

    for (const auto& entry : entries)
        EXPECT_NE (folder.getChildFile (entry.name).existsAsFile(), entry.goes) << entry.name;
    EXPECT_EQ (folder.getChildFile ("big_1.mp3").loadFileAsString(), "the sound");
}
