/*
 * Fills records from three chunks: the fixed-offset binary header of "zfil", the XML of "iXML" and
 * the rootless XML of "nmix". The iXML chunk has two readers: readIXml merges what QLIXML makes of
 * it, and readIXmlUser parses it again for the children of its USER element. USER and nmix tags
 * are translated through the StaticInititalizerMD tables, with a name made from the tag itself
 * when a table has none. A chunk that is absent, too short or unparseable leaves the record as it
 * was.
 */
#include "metadata/parser/QLMetadataParser.h"
#include "foundation/formats/QLJuceXml.h"
#include "platform/xml/QLXmlSource.h"
#include "foundation/text/QLUTF8Text.h"

#include "foundation/formats/QLIXML.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/parser/StaticInititalizerMD.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

namespace
{
// Both the smallest zfil body accepted and the end that header texts may not pass.
constexpr size_t zfilHeaderSize = 520;

/** UTF-8 text from offset up to the first zero byte, never past the header. */
juce::String zfilText (const char* header, size_t offset, size_t maxBytes)
{
    if (offset >= zfilHeaderSize)
        return {};
    // The smaller of the caller's limit and what is left of the header: offset 104 with a limit of
    // 520 allows 416 bytes.
    const auto limit = juce::jmin (maxBytes, zfilHeaderSize - offset);
    size_t n = 0;
    while (n < limit && header[offset + n] != 0)
        ++n;
    return QLUTF8Text::toString (header + offset, (int) n);
}

/** A track name field, empty when it would reach past the header. */
juce::String zfilTrackName (const char* header, size_t offset, size_t width)
{
    if (offset + width > zfilHeaderSize)
        return {};
    return zfilText (header, offset, width);
}

// Takes a chunk's text up to its first zero byte, or to the end of the body when there is none, so
// a terminator is not required and zero padding is dropped.
juce::String productionBodyText (const KeyedMemoryBlock& chunks, const char* key)
{
    const auto body = chunks.get (key);
    if (body == nullptr || body->isEmpty())
        return {};
    const auto* bytes = static_cast<const char*> (body->getData());
    size_t n = 0;
    while (n < body->getSize() && bytes[n] != 0)
        ++n;
    return QLUTF8Text::toString (bytes, (int) n);
}

/** "SUBCATEGORYFULL" -> "SubCategoryFull": the tag's own form with "category" and "full" capitalised. */
juce::String ixmlUserFieldName (const juce::String& tag)
{
    // The table's keys are upper-case, hence the conversion: "fxname" finds "FXName". A tag that
    // is not there gets one capital, as in "MYNOTES" to "Mynotes".
    auto field = StaticInititalizerMD::lookUp (StaticInititalizerMD::getInstance()->getIXmlUserTable(), tag.toUpperCase());
    if (field.isEmpty())
        field = tag.substring (0, 1).toUpperCase() + tag.substring (1).toLowerCase();

    // The match is case-sensitive, so table names such as "ShowCategory" pass through unchanged.
    if (field.contains ("category"))
        field = field.replace ("category", "Category").replace ("full", "Full");
    return field;
}
}

void QLMetadataParser::readZfil (const KeyedMemoryBlock& chunks, Record record)
{
    const auto body = chunks.get ("zfil");
    if (body == nullptr || body->getSize() < zfilHeaderSize || record == nullptr)
        return;

    const auto* header = static_cast<const char*> (body->getData());
    if ((juce::uint8) header[0] != 0xBC || (juce::uint8) header[1] != 0xDE)
        return;

    // The count is read as a signed byte: at most 127 tracks, and a value of 0x80 or above turns
    // negative and gives none.
    const int count = (juce::int8) header[7];
    const auto nameFormat = juce::ByteOrder::bigEndianInt (header + 32);
    juce::StringArray tracks;

    for (int i = 0; i < count; ++i)
    {
        juce::String name;
        // The first ten tracks may have 32-byte slots. An empty name there falls back to the
        // 20-byte slots, which fit the header up to track 17 (160 + 20 * 17 + 20 = 520); from
        // track 18 on, just the number is listed, as " (18)".
        if (nameFormat < 1024 && i < 10)
            name = zfilTrackName (header, 160 + 32 * (size_t) i, 32);
        if (name.isEmpty())
            name = zfilTrackName (header, 160 + 20 * (size_t) i, 20);
        tracks.add (name + " (" + juce::String (i) + ")");
    }

    if (! tracks.isEmpty())
        record->setString (tracks.joinIntoString (","), "ixmlTrackLayout");

    // These three are set even when empty, whereas the track layout is left alone when there are
    // no tracks.
    record->setString (zfilText (header, 104, zfilHeaderSize), "Scene");
    record->setString (zfilText (header, 120, zfilHeaderSize), "Take");
    record->setString (zfilText (header, 128, zfilHeaderSize), "Notes");
}

void QLMetadataParser::readIXml (const KeyedMemoryBlock& chunks, Record record)
{
    const auto body = chunks.get ("iXML");
    if (body == nullptr || body->isEmpty() || record == nullptr)
        return;

    const QLXmlSource part (QLXmlSource::within ("iXML"));
    QLIXML ixml;
    if (! ixml.parse (static_cast<const char*> (body->getData()), (int) body->getSize()))
        return;

    if (auto fields = ixml.toDictionary())
        record->addEntriesFrom (*fields);
}

void QLMetadataParser::readIXmlUser (const KeyedMemoryBlock& chunks, Record userRecord)
{
    jassert (userRecord != nullptr);
    if (userRecord == nullptr)
        return;

    const auto text = productionBodyText (chunks, "iXML");
    if (text.length() <= 10)
        return;

    const QLXmlSource part (QLXmlSource::within ("iXML"));
    auto root = parseJuceXml (text);
    if (root == nullptr)
        return;

    auto* user = root->getChildByName ("USER");
    if (user == nullptr)
        return;

    for (auto* field : user->getChildIterator())
    {
        const auto tag = field->getTagName();
        // Text between the elements also appears as child nodes, which carry no field.
        if (field->isTextElement() || tag.isEmpty())
            continue;
        const auto name = ixmlUserFieldName (tag);
        // An empty element still sets its field to an empty string, unlike in readNmix, which
        // skips it.
        userRecord->setString (QLXmlSource::bounded (field->getAllSubText(), name), name);
    }
}

void QLMetadataParser::readNmix (const KeyedMemoryBlock& chunks, Record record)
{
    const auto text = productionBodyText (chunks, "nmix");
    if (text.isEmpty() || record == nullptr)
        return;

    const QLXmlSource part (QLXmlSource::within ("nmix"));
    // The body is a run of sibling elements, and the parser needs a single root, so one is wrapped
    // around them.
    auto root = parseJuceXml ("<nmix>" + text + "</nmix>");
    if (root == nullptr)
        return;

    const auto& table = StaticInititalizerMD::getInstance()->getNmixTable();
    for (auto* element : root->getChildIterator())
    {
        if (element->isTextElement())
            continue;
        const auto value = element->getAllSubText();
        if (value.isEmpty())
            continue;
        // The tag is looked up in its exact case: "ID3Album" becomes "CDTitle", and an unknown tag
        // keeps its own name as the field.
        const auto found = StaticInititalizerMD::lookUp (table, element->getTagName());
        const auto field = found.isNotEmpty() ? found : element->getTagName();
        record->setString (QLXmlSource::bounded (value, field), field);
    }
}
