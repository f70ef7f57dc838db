#include "platform/files/QLFileReadStream.h"

#include "QLTestSupport.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

// The stream reads what the framework's file stream reads, call for call: the same bytes, counts,
// positions and answers, past the end and at a refused position too.
TEST (QLFileReadStream, EveryCallAnswersAsTheFrameworksFileStreamDoes)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("take.wav");
    juce::MemoryBlock bytes (1000);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        static_cast<char*> (bytes.getData())[i] = (char) (i * 7);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    QLFileReadStream ours (file);
    juce::FileInputStream theirs (file);
    ASSERT_TRUE (ours.openedOk());
    ASSERT_TRUE (theirs.openedOk());

    // A position to go to first (-1: stay), then a read of that many bytes.
    const struct { juce::int64 position; int bytes; } steps[] = {
        { -1, 10 }, { -1, 0 }, { 500, 100 }, { 990, 100 }, { -1, 5 }, { 1000, 1 }, { 4000, 8 },
        { 0, 1000 }, { 3, 2 }, { 999, 1 }, { -1, 1 }, { 0, 4096 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.position) + " " + juce::String (step.bytes));
        if (step.position != -1)
            EXPECT_EQ (theirs.setPosition (step.position), ours.setPosition (step.position));
        char a[4096] = {}, b[4096] = {};
        const int theirsGot = theirs.read (a, step.bytes);
        ASSERT_EQ (theirsGot, ours.read (b, step.bytes));
        EXPECT_EQ (0, std::memcmp (a, b, (size_t) juce::jmax (0, theirsGot)));
        EXPECT_EQ (theirs.getPosition(), ours.getPosition());
        EXPECT_EQ (theirs.getTotalLength(), ours.getTotalLength());
        EXPECT_EQ (theirs.isExhausted(), ours.isExhausted());
    }

    // A position before the start is refused by both; the framework's stream then forgets where
    // it was (-1), this one stays where it was.
    ASSERT_TRUE (ours.setPosition (10));
    EXPECT_FALSE (theirs.setPosition (-5));
    EXPECT_FALSE (ours.setPosition (-5));
    EXPECT_EQ (10, ours.getPosition());
    char first[2] = {};
    EXPECT_EQ (2, ours.read (first, 2));
    EXPECT_EQ (0, std::memcmp (first, static_cast<const char*> (bytes.getData()) + 10, 2));

    // The length is the file's as it is now, as the framework's.
    {
        juce::FileOutputStream more (file);
        ASSERT_TRUE (more.openedOk());
        more.write ("tail", 4);
    }
    EXPECT_EQ (1004, ours.getTotalLength());
    EXPECT_FALSE (ours.isExhausted());

    // A file that is not there: not opened, the system's reason given, nothing read.
    QLFileReadStream missing (folder.child ("gone.wav"));
    EXPECT_FALSE (missing.openedOk());
    EXPECT_TRUE (missing.getStatus().failed());
    EXPECT_EQ (juce::FileInputStream (folder.child ("gone.wav")).getStatus().getErrorMessage(),
               missing.getStatus().getErrorMessage());
    char c = 0;
    EXPECT_EQ (0, missing.read (&c, 1));
    EXPECT_EQ (0, missing.getTotalLength());
}

// Reading opens the file for reading only: no watcher of the folder hears it was written.
TEST (QLFileReadStream, ReadingNeverTellsTheFolderTheFileWasWritten)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("take.wav");
    ASSERT_TRUE (file.replaceWithText ("RIFF"));
    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, folder.get().getFullPathName().toRawUTF8(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
    {
        QLFileReadStream in (file);
        char bytes[4] = {};
        EXPECT_EQ (4, in.read (bytes, 4));
    }
    alignas (inotify_event) char buffer[4096];
    const auto got = ::read (watch, buffer, sizeof (buffer));
    ::close (watch);
    ASSERT_GT (got, 0);
    EXPECT_EQ ((juce::uint32) IN_CLOSE_NOWRITE, reinterpret_cast<const inotify_event*> (buffer)->mask);
}
