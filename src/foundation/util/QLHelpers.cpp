/*
 * Converts bytes to base64 text and back, passes a file to the launcher to be shown, counts whole
 * time units and splits delimited lines. The text and block encoders forward to the
 * pointer-and-size one, which does the work. Decoding classifies each byte through a table made
 * from the encoder's own alphabet, so the two directions stay in step. Nothing is kept between
 * calls except that table.
 */
#include "foundation/util/QLHelpers.h"

#include "platform/launcher/QLLauncher.h"

#include <array>
#include <cmath>

namespace
{
const char* const base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both markers lie above 63, so neither can be mistaken for a six-bit value.
constexpr uint8_t unknownChar = 0xff;
constexpr uint8_t skippedChar = 0xfe;

// Built once per process (thread-safe static initialisation); every decode reads it lock-free.
const std::array<uint8_t, 256>& decodingTable()
{
    static const std::array<uint8_t, 256> table = []
    {
        std::array<uint8_t, 256> t {};
        t.fill (unknownChar);
        for (uint8_t i = 0; i < 64; ++i)
            t[(uint8_t) base64Alphabet[i]] = i;
        // "=" is skipped like white space, so padding never ends the decoding; the number of
        // characters left over at the end does.
        for (char c : { ' ', '\t', '\n', '\v', '\f', '\r', '=' })
            t[(uint8_t) c] = skippedChar;
        return t;
    }();
    return table;
}
}

juce::String base64Encode (const void* bytes, size_t numBytes)
{
    if (bytes == nullptr || numBytes == 0)
        return {};

    auto* in = static_cast<const uint8_t*> (bytes);
    std::string out;
    out.reserve (((numBytes + 2) / 3) * 4);

    for (size_t i = 0; i < numBytes; i += 3)
    {
        const size_t remaining = numBytes - i;
        // Bytes missing from the last group count as zero bits. The single byte 0x41 gives the
        // group 0x410000, whose first two six-bit values are both 16, hence "QQ==".
        const uint32_t group = ((uint32_t) in[i] << 16)
                             | (remaining > 1 ? (uint32_t) in[i + 1] << 8 : 0u)
                             | (remaining > 2 ? (uint32_t) in[i + 2] : 0u);
        out += base64Alphabet[(group >> 18) & 63];
        out += base64Alphabet[(group >> 12) & 63];
        out += remaining > 1 ? base64Alphabet[(group >> 6) & 63] : '=';
        out += remaining > 2 ? base64Alphabet[group & 63] : '=';
    }

    return juce::String (out);
}

juce::String base64Encode (const juce::String& text)
{
    return base64Encode (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String base64Encode (const juce::MemoryBlock& block)
{
    return base64Encode (block.getData(), block.getSize());
}

// A text of nothing but white space or "=" gives an empty block, not null.
std::unique_ptr<juce::MemoryBlock> base64Decode (const juce::String& text)
{
    if (text.isEmpty())
        return nullptr;

    const auto& table = decodingTable();
    auto out = std::make_unique<juce::MemoryBlock>();
    // Declared after the block it writes into, so an early return destroys the stream first.
    juce::MemoryOutputStream stream (*out, false);

    uint32_t group = 0;
    int groupLength = 0;

    for (auto* p = reinterpret_cast<const uint8_t*> (text.toRawUTF8()); *p != 0; ++p)
    {
        const uint8_t value = table[*p];
        if (value == skippedChar)
            continue;
        if (value == unknownChar)
            return nullptr;

        group = (group << 6) | value;
        if (++groupLength == 4)
        {
            stream.writeByte ((char) (group >> 16));
            stream.writeByte ((char) (group >> 8));
            stream.writeByte ((char) group);
            group = 0;
            groupLength = 0;
        }
    }

    // One character carries six bits, too few for a byte.
    if (groupLength == 1)
        return nullptr;
    // Two characters carry 12 bits: one byte and four spare bits, which are dropped unchecked.
    // "QQ" gives 16 * 64 + 16 = 1040, and 1040 >> 4 is 65, the byte 0x41 again.
    if (groupLength == 2)
    {
        stream.writeByte ((char) (group >> 4));
    }
    else if (groupLength == 3)
    {
        stream.writeByte ((char) (group >> 10));
        stream.writeByte ((char) (group >> 2));
    }

    // The stream grows the block ahead of need; flushing trims it to the bytes written.
    stream.flush();
    return out;
}

bool revealInExplorer (const juce::File& file)
{
    if (! file.exists())
    {
        jassertfalse;
        return false;
    }

    // The desktop's file manager takes the place of Explorer. JUCE's revealToUser runs a shell
    // over the path, so the launcher hands it on as an argument instead.
    return QLLauncher::current().revealFile (file);
}

juce::int64 wholeTimeUnits (double seconds, int unitsPerSecond)
{
    // Mirrored so that negative times round towards zero: -1.25 s at 10 units per second gives
    // -12, where floor alone would give -13.
    if (seconds < 0)
        return -wholeTimeUnits (-seconds, unitsPerSecond);
    return (juce::int64) std::floor (seconds * unitsPerSecond + 1.0e-6);
}

// With ';' as delimiter, the text "a;b";c;; gives three fields: "a;b" with its quotes, c and an
// empty one. A quote that is never closed keeps the rest of the line in one field.
juce::StringArray splitDelimitedLine (const juce::String& text, juce::juce_wchar delimiter)
{
    juce::StringArray fields;
    juce::String field;
    bool insideQuotes = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
        {
            insideQuotes = ! insideQuotes;
            field += c;
        }
        else if (c == delimiter && ! insideQuotes)
        {
            fields.add (field);
            field.clear();
        }
        else
        {
            field += c;
        }
    }

    if (field.isNotEmpty())
        fields.add (field);

    return fields;
}
