/*
 * Writes a record into the program's own chunks and merges those chunks back into a record. On the
 * way out the record becomes XML text, which is encrypted into "QLED" and deflated, then
 * encrypted, into "QLGZ". On the way in one chunk is chosen, in the order QLGZ, QLED, QLXL, and
 * its text goes through mergeOwnXml, which parses and filters it before the caller's record is
 * changed. The binary "QUIL" fields are the fallback when those three are absent, and they go into
 * the record directly.
 */
#include "metadata/parser/QLMetadataParser.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/formats/QLBoundedTexts.h"
#include "foundation/text/QLUTF8Text.h"

#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/text/QLICUConverter.h"
#include "foundation/util/QLHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFXmlForms.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <zlib.h>

#include <map>

namespace
{
// Puts 0xA9 in the top byte and the three letters below it, the value a big-endian read of the
// same four bytes gives: "des" becomes 0xA9646573. The casts through uint8 keep a char above 127
// from sign-extending over the higher bytes.
constexpr juce::uint32 ownChunkCode (char a, char b, char c)
{
    return (0xA9u << 24) | ((juce::uint32) (juce::uint8) a << 16) | ((juce::uint32) (juce::uint8) b << 8) | (juce::uint8) c;
}

/** The QUIL field codes; built on first use under the parser's shared lock. */
const std::map<juce::uint32, juce::String>& quilFieldTable()
{
    static const std::map<juce::uint32, juce::String> table = []
    {
        // Case counts, because the letters enter the code as plain bytes: "CAT" is ShortID, while
        // "cat" would not be found.
        const struct { const char* letters; const char* field; } codes[] = {
            { "des", "Description" }, { "uid", "UniqueID" },  { "CON", "Conductor" },
            { "src", "Source" },      { "LID", "LongID" },    { "kwd", "Keywords" },
            { "REC", "RecType" },     { "fmt", "RecMedium" }, { "cdt", "CDTitle" },
            { "prf", "Location" },    { "mod", "Microphone" },{ "cdd", "CDDescription" },
            { "CAT", "ShortID" },     { "RAT", "Rating" },    { "pub", "Publisher" },
            { "gen", "Category" },    { "com", "Composer" },  { "fin", "FeaturedInstrument" },
            { "alb", "Library" },     { "ARR", "Arranger" },  { "per", "Performer" },
            { "aut", "Manufacturer" },{ "BPM", "BPM" },       { "trt", "TrackTitle" },
            { "PRD", "Show" },        { "inf", "Notes" },     { "bex", "BWDescription" }
        };
        std::map<juce::uint32, juce::String> built;
        for (auto& c : codes)
            built[ownChunkCode (c.letters[0], c.letters[1], c.letters[2])] = c.field;
        return built;
    }();
    return table;
}

/** A name the XML reader takes for an element: letters, digits and "_-:." only. */
bool ownChunkElementName (const juce::String& key)
{
    if (key.isEmpty())
        return false;
    for (auto p = key.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (! (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.'))
            return false;
    }
    return true;
}

/** zlib at level 5, as the compressed own chunk has always been written. */
juce::MemoryBlock ownChunkDeflate (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto length = (uLong) text.getNumBytesAsUTF8();
    // compressBound gives the worst-case size, so the block is large enough for any input of this
    // length. compress2 then overwrites bound with the length really used, to which the block is
    // trimmed below.
    auto bound = compressBound (length);
    juce::MemoryBlock out ((size_t) bound);
    if (compress2 (static_cast<Bytef*> (out.getData()), &bound, reinterpret_cast<const Bytef*> (bytes), length, 5) != Z_OK)
        return {};
    out.setSize ((size_t) bound);
    return out;
}
}

juce::String QLMetadataParser::ownChunkText (const QLCFDictionary& record)
{
    // Each field is an element named by its key, and a file's own tags can bring keys no element
    // can carry (a comment named with a byte outside ASCII): one such element would leave the
    // whole chunk unreadable, so the chunk goes without it (the tag it came from still holds it).
    QLCFDictionary kept (record);
    for (const auto& key : record.getAllKeys())
        if (! ownChunkElementName (key))
            kept.removeValue (key);
    return kept.toXmlString ("MAGIC", false);
}

namespace
{
void setQledChunk (const juce::String& text, KeyedMemoryBlock& chunks)
{
    // The text is encrypted without compression, so the reader hands the decrypted text straight
    // to mergeOwnXml.
    chunks.set ("QLED", JUCEBlowFish::encryptWithBuiltInKey (text));
}

void setQlgzChunk (const juce::String& text, KeyedMemoryBlock& chunks)
{
    // Compression has to come first, as encrypted bytes hardly shrink; the reader undoes the steps
    // in reverse order. An empty block means zlib failed, and chunks is then left as it was.
    const auto compressed = ownChunkDeflate (text);
    if (compressed.isEmpty())
        return;
    chunks.set ("QLGZ", JUCEBlowFish::encryptBytesWithBuiltInKey (compressed));
}
}

// Sets QLED alone. Reading prefers QLGZ, so if chunks already holds a QLGZ, that one is still the
// one read back.
void QLMetadataParser::writeQledChunk (Record record, KeyedMemoryBlock& chunks)
{
    if (record == nullptr)
        return;
    setQledChunk (ownChunkText (*record), chunks);
}

void QLMetadataParser::writeQlgzChunk (Record record, KeyedMemoryBlock& chunks)
{
    if (record == nullptr)
        return;
    setQlgzChunk (ownChunkText (*record), chunks);
}

void QLMetadataParser::writeOwnChunks (Record record, KeyedMemoryBlock& chunks)
{
    if (record == nullptr)
        return;
    // Both chunks carry the same text: the record is written out as XML once, not once each.
    const auto text = ownChunkText (*record);
    setQledChunk (text, chunks);
    setQlgzChunk (text, chunks);
}

void QLMetadataParser::readOwnChunks (const KeyedMemoryBlock& chunks, Record record)
{
    if (record == nullptr)
        return;

    // The first own chunk present is the one read, even when it fails to open.
    if (auto qlgz = chunks.get ("QLGZ"))
    {
        // Decryption or inflation that yields nothing skips the merge and leaves the record
        // unchanged.
        if (auto compressed = JUCEBlowFish::decryptBytesWithBuiltInKey (*qlgz))
            if (auto plain = zlibDecompressBytes (compressed->getData(), compressed->getSize()))
                mergeOwnXml (QLUTF8Text::toString (static_cast<const char*> (plain->getData()), (int) plain->getSize()), record);
        return;
    }

    if (auto qled = chunks.get ("QLED"))
    {
        mergeOwnXml (JUCEBlowFish::decryptWithBuiltInKey (*qled), record);
        return;
    }

    if (auto qlxl = chunks.get ("QLXL"))
    {
        // A body of 10 bytes or fewer is not decoded, yet it counts as present, so QUIL is not
        // tried after it.
        if (qlxl->getSize() > 10)
            mergeOwnXml (JUCEBlowFish::textFromUtf16Form (qlxl->getData(), qlxl->getSize()), record);
        return;
    }

    readQuilChunk (chunks, record);
}

// Walks records laid end to end: four bytes that must not all be zero, a four-byte field code, a
// two-byte big-endian text length, two bytes that are skipped, then the text without padding. A
// record at 0 with 5 bytes of text has its text at 12, and the next record starts at 17.
void QLMetadataParser::readQuilChunk (const KeyedMemoryBlock& chunks, Record record)
{
    const auto body = chunks.get ("QUIL");
    if (body == nullptr || body->getSize() <= 12 || record == nullptr)
        return;

    const juce::ScopedLock sl (sharedTableLock());
    const auto& table = quilFieldTable();
    const auto* bytes = static_cast<const char*> (body->getData());
    const size_t size = body->getSize();
    size_t pos = 0;

    // A whole 12-byte header must fit. This also keeps textStart within size, so the unsigned
    // subtraction below cannot wrap.
    while (pos + 12 <= size)
    {
        if (juce::ByteOrder::bigEndianInt (bytes + pos) == 0)
            break;

        const auto code = juce::ByteOrder::bigEndianInt (bytes + pos + 4);
        const size_t textLength = juce::ByteOrder::bigEndianShort (bytes + pos + 8);
        const size_t textStart = pos + 12;

        // A longer text is not stored, but its length still moves pos on, so the records after it
        // are read normally.
        if (textLength <= 2048)
        {
            // A record cut off by the end of the body gives the bytes present.
            const auto present = juce::jmin (textLength, size - textStart);
            const auto found = table.find (code);
            if (found != table.end())
                record->setString (present > 0 ? QLICUConverter::decode (bytes + textStart, "macintosh", (int) present)
                                                : juce::String(),
                                   found->second);
        }

        // Advances by the declared length, not by the bytes present. With 100 declared and 40
        // left, 40 are decoded and pos then lies past size, which ends the loop.
        pos = textStart + textLength;
    }
}

// Parses stored XML and adds its entries to the record. Empty text or a parse error leaves the
// record as it was.
void QLMetadataParser::mergeOwnXml (const juce::String& text, Record record)
{
    if (text.isEmpty() || record == nullptr)
        return;

    juce::String error;
    auto root = parseJuceXml (text, error);
    if (root == nullptr)
    {
        juce::Logger::writeToLog ("xml parse error:" + error);
        return;
    }

    QLCFDictionary stored (dictionaryFromXml (root.get()));

    // A Picture that did not arrive as data is taken as base64 text. If decoding gives no bytes,
    // the entry stays as it is.
    if (stored.hasKey ("Picture") && stored.getValueType ("Picture") != QLCFDictionary::typeData)
    {
        auto decoded = base64Decode (stored.getString ("Picture"));
        if (decoded != nullptr && decoded->getSize() > 0)
            stored.setData (*decoded, "Picture");
    }

    // Taken out before the merge, so stored values of these four keys never reach the record.
    for (auto* key : { "BWTimeStamp", "Channels", "_CueMarkerList", "_ListMarkerList" })
        stored.removeValue (key);

    boundRecordTexts (stored);
    record->addEntriesFrom (stored);
}
