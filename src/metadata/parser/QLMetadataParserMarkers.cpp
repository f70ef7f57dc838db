/*
 * Converts markers between WAV chunks and the record's "_MarkerList" XML. Reading takes two
 * stages: the cue and adtl readers each leave an intermediate XML text in the record, and
 * buildMarkerList then joins them by cue identifier, so it must run after both and after
 * "TotalFrames" is set. Chunks hold positions in sample frames, while the marker list holds them
 * as fractions of the file's length. Writing sorts the marks, turns the fractions back into frames
 * and numbers the cues afresh from 1.
 */
#include "metadata/parser/QLMetadataParser.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/text/QLUTF8Text.h"
#include "platform/text/QLJSONReader.h"

#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <algorithm>
#include <map>

namespace
{
// Takes at most four characters; a zero byte ends the text earlier.
juce::String markerFourCC (const char* bytes)
{
    return juce::String (juce::CharPointer_ASCII (bytes), 4);
}

// Stops at the first zero byte or at maxBytes, so a text without a terminator cannot run into the
// next sub-chunk.
juce::String markerText (const char* bytes, size_t maxBytes)
{
    size_t n = 0;
    while (n < maxBytes && bytes[n] != 0)
        ++n;
    return QLUTF8Text::toString (bytes, (int) n);
}

// Empty text and text that does not parse both give an invalid tree. Callers either test isValid
// or loop over it, which then does nothing.
juce::ValueTree markerTreeFromText (const juce::String& text)
{
    if (text.isEmpty())
        return {};
    if (auto xml = parseJuceXml (text))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

void writeMarkerTextSubChunk (juce::MemoryOutputStream& out, const char* id, int cueId, const juce::String& text)
{
    const auto bytes = (int) text.getNumBytesAsUTF8();
    // Text plus terminator, rounded up to an even count: 5 bytes give 6, and 6 bytes give 8. The
    // size written below also counts the four bytes of the cue id, so "Intro" is announced as 10.
    const auto padded = (bytes + 1 + 1) & ~1;
    out.write (id, 4);
    out.writeInt (4 + padded);
    out.writeInt (cueId);
    out.write (text.toRawUTF8(), (size_t) bytes);
    out.writeByte (0);
    // The parity of the whole stream can stand for that of this text only because everything
    // written before it has an even length. The pad byte is already counted in the size above.
    if ((out.getDataSize() & 1) != 0)
        out.writeByte (0);
}
}

void QLMetadataParser::readCueChunk (const KeyedMemoryBlock& chunks, Record record)
{
    const auto body = chunks.get ("cue ");
    if (body == nullptr || record == nullptr)
        return;

    const auto* bytes = static_cast<const char*> (body->getData());
    const size_t size = body->getSize();
    // The count comes from the file and is only an upper limit; the loop also stops when no full
    // 24-byte record is left. A 52-byte body that claims 10 cues yields (52 - 4) / 24 = 2.
    const juce::uint32 count = size >= 4 ? juce::ByteOrder::littleEndianInt (bytes) : 0;

    juce::ValueTree list ("cuelist");
    size_t pos = 4;
    for (juce::uint32 k = 0; k < count && pos + 24 <= size; ++k, pos += 24)
    {
        juce::ValueTree cue ("cue");
        cue.setProperty ("identifier", (int) juce::ByteOrder::littleEndianInt (bytes + pos), nullptr);
        cue.setProperty ("order", (int) juce::ByteOrder::littleEndianInt (bytes + pos + 4), nullptr);
        cue.setProperty ("chunkID", markerFourCC (bytes + pos + 8), nullptr);
        // The four bytes at offset 12 of the record are passed over; the position used later is
        // the sample offset at 20.
        cue.setProperty ("blockStart", (int) juce::ByteOrder::littleEndianInt (bytes + pos + 16), nullptr);
        cue.setProperty ("offset", (int) juce::ByteOrder::littleEndianInt (bytes + pos + 20), nullptr);
        list.appendChild (cue, nullptr);
    }

    record->setString (list.toXmlString(), "_CueMarkerList");
}

void QLMetadataParser::readAdtlList (const KeyedMemoryBlock& chunks, Record record)
{
    const auto body = chunks.get ("LISTadtl");
    if (body == nullptr || body->getSize() < 4 || record == nullptr)
        return;

    const auto* bytes = static_cast<const char*> (body->getData());
    const size_t size = body->getSize();
    if (std::memcmp (bytes, "adtl", 4) != 0)
        return;

    // Keyed by cue id, so a label, a note and a region of the same cue meet in one marker whatever
    // their order in the list. The map also puts the finished markers in ascending id order.
    std::map<int, juce::ValueTree> markers;
    auto markerFor = [&markers] (int id) -> juce::ValueTree&
    {
        auto& marker = markers[id];
        if (! marker.isValid())
        {
            marker = juce::ValueTree ("marker");
            marker.setProperty ("id", id, nullptr);
        }
        return marker;
    };

    // Every sub-chunk header and body must lie inside the list; one that would pass its end ends
    // the list with what was read so far.
    size_t pos = 4;
    while (pos + 8 <= size)
    {
        const auto* id = bytes + pos;
        const size_t subSize = juce::ByteOrder::littleEndianInt (bytes + pos + 4);
        // The size check cannot wrap, since the loop condition guarantees pos + 8 <= size. A zero
        // id or zero size ends the list as well.
        if (juce::ByteOrder::bigEndianInt (id) == 0 || subSize == 0 || subSize > size - pos - 8)
            break;

        const auto* sub = bytes + pos + 8;
        const auto kind = markerFourCC (id);

        if (kind == "labl" || kind == "note")
        {
            if (subSize < 4)
                break;
            const auto cueId = (int) juce::ByteOrder::littleEndianInt (sub);
            const auto text = markerText (sub + 4, subSize - 4);
            markerFor (cueId).setProperty (kind == "labl" ? "labl" : "note", text, nullptr);

            // The first label or note supplies "FXName" when the record has none; from then on the
            // key exists and later texts are not used for it. If cue 3 comes first with "Boom",
            // both "FXName" and "CueLabel3" become "Boom".
            if (! record->hasKey ("FXName"))
            {
                record->setString (text, "FXName");
                record->setString (text, "CueLabel" + juce::String (cueId));
            }
        }
        else if (kind == "ltxt")
        {
            // The fixed part of "ltxt" is 20 bytes: cue id, length, purpose and eight more bytes
            // that are not read here.
            if (subSize < 20)
                break;
            const auto cueId = (int) juce::ByteOrder::littleEndianInt (sub);
            const auto length = (int) juce::ByteOrder::littleEndianInt (sub + 4);
            // Only the purpose "rgn " makes the length a region; other purposes create no marker.
            if (std::memcmp (sub + 8, "rgn ", 4) == 0)
                markerFor (cueId).setProperty ("region", length, nullptr);
        }
        else if (kind != "rgn ")
        {
            jassertfalse;   // a sub-chunk this reader does not know; skipped
        }

        // The size field leaves out the pad byte of an odd body, so a body of 13 bytes advances
        // pos by 8 + 13 + 1 = 22.
        pos += 8 + subSize + (subSize & 1);
    }

    if (markers.empty())
        return;

    juce::ValueTree names ("markerNames");
    for (auto& entry : markers)
        names.appendChild (entry.second, nullptr);
    record->setString (names.toXmlString(), "_ListMarkerList");
}

namespace
{
/** The names buildMarkerList reads and writes, made once: an Identifier made from text takes the
    lock of JUCE's one pool of names, which every thread reading files at once queues for. */
struct MarkerNames
{
    const juce::Identifier markerlist { "markerlist" }, mark { "mark" }, id { "id" }, comment { "comment" },
        inpoint { "inpoint" }, outpoint { "outpoint" }, identifier { "identifier" }, offset { "offset" },
        labl { "labl" }, note { "note" }, region { "region" }, time { "time" }, name { "name" };
};

const MarkerNames& markerNames()
{
    // Built on the first call; C++ makes this initialisation happen once even when several threads
    // arrive together.
    static const MarkerNames names;
    return names;
}

/** A "mark" element of the marker list, its attributes in the order given: what
    ValueTree::toXmlString writes for a tree of the same properties (each value's var text),
    without its making their names afresh. */
juce::XmlElement* addMark (juce::XmlElement& list, std::initializer_list<std::pair<const juce::Identifier*, juce::var>> attributes)
{
    auto* mark = new juce::XmlElement (markerNames().mark);
    for (auto& [attribute, value] : attributes)
        mark->setAttribute (*attribute, value.toString());
    // The list owns the mark from here on, so the returned pointer is valid only as long as the
    // list is.
    list.addChildElement (mark);
    return mark;
}
}

void QLMetadataParser::buildMarkerList (Record record)
{
    if (record == nullptr)
        return;

    // The frame count is the divisor for every cue position. Without a positive count nothing is
    // built, not even from chapters, and an existing "_MarkerList" is kept.
    const double totalFrames = (double) record->getInt64 ("TotalFrames");
    if (totalFrames <= 0)
        return;

    const auto& n = markerNames();
    juce::ValueTree names;
    const auto listText = record->getString ("_ListMarkerList");
    if (listText.isNotEmpty())
    {
        // Markers found in the file take precedence over a stored list. The old list goes as soon
        // as the intermediate text is non-empty, even if that text then fails to parse or no cues
        // go with it.
        record->removeValue ("_MarkerList");
        names = markerTreeFromText (listText);
    }

    const auto cues = markerTreeFromText (record->getString ("_CueMarkerList"));
    if (cues.isValid())
    {
        record->removeValue ("_MarkerList");
        juce::XmlElement marks (n.markerlist);

        for (const auto& cue : cues)
        {
            const int identifier = cue.getProperty (n.identifier);
            const double offset = (double) (int) cue.getProperty (n.offset);
            // A cue without a "labl" text is named by its identifier number.
            auto label = juce::String (identifier);
            juce::String comment;
            double outpoint = 0;

            // Goes through all names without stopping at a match, so if an id occurred twice the
            // later values would win. With no valid names tree the loop does not run and the cue
            // keeps its defaults.
            for (const auto& marker : names)
            {
                if ((int) marker.getProperty (n.id) != identifier)
                    continue;
                if (marker.hasProperty (n.labl))
                    label = marker.getProperty (n.labl).toString();
                if (marker.hasProperty (n.note))
                    comment = marker.getProperty (n.note).toString();
                const int region = marker.getProperty (n.region, 0);
                // A region is a length, so the cue's offset is added before dividing: with 48000
                // frames, offset 12000 and region 6000, the inpoint is 0.25 and the outpoint 18000
                // / 48000 = 0.375.
                if (region > 0)
                    outpoint = ((double) region + offset) / totalFrames;
            }

            auto* mark = addMark (marks, { { &n.id, label } });
            if (comment.isNotEmpty())
                mark->setAttribute (n.comment, comment);
            mark->setAttribute (n.inpoint, juce::var (offset / totalFrames).toString());
            if (outpoint > 0)
                mark->setAttribute (n.outpoint, juce::var (outpoint).toString());
        }

        if (marks.getNumChildElements() > 0)
            record->setString (marks.toString(), "_MarkerList");
    }

    // Chapters are only a fallback: they are used when neither the cues nor an earlier read left a
    // "_MarkerList".
    if (record->hasKey ("_MarkerList") || ! record->hasKey ("VORB_CHAPTERS"))
        return;

    const auto chapters = QLJSONReader::read (record->getString ("VORB_CHAPTERS"), QLJSONReader::Escapes::frameworkWriter);
    const double duration = record->getDouble ("_Time");
    juce::XmlElement marks (n.markerlist);

    if (auto* list = chapters.getArray())
    {
        for (const auto& chapter : *list)
        {
            const auto time = chapter.getProperty (n.time, {}).toString();
            // Accepts only the twelve-character form "HH:MM:SS.mmm", which the fixed substring
            // positions below depend on. The duration test also guards the division.
            if (! time.containsChar (':') || time.length() != 12 || duration <= 0)
                continue;

            // "00:01:30.500" gives 60 + 30 + 0.5 = 90.5 seconds; in a file of 181 seconds that is
            // an inpoint of 0.5.
            const float seconds = (float) time.substring (0, 2).getIntValue() * 3600.0f
                                + (float) time.substring (3, 5).getIntValue() * 60.0f
                                + (float) time.substring (6, 8).getIntValue()
                                + (float) time.substring (9).getIntValue() / 1000.0f;
            addMark (marks, { { &n.id, chapter.getProperty (n.name, {}).toString() }, { &n.inpoint, (double) seconds / duration } });
        }
    }

    if (marks.getNumChildElements() > 0)
        record->setString (marks.toString(), "_MarkerList");
}

void QLMetadataParser::writeMarkerChunks (KeyedMemoryBlock& chunks, Record record)
{
    if (record == nullptr)
        return;

    const auto totalFrames = record->getInt64 ("TotalFrames");
    jassert (totalFrames >= 1);

    // A missing or unparsable list leaves the store's marker chunks as they are. Only a valid list
    // without marks, tested further down, deletes them.
    if (! record->hasKey ("_MarkerList"))
        return;

    const auto list = markerTreeFromText (record->getString ("_MarkerList"));
    if (! list.isValid())
        return;

    if (list.getNumChildren() == 0)
    {
        chunks.remove ("cue ");
        chunks.remove ("LISTadtl");
        return;
    }

    std::vector<juce::ValueTree> marks;
    for (const auto& mark : list)
        marks.push_back (mark);
    // A stable sort keeps marks with equal inpoints in their listed order. The sorted position
    // plus one becomes the cue id in every sub-chunk below, so the order must not change after
    // this.
    std::stable_sort (marks.begin(), marks.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
                      { return (double) a.getProperty ("inpoint") < (double) b.getProperty ("inpoint"); });

    std::vector<juce::int64> offsets;
    // Back from fraction to frames, cut to a whole number: 0.25 of 48000 is 12000. The outpoint
    // below uses the same arithmetic, so equal fractions land on the same frame.
    for (const auto& mark : marks)
        offsets.push_back ((juce::int64) ((float) (double) mark.getProperty ("inpoint") * (float) totalFrames));

    juce::MemoryOutputStream cue;
    // Same layout as readCueChunk expects: a count, then 24 bytes per cue. Two marks make 4 + 2 *
    // 24 = 52 bytes.
    cue.writeInt ((int) marks.size());
    for (size_t k = 0; k < marks.size(); ++k)
    {
        cue.writeInt ((int) k + 1);
        cue.writeInt (0);
        cue.write ("data", 4);
        cue.writeInt (0);
        cue.writeInt (0);
        cue.writeInt ((int) offsets[k]);
    }

    juce::MemoryOutputStream adtl;
    adtl.write ("adtl", 4);
    for (size_t k = 0; k < marks.size(); ++k)
    {
        const auto label = marks[k].getProperty ("id").toString();
        if (label.isNotEmpty())
            writeMarkerTextSubChunk (adtl, "labl", (int) k + 1, label);
    }

    for (size_t k = 0; k < marks.size(); ++k)
    {
        // Length 0 stands for a plain marker. It stays 0 without an outpoint or when the end is
        // not after the start, and buildMarkerList makes an outpoint only from a length above 0.
        juce::int64 length = 0;
        if (marks[k].hasProperty ("outpoint"))
        {
            // The end is capped at the file's length. With 48000 frames, an inpoint of 0.25 and an
            // outpoint of 0.375, the length is 18000 - 12000 = 6000.
            const auto end = juce::jmin ((juce::int64) ((float) (double) marks[k].getProperty ("outpoint") * (float) totalFrames),
                                         totalFrames);
            if (end != 0 && end > offsets[k])
                length = end - offsets[k];
        }
        adtl.write ("ltxt", 4);
        // The size covers cue id, length and purpose, four bytes each, plus the four zero shorts
        // written by the loop below: 12 + 8 = 20.
        adtl.writeInt (20);
        adtl.writeInt ((int) k + 1);
        adtl.writeInt ((int) length);
        adtl.write ("rgn ", 4);
        for (int i = 0; i < 4; ++i)
            adtl.writeShort (0);
    }

    for (size_t k = 0; k < marks.size(); ++k)
    {
        const auto comment = marks[k].getProperty ("comment").toString();
        if (comment.isNotEmpty())
            writeMarkerTextSubChunk (adtl, "note", (int) k + 1, comment);
    }

    chunks.set ("cue ", cue.getMemoryBlock());
    if (adtl.getDataSize() > 4)
        chunks.set ("LISTadtl", adtl.getMemoryBlock());
}

void QLMetadataParser::writeCuePoints (const juce::Array<juce::int64>& sampleOffsets, KeyedMemoryBlock& chunks)
{
    // An empty array keeps the store's "cue " chunk, unlike an empty marker list in
    // writeMarkerChunks.
    if (sampleOffsets.isEmpty())
        return;

    juce::MemoryOutputStream cue;
    cue.writeInt (sampleOffsets.size());
    for (int k = 0; k < sampleOffsets.size(); ++k)
    {
        // Ids follow the order of the array, which is not sorted here. "LISTadtl" is not touched,
        // so labels already in the store stay tied to these numbers.
        cue.writeInt (k + 1);
        cue.writeInt (0);
        cue.write ("data", 4);
        cue.writeInt (0);
        cue.writeInt (0);
        cue.writeInt ((int) sampleOffsets[k]);
    }
    chunks.set ("cue ", cue.getMemoryBlock());
}
