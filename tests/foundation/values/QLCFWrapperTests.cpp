/*
 * Checks the value wrappers for arrays, strings, data blocks and URLs by building them from plain
 * text, JUCE values or null Core Foundation references and reading them back. A null reference is
 * expected to act as an empty value rather than fail. The dictionary wrapper is only a helper
 * here, as an array element and as a store for a URL. The tests share no state, so they can run in
 * any order.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFData.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFNumber.h"
#include "foundation/values/QLCFString.h"
#include "foundation/values/QLCFURL.h"

TEST (QLCFArrayTest, AppendsSharedObjectsAndSkipsNull)
{
    QLCFArray array (juce::StringArray ("a", ""));
    QLCFDictionary record;
    array.append (record);
    array.append (CFTypeRef (nullptr));
    array.append (QLCFNumber (3));
    array.appendString ("b");

    // Two initial strings, the record, the number and "b" make five; the empty string counts and
    // the null does not. Index 5 is therefore one past the end.
    EXPECT_EQ (array.count(), 5);
    EXPECT_EQ (array.getValueAt (2), record.getDictionaryRef());
    EXPECT_EQ (array.getValueAt (5), nullptr);
    EXPECT_EQ (array.getValueAt (-1), nullptr);
    // The dictionary and the number at indexes 2 and 3 have no place in the text list.
    EXPECT_EQ (array.toStringArray(), juce::StringArray ("a", "", "b"));

    // A copy is a new array of the same elements.
    QLCFArray copy (array);
    copy.appendString ("only in copy");
    EXPECT_EQ (array.count(), 5);
    EXPECT_EQ (copy.getValueAt (2), record.getDictionaryRef());

    QLCFArray none (CFArrayRef (nullptr), qlcfTakeOwnership);
    EXPECT_EQ (none.count(), 0);
    EXPECT_EQ (none.getValueAt (0), nullptr);
    none.appendString ("ignored");
    EXPECT_TRUE (none.toStringArray().isEmpty());
}

TEST (QLCFStringTest, TextLengthAndCaseHelpers)
{
    const juce::String note = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5");
    // The note lies outside the basic plane, so UTF-16 needs a surrogate pair: one character,
    // length 2.
    EXPECT_EQ (QLCFString (note).length(), 2);
    EXPECT_EQ (QLCFString (note).toString(), note);
    EXPECT_EQ (QLCFString (juce::String()).length(), 0);
    EXPECT_EQ (QLCFString (CFStringRef (nullptr)).toString(), "");

    EXPECT_EQ (QLCFString::capitalized ("hELLO wide wORLD"), "Hello Wide World");
    // The sharp s grows to two letters, so the result can be longer than the input. The literal is
    // split before "e" because that letter would otherwise be read as another hex digit of the
    // escape.
    EXPECT_EQ (QLCFString::uppercased (juce::String::fromUTF8 ("stra\xc3\x9f" "e")), "STRASSE");
    EXPECT_EQ (QLCFString::percentEscape (juce::String::fromUTF8 ("http://h/a b/caf\xc3\xa9?q=1")),
               "http://h/a%20b/caf%C3%A9?q=1");
    EXPECT_EQ (QLCFString ("a b").percentEscaped(), "a%20b");
}

TEST (QLCFDataTest, BytesCopiesAndDigest)
{
    QLCFData text (juce::String ("abc"));
    EXPECT_EQ (text.getSize(), 3u);
    EXPECT_EQ (text.sha1(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ (text.getMemoryBlock()->toString(), "abc");

    juce::MemoryBlock block ("xyz", 3);
    QLCFData borrowed (block, false);
    QLCFData copied (block, true);
    // Changing the block after both wrappers exist tells them apart: the borrowed one sees the X,
    // the copy keeps x. A borrowed block must outlive its wrapper.
    static_cast<char*> (block.getData())[0] = 'X';
    EXPECT_EQ (static_cast<const char*> (borrowed.getData())[0], 'X');
    EXPECT_EQ (static_cast<const char*> (copied.getData())[0], 'x');

    QLCFData empty (nullptr, 0);
    EXPECT_EQ (empty.getMemoryBlock(), nullptr);
    EXPECT_EQ (empty.sha1(), "");
    QLCFData none (CFDataRef (nullptr));
    EXPECT_EQ (none.getSize(), 0u);
    EXPECT_EQ (none.getData(), nullptr);
}

TEST (QLCFURLTest, WebAddressesAndFileLocations)
{
    struct Case { const char* text; const char* url; const char* path; };
    const Case cases[] = {
        { "http://example.com/a b", "http://example.com/a%20b", "" },
        { "C:\\Sound Effects\\boom.wav", "file:///C:/Sound%20Effects/boom.wav", "C:\\Sound Effects\\boom.wav" },
        { "/Volumes/SFX/boom.wav", "file:///Volumes/SFX/boom.wav", "\\Volumes\\SFX\\boom.wav" },
        { "\\\\nas\\sfx\\boom.wav", "file://nas/sfx/boom.wav", "\\\\nas\\sfx\\boom.wav" },
    };
    for (auto& c : cases)
    {
        QLCFURL url ((juce::String (c.text)));
        EXPECT_EQ (url.toString(), c.url) << c.text;
        EXPECT_EQ (url.getFileSystemPath(), c.path) << c.text;
    }

    QLCFURL posix ("/a/b.wav", 0);
    EXPECT_EQ (posix.toString(), "file:///a/b.wav");

    QLCFDictionary record;
    record.setValue (posix.getURLRef(), "link");
    // A URL gets type 0, yet its text can still be read through getString.
    EXPECT_EQ (record.getValueType ("link"), 0);
    EXPECT_EQ (record.getString ("link"), "file:///a/b.wav");
    EXPECT_EQ (QLCFURL (CFURLRef (nullptr)).toString(), "");
}

TEST (QLCFURLTest, PosixPathsAndHostsOfFileUrls)
{
    struct Case { const char* bytes; const char* posix; const char* host; };
    const Case cases[] = {
        { "file://localhost/Users/me/My%20Music/a.wav", "/Users/me/My Music/a.wav", "localhost" },
        { "file:///srv/sfx/b.wav", "/srv/sfx/b.wav", "" },
        { "file://localhost/C:/Music/c.wav", "/C:/Music/c.wav", "localhost" },
        { "http://example.com/a.wav", "", "" },
    };
    for (auto& c : cases)
    {
        const QLCFURL url (juce::MemoryBlock (c.bytes, std::strlen (c.bytes)));
        // In this table only the file URLs give a path or a host, even though the http address
        // names example.com.
        EXPECT_EQ (url.getPOSIXPath(), c.posix) << c.bytes;
        EXPECT_EQ (url.getHost(), c.host) << c.bytes;
    }
    // Style 1 takes a colon-separated path; the colons turn into slashes below a leading slash.
    EXPECT_EQ (QLCFURL ("Drive:Folder:x.wav", 1).getPOSIXPath(), "/Drive/Folder/x.wav");
    // A raw space is not allowed in a URL, so these bytes give no path.
    EXPECT_EQ (QLCFURL (juce::MemoryBlock ("file:///bad path", 16)).getPOSIXPath(), "");
}
