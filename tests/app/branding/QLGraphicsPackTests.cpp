#include "QLTestSupport.h"

#include "app/branding/QLGraphicsPack.h"

namespace
{
/** A zip of the entries, each stored under a name of eight characters that is replaced in the
    written file by the given bytes (of the same length). */
juce::MemoryBlock zipWithNames (const std::vector<std::pair<std::string, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto text = entries[i].second;
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 6,
                          "PathGraphics/name" + juce::String ((int) i) + "___.svg", juce::Time (2024, 0, 1, 0, 0));
    }
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    auto bytes = out.getMemoryBlock();
    auto* data = static_cast<char*> (bytes.getData());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto placeholder = "name" + std::to_string (i) + "___";
        jassert (entries[i].first.size() == placeholder.size());
        for (size_t at = 0; at + placeholder.size() <= bytes.getSize(); ++at)
            if (std::memcmp (data + at, placeholder.data(), placeholder.size()) == 0)
                std::memcpy (data + at, entries[i].first.data(), placeholder.size());
    }
    return bytes;
}

const char* const square = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0L8 0L8 8L0 8Z\"/></svg>";
}

// Path data that ends in a horizontal or vertical step without its number is read no further
// than the text (the framework's reader stepped past its end), and reads as the same outline
// without the step.
TEST (QLGraphicsPack, PathDataEndingInAStepWithoutItsNumberReadsWithinItsText)
{
    const char* const ends[] = { "H", "h ", "V,", "v , ,", "H V", "L8 8 H" };
    for (auto* end : ends)
    {
        const auto svg = juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\"><g><path d=\"M0 0L4 0L4 4") + end + "\"/></g></svg>";
        const auto outline = QLGraphicsPack::outlineOfSVG (svg);
        const auto expected = QLGraphicsPack::outlineOfSVG (juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\"><g><path d=\"M0 0L4 0L4 4")
                                                            + (juce::String (end).containsChar ('8') ? " L8 8" : "") + "\"/></g></svg>");
        EXPECT_FALSE (outline.isEmpty()) << end;
        EXPECT_EQ (outline.getBounds(), expected.getBounds()) << end;
    }
}

// A pack whose entry names are not text is not read at all (the zip reader's strings of them
// read past their ends); names that are text read as before.
TEST (QLGraphicsPack, APackWithAnEntryNameThatIsNotUTF8IsNotRead)
{
    qltest::TempFolder folder;
    const auto pack = folder.child ("ucsicons.zip");
    struct Case { const char* what; std::string name; bool read; };
    const Case cases[] = {
        { "text", "DOORWood", true },
        { "accented text", "D\xc3\xa9" "clat_", true },
        { "a lone continuation byte and a cut lead", "DO\x86\xc0\"50\"", false },
        { "a zero byte", std::string ("DO\0Rwood", 8), false },
        { "a five-byte form", "D\xf8\x88\x80\x80\x80wd", false },
    };
    for (const auto& c : cases)
    {
        const auto bytes = zipWithNames ({ { "AMBForst", square }, { c.name, square } });
        ASSERT_TRUE (pack.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto outlines = QLGraphicsPack::readOutlines (pack, "PathGraphics");
        EXPECT_EQ (outlines.size(), c.read ? 2u : 0u) << c.what;
        EXPECT_EQ (outlines.count ("AMBForst") == 1, c.read) << c.what;
    }
}
