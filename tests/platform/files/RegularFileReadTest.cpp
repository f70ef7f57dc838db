#include "platform/files/RegularFileRead.h"

#include "QLTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

// Names that are not what they seem: each is answered at once, a regular file within the bound
// is read whole, and nothing else is read at all.
TEST (RegularFileRead, OnlyARegularFileWithinTheBoundIsReadAndNothingElseBlocks)
{
    qltest::TempFolder folder;
    const auto make = [&] (const char* name, int size)
    {
        const auto file = folder.child (name);
        juce::MemoryBlock bytes ((size_t) size);
        for (int i = 0; i < size; ++i)
            static_cast<char*> (bytes.getData())[i] = (char) i;
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };
    const auto exact = make ("exact.jpg", 1000);
    make ("over.jpg", 1001);
    folder.child ("empty.jpg").create();
    ASSERT_EQ (::mkfifo (folder.child ("fifo.jpg").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", folder.child ("zero.png").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("exact.jpg", folder.child ("link.jpg").getFullPathName().toRawUTF8()), 0);
    folder.child ("folder.jpg").createDirectory();

    struct Case { const char* name; qlfiles::ReadOutcome outcome; size_t size; };
    const Case cases[] = {
        { "exact.jpg",   qlfiles::ReadOutcome::read,       1000 },
        { "link.jpg",    qlfiles::ReadOutcome::read,       1000 },   // a link to a regular file is that file
        { "empty.jpg",   qlfiles::ReadOutcome::read,       0 },
        { "over.jpg",    qlfiles::ReadOutcome::tooLarge,   0 },
        { "fifo.jpg",    qlfiles::ReadOutcome::notRegular, 0 },
        { "zero.png",    qlfiles::ReadOutcome::notRegular, 0 },
        { "folder.jpg",  qlfiles::ReadOutcome::notRegular, 0 },
        { "missing.jpg", qlfiles::ReadOutcome::missing,    0 },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes ("left over", 9);
        EXPECT_EQ (qlfiles::readRegularFile (folder.child (c.name), 1000, bytes), c.outcome) << c.name;
        EXPECT_EQ (bytes.getSize(), c.size) << c.name;
    }

    juce::MemoryBlock whole, expected;
    ASSERT_EQ (qlfiles::readRegularFile (exact, 1000, whole), qlfiles::ReadOutcome::read);
    ASSERT_TRUE (exact.loadFileAsData (expected));
    EXPECT_EQ (whole, expected);
    EXPECT_EQ (qlfiles::describe (qlfiles::ReadOutcome::tooLarge, 64 * 1024 * 1024), "is larger than 64 MB");
    EXPECT_EQ (qlfiles::describe (qlfiles::ReadOutcome::notRegular, 1), "is not a regular file");
}
