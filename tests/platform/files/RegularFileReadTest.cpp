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

// Bytes that are not UTF-8 (a lone lead byte of a five-byte form, a cut-off sequence, an
// overlong form) reach no decoder as they are: each malformed sequence reads as U+FFFD, the text
// around it as it is.
TEST (RegularFileRead, TextThatIsNotUTF8ReadsAsReplacementCharacters)
{
    qltest::TempFolder folder;
    struct Case { const char* bytes; int size; const wchar_t* text; };
    const Case cases[] = {
        { "\xfa",              1, L"\xfffd" },
        { "ab\xe2\x82",        4, L"ab\xfffd" },
        { "\xc0\xaf" "x",      3, L"\xfffd\xfffdx" },
        { "caf\xc3\xa9",       5, L"caf\xe9" },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.child ("text.json");
        ASSERT_TRUE (file.replaceWithData (c.bytes, (size_t) c.size));
        juce::String text;
        EXPECT_EQ (qlfiles::readRegularText (file, 100, text), qlfiles::ReadOutcome::read);
        EXPECT_EQ (text, juce::String (c.text)) << c.bytes;
    }
}

// A file read at start that is refused is told once in the log; one over its bound that the
// program keeps is moved aside, so that its next save starts afresh and the file's bytes stay.
TEST (RegularFileRead, AStartFileThatIsRefusedIsLoggedAndAnOversizedKeptOneSetAside)
{
    qltest::TempFolder folder;
    const auto kept = folder.child ("keymappings.xml"), shipped = folder.child ("helpurls.json");
    ASSERT_TRUE (kept.replaceWithText ("0123456789"));
    ASSERT_TRUE (shipped.replaceWithText ("0123456789"));
    ASSERT_EQ (::mkfifo (folder.child ("fifo.xml").getFullPathName().toRawUTF8(), 0600), 0);

    qltest::LogCapture log;
    juce::String text;
    EXPECT_EQ (qlfiles::readStartText (kept, 5, text, qlfiles::WhenTooLarge::setAside), qlfiles::ReadOutcome::tooLarge);
    EXPECT_EQ (qlfiles::readStartText (shipped, 5, text), qlfiles::ReadOutcome::tooLarge);
    EXPECT_EQ (qlfiles::readStartText (folder.child ("fifo.xml"), 5, text, qlfiles::WhenTooLarge::setAside),
               qlfiles::ReadOutcome::notRegular);
    EXPECT_EQ (qlfiles::readStartText (folder.child ("missing.xml"), 5, text), qlfiles::ReadOutcome::missing);

    juce::StringArray expected;
    expected.add ("Not read: " + kept.getFullPathName() + " is larger than 5 bytes");
    expected.add ("Not read: " + shipped.getFullPathName() + " is larger than 5 bytes");
    expected.add ("Not read: " + folder.child ("fifo.xml").getFullPathName() + " is not a regular file");
    EXPECT_EQ (log.lines(), expected);
    EXPECT_FALSE (kept.exists());
    EXPECT_EQ (folder.child ("keymappings.xml.unreadable").loadFileAsString(), "0123456789");
    EXPECT_TRUE (shipped.existsAsFile());
    EXPECT_TRUE (folder.child ("fifo.xml").exists());
}
