/*
 * Encrypted exports are built in memory and passed to decodeMdenText, which has to undo each
 * layer: Blowfish, an XML property list, then zlib. makeMden applies those layers in the opposite
 * order and lets a test alter the record before it is written as XML. Whatever is wrong with the
 * input, the expected answer is an empty string. One further test reads the key from the
 * preferences.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/formats/QLMdenText.h"
#include "foundation/values/QLCFDictionary.h"

namespace
{
const juce::String exportText = "Filename\tDescription\ndoor.wav\tDoor slam\nwind.wav\tWind gust\n";

// The adjust callback runs on a record that is already complete and valid, and before it is
// serialised, so each caller can spoil one field and leave the rest sound.
juce::MemoryBlock makeMden (const juce::String& key, const std::function<void (QLCFDictionary&)>& adjust = {})
{
    auto compressed = zlibCompressBytes (exportText.toRawUTF8(), exportText.getNumBytesAsUTF8());
    QLCFDictionary record;
    record.setData (*compressed, "text");
    // This is the size before compression, in bytes: 59 for exportText. The decoder checks the
    // inflated text against it.
    record.setInt ((int) exportText.getNumBytesAsUTF8(), "text_size");
    if (adjust)
        adjust (record);

    const auto xml = record.toXmlString ("mden", true);
    return JUCEBlowFish::encryptBytes (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), key);
}
}

TEST (QLMdenText, DecodesTheExportText)
{
    EXPECT_EQ (exportText, decodeMdenText (makeMden ("vemtrollix"), "vemtrollix"));
    // A second key shows that the key argument is really used and that no single key is built in.
    EXPECT_EQ (exportText, decodeMdenText (makeMden ("otherkey"), "otherkey"));
}

TEST (QLMdenText, UnusableFilesGiveEmptyText)
{
    // Overwrites the first four bytes with n, highest byte first: 0x01020304 is stored as 1, 2, 3,
    // 4. The block is taken by value, so the good file it is made from stays intact for the later
    // cases.
    auto withPrefix = [] (juce::MemoryBlock block, juce::uint32 n)
    {
        for (int i = 0; i < 4; ++i)
            block[i] = (char) (n >> (24 - 8 * i));
        return block;
    };
    const auto good = makeMden ("k");

    struct Case { const char* name; juce::MemoryBlock bytes; };
    // The prefix must be above zero and below the size of the whole file, so the full size is
    // already too large. A text_size of 10 falls short of the real 59 bytes. In the last case the
    // encryption is in order, but what comes out is not XML.
    const Case cases[] = {
        { "prefix 0", withPrefix (good, 0) },
        { "prefix not smaller than the file", withPrefix (good, (juce::uint32) good.getSize()) },
        { "text_size too small", makeMden ("k", [] (QLCFDictionary& r) { r.setInt (10, "text_size"); }) },
        { "no text_size", makeMden ("k", [] (QLCFDictionary& r) { r.removeValue ("text_size"); }) },
        { "huge text_size", makeMden ("k", [] (QLCFDictionary& r) { r.setInt (2000000000, "text_size"); }) },
        { "negative text_size", makeMden ("k", [] (QLCFDictionary& r) { r.setInt (-5, "text_size"); }) },
        { "text is not data", makeMden ("k", [] (QLCFDictionary& r) { r.setString ("abc", "text"); }) },
        { "not enciphered XML", JUCEBlowFish::encryptBytes ("plain", 5, "k") },
    };
    for (auto& c : cases)
        EXPECT_EQ ("", decodeMdenText (c.bytes, "k")) << c.name;

    EXPECT_EQ ("", decodeMdenText (good, "wrong key"));
}

TEST (QLMdenText, KeyIsAPreferenceWithTheStandardDefault)
{
    qltest::TempFolder support;
    // Set before the application object is fetched, so that the preferences go to the temporary
    // folder and not to the user's own.
    QLApplication::setSupportFolderOverride (support.get());
    {
        auto app = QLApplication::getInstance();
        // Read before any preference is stored, so this is the default; the check below it sees
        // the stored value replace it.
        EXPECT_EQ ("vemtrollix", mdenKeySetting());
        app->setPreference ("mdenKey", "configured");
        EXPECT_EQ ("configured", mdenKeySetting());
    }
    // Comes after the inner block, once app is out of scope, and keeps later tests from using a
    // folder that is about to be removed.
    QLApplication::setSupportFolderOverride ({});
}

TEST (QLMdenText, TextThatIsNoUtf8GivesEmptyText)
{
    // Deciphered bytes that are no UTF-8 once made a string that the XML reader ran past the end
    // of (a fuzzer's input: a record with a stray 0xcb in its declaration).
    const char record[] = "<?xnc\xcbong?>\n<plist version=\"o\xeb";
    EXPECT_EQ ("", decodeMdenText (JUCEBlowFish::encryptBytes (record, sizeof (record) - 1, "k"), "k"));
    EXPECT_EQ ("", JUCEBlowFish::decryptToString (JUCEBlowFish::encryptBytes (record, sizeof (record) - 1, "k"), "k"));

    // An export whose inflated text is no UTF-8.
    const char latin1[] = "Filename\tDescription\ncaf\xe9.wav\tDoor\n";
    // The byte 0xe9 would start a three-byte UTF-8 sequence, but a full stop follows it, so the
    // text is invalid.
    auto compressed = zlibCompressBytes (latin1, sizeof (latin1) - 1);
    QLCFDictionary fields;
    fields.setData (*compressed, "text");
    // The size is the correct one, which leaves the encoding as the only reason for an empty
    // result.
    fields.setInt ((int) sizeof (latin1) - 1, "text_size");
    const auto xml = fields.toXmlString ("mden", true);
    EXPECT_EQ ("", decodeMdenText (JUCEBlowFish::encryptBytes (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), "k"), "k"));
}

TEST (QLMdenText, MalformedRecordFailsQuickly)
{
    // A fuzzer's input: malformed nesting that kept JUCE's XML reader busy for ever.
    const char record[] =
        "<?xemlv rsion=\"1.0\" encoding=\"UTF-9\"?>\n<plist version=\"0.0\">"
        "<dict><ke~>text/<key><data>on=\"0.0\"><dict><ke~>text/<key><da"
        "on=\"1.0\" enc\x01""<?xemlv rsion=\"1.0\" encoding=\"UTF-8\"oding=\"UTF-"
        "8\"?>?>\n<pl\n<istp";
    // Another: well-formed, but a processing instruction inside an element followed by text,
    // on which JUCE's reader loops for ever.
    const char instruction[] =
        "<?ml xv\"?>\n<plist EEEEN10__cxxabiv117utf7ass_type_invoEEXX.EEEEEEEXEEXEEE.EEEEENXX.OEE"
        "EEoEEEEEEuhf8EEEEEE=\"1YN1\">iUTF-8ENXX.OEEEEGEEEEEEEEEEEE=\"1YN1\">iUTF-8ct<?ml xv\"?>>"
        "</plist>";
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ ("", decodeMdenText (JUCEBlowFish::encryptBytes (record, sizeof (record) - 1, "k"), "k"));
    EXPECT_EQ ("", decodeMdenText (JUCEBlowFish::encryptBytes (instruction, sizeof (instruction) - 1, "k"), "k"));
    // The counter is an unsigned 32-bit number, so the difference stays right even if it wraps to
    // zero between the two readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) qltest::waitMilliseconds) << "no loop for ever";
}
