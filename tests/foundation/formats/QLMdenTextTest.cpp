#include "QLTestSupport.h"

#include "app/services/QLApplication.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/formats/QLMdenText.h"
#include "foundation/values/QLCFDictionary.h"

namespace
{
const juce::String exportText = "Filename\tDescription\ndoor.wav\tDoor slam\nwind.wav\tWind gust\n";

juce::MemoryBlock makeMden (const juce::String& key, const std::function<void (QLCFDictionary&)>& adjust = {})
{
    auto compressed = zlibCompressBytes (exportText.toRawUTF8(), exportText.getNumBytesAsUTF8());
    QLCFDictionary record;
    record.setData (*compressed, "text");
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
    EXPECT_EQ (exportText, decodeMdenText (makeMden ("otherkey"), "otherkey"));
}

TEST (QLMdenText, UnusableFilesGiveEmptyText)
{
    auto withPrefix = [] (juce::MemoryBlock block, juce::uint32 n)
    {
        for (int i = 0; i < 4; ++i)
            block[i] = (char) (n >> (24 - 8 * i));
        return block;
    };
    const auto good = makeMden ("k");

    struct Case { const char* name; juce::MemoryBlock bytes; };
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
    QLApplication::setSupportFolderOverride (support.get());
    {
        auto app = QLApplication::getInstance();
        EXPECT_EQ ("vemtrollix", mdenKeySetting());
        app->setPreference ("mdenKey", "configured");
        EXPECT_EQ ("configured", mdenKeySetting());
    }
    QLApplication::setSupportFolderOverride ({});
}
