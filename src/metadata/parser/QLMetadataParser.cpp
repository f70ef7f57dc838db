/*
 * Decodes the "ANNO", "bext" and "LISTINFO" bodies of a chunk store into text keys of a record.
 * The readers share helpers that stop at a zero byte or at the field's width, so unterminated
 * fields are handled too. "ANNO" and "bext" both write "Description", so whichever runs later with
 * a non-empty text decides it. The lock at the end is independent of these readers, which do not
 * take it.
 */
#include "metadata/parser/QLMetadataParser.h"
#include "foundation/text/QLUTF8Text.h"

#include "foundation/text/QLICUConverter.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/parser/StaticInititalizerMD.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

namespace
{
/** Bytes up to the first zero byte, at most maxBytes. */
size_t descriptiveTextLength (const char* bytes, size_t maxBytes)
{
    size_t n = 0;
    while (n < maxBytes && bytes[n] != 0)
        ++n;
    return n;
}

juce::String descriptiveUtf8 (const char* bytes, size_t maxBytes)
{
    return QLUTF8Text::toString (bytes, (int) descriptiveTextLength (bytes, maxBytes));
}

juce::String descriptiveLatin1 (const char* bytes, size_t maxBytes)
{
    const auto n = descriptiveTextLength (bytes, maxBytes);
    if (n == 0)
        return {};
    return QLICUConverter::decode (bytes, "ISO-8859-1", (int) n);
}

bool descriptiveHasRecord (const QLMetadataParser::Record& record)
{
    jassert (record != nullptr);
    return record != nullptr;
}
}

void QLMetadataParser::readAnnotation (const KeyedMemoryBlock& chunks, Record record)
{
    const auto body = chunks.get ("ANNO");
    if (body == nullptr || body->isEmpty() || ! descriptiveHasRecord (record))
        return;

    const auto text = descriptiveUtf8 (static_cast<const char*> (body->getData()), body->getSize());
    if (text.isNotEmpty())
        record->setString (text, "Description");
}

void QLMetadataParser::readBext (const KeyedMemoryBlock& chunks, Record record)
{
    const auto body = chunks.get ("bext");
    if (body == nullptr || ! descriptiveHasRecord (record))
        return;

    // Short bodies read as zero bytes beyond their end.
    juce::MemoryBlock padded (juce::jmax ((size_t) 603, body->getSize() + 1), true);
    padded.copyFrom (body->getData(), 0, body->getSize());
    const auto* bytes = static_cast<const char*> (padded.getData());

    // An empty description leaves an earlier "Description" alone, while the fields below are
    // written even when empty. Bytes that are not valid UTF-8 are taken as Latin-1.
    if (bytes[0] != 0)
    {
        const auto n = descriptiveTextLength (bytes, 256);
        if (QLUTF8Text::isValid (bytes, (int) n))
            record->setString (QLUTF8Text::toString (bytes, (int) n), "Description");
        else
            record->setString (descriptiveLatin1 (bytes, n), "Description");
    }

    record->setString (descriptiveUtf8 (bytes + 256, 32), "BWOriginator");
    record->setString (descriptiveUtf8 (bytes + 288, 32), "BWOriginatorRef");
    record->setString (descriptiveUtf8 (bytes + 320, 10), "BWDate");
    record->setString (descriptiveUtf8 (bytes + 330, 8), "BWTime");

    // The time stamp is stored as two little-endian 32-bit halves, low half first: low 5 and high
    // 1 give 4294967296 + 5 = 4294967301.
    const auto low = (juce::uint64) juce::ByteOrder::littleEndianInt (bytes + 338);
    const auto high = (juce::uint64) juce::ByteOrder::littleEndianInt (bytes + 342);
    record->setString (juce::String ((juce::int64) ((high << 32) + low)), "BWTimeStamp");

    record->setString (juce::String::toHexString (bytes + 348, 32, 0).toLowerCase(), "SMPTEID");

    const auto history = body->getSize() > 602 ? descriptiveUtf8 (bytes + 602, body->getSize() - 602) : juce::String();
    record->setString (history, "BWCodingHistory");
    record->setString (history, "Notes");
}

void QLMetadataParser::readListInfo (const KeyedMemoryBlock& chunks, Record record)
{
    const auto body = chunks.get ("LISTINFO");
    if (body == nullptr || body->isEmpty() || ! descriptiveHasRecord (record))
        return;

    const auto* bytes = static_cast<const char*> (body->getData());
    const size_t size = body->getSize();

    if (size >= 4 && std::memcmp (bytes, "INFO", 4) == 0)
    {
        // Every sub-chunk header and body must lie inside the list: a size that passes its end
        // ends the list, keeping the values read so far.
        size_t pos = 4;
        while (pos + 8 <= size)
        {
            const auto* id = bytes + pos;
            if (juce::ByteOrder::bigEndianInt (id) == 0 || ! QLUTF8Text::isValid (id, 4))
                break;

            const size_t valueSize = juce::ByteOrder::littleEndianInt (bytes + pos + 4);
            // The subtraction cannot wrap, because the loop condition has already ensured pos + 8
            // <= size.
            if (valueSize == 0 || valueSize > size - pos - 8)
                break;

            const auto text = descriptiveLatin1 (bytes + pos + 8, valueSize);
            if (text.isNotEmpty())
                record->setString (text, QLUTF8Text::toString (id, 4));

            // Sub-chunks start at even offsets: a 5-byte value at pos 4 ends at 17, so the next
            // header is read at 18.
            pos += 8 + valueSize;
            if ((pos & 1) != 0)
                ++pos;
        }
    }

    // Copies values from their four-character keys to the table's field names, but only where the
    // record has no such field yet. It must follow the loop that stores those keys, and it also
    // runs when the body does not start with "INFO".
    for (auto& entry : StaticInititalizerMD::getInstance()->getListInfoTable())
        if (! record->hasKey (entry.second))
            record->setString (record->getString (juce::String (entry.first)), entry.second);
}

juce::CriticalSection& QLMetadataParser::sharedTableLock()
{
    static juce::CriticalSection lock;
    return lock;
}
