/*
 * Presents an MP3 file with an oversized ID3v2 tag as a shorter stream, pieced together from
 * spans. build walks the tag's frames once, reading just their headers, and lists the file ranges
 * to keep; it then lays out a rewritten header, those ranges, zero padding and the rest of the
 * file one after another. readBlock and seek work on positions in that layout and translate them
 * to file offsets. The spans do not change after build, which open runs before it hands the stream
 * out.
 */
#include "metadata/id3/QLBoundedTagStream.h"

#include "metadata/id3/ID3Sizes.h"
#include "platform/text/QLUTF8Text.h"

#include <algorithm>
#include <cstring>

namespace
{
using id3sizes::bigEndian;
using id3sizes::synchsafe;

// Whole megabytes, rounded down: 67108864 gives "64 MB".
juce::String megabytes (juce::int64 bytes)
{
    return juce::String (bytes >> 20) + " MB";
}
}

//==============================================================================
std::unique_ptr<QLBoundedTagStream> QLBoundedTagStream::open (const juce::File& file)
{
    return open (std::make_shared<QLFileReadStream> (file));
}

std::unique_ptr<QLBoundedTagStream> QLBoundedTagStream::open (std::shared_ptr<QLFileReadStream> input)
{
    if (input == nullptr || ! input->openedOk() || ! input->setPosition (0))
        return {};

    // Taken in a statement of its own: within the call below, input could be moved from before
    // getFile ran, as the order of argument evaluation is not fixed.
    const auto file = input->getFile();
    std::unique_ptr<QLBoundedTagStream> stream (new QLBoundedTagStream (file, std::move (input)));
    if (! stream->build())
        return {};
    return stream;
}

QLBoundedTagStream::QLBoundedTagStream (const juce::File& f, std::shared_ptr<QLFileReadStream> in)
    : file (f), input (std::move (in)), path (f.getFullPathName().toStdString())
{
}

QLBoundedTagStream::~QLBoundedTagStream() = default;

bool QLBoundedTagStream::build()
{
    juce::uint8 header[10];
    if (input->read (header, 10) != 10 || std::memcmp (header, "ID3", 3) != 0)
        return false;

    const int version = header[3];
    const int flags = header[5];
    // Four bytes of seven bits: 20 00 00 00 (hex) is 32 << 21 = 67108864, exactly the bound, and
    // is left to TagLib; 20 00 00 01 is the first size handled here. A malformed size gives -1 and
    // is left to TagLib too.
    const auto declared = synchsafe (header + 6, 4);
    if (declared <= maxTagBytes)
        return false;   // within the bound (or no size at all): TagLib reads the file itself

    const auto fileLength = input->getTotalLength();
    const bool footer = version == 4 && (flags & 0x10) != 0;
    // The declared size counts neither the ten header bytes nor the footer. Both ends are cut to
    // the file's length, since a tag may claim more than the file holds.
    const auto tagEnd = juce::jmin (fileLength, 10 + declared + (footer ? 10 : 0));
    const auto framesEnd = juce::jmin (fileLength, 10 + declared);
    const auto fileName = file.getFullPathName();

    std::vector<std::pair<juce::int64, juce::int64>> kept;   // file offset, size
    juce::int64 keptBytes = 0;
    auto keep = [&] (juce::int64 offset, juce::int64 size)
    {
        // A range that begins where the last one ended extends it: (10, 500) and then (510, 300)
        // become (10, 800). Many small frames in a row thus need only one span.
        if (! kept.empty() && kept.back().first + kept.back().second == offset)
            kept.back().second += size;
        else
            kept.emplace_back (offset, size);
        keptBytes += size;
    };

    // Tag-wide unsynchronisation before v2.4 hides the frame sizes until the whole tag is read,
    // and a compressed v2.2 tag has no defined form: such a tag is not read at all.
    const bool walkable = version >= 2 && version <= 4 && ! ((flags & 0x80) != 0 && version < 4)
                          && ! (version == 2 && (flags & 0x40) != 0);
    if (! walkable)
    {
        notes.add ("ID3 tag left out, larger than " + megabytes (maxTagBytes) + " (" + juce::String (declared)
                   + " bytes) and not readable frame by frame: " + fileName);
    }
    else
    {
        juce::int64 pos = 10;
        bool whole = true;
        if (version > 2 && (flags & 0x40) != 0)
        {
            juce::uint8 size[4];
            if (! input->setPosition (pos) || input->read (size, 4) != 4)
                whole = false;
            // A v2.3 size leaves out its own four bytes, so a stored 6 means 10 in all; a v2.4
            // size includes them. The -1 of a failed read or a malformed size falls under the
            // check for less than 4, and the frame loop is then not entered.
            const auto extended = whole ? (version == 3 ? 4 + bigEndian (size, 4) : synchsafe (size, 4)) : -1;
            if (extended < 4 || extended > framesEnd - pos)
                whole = false;
            else
            {
                keep (pos, extended);
                pos += extended;
            }
        }

        // A v2.2 frame header is a three-letter identifier and a three-byte size; later versions
        // have four of each and two flag bytes.
        const int headerSize = version == 2 ? 6 : 10;
        while (whole && pos + headerSize <= framesEnd)
        {
            juce::uint8 frame[10];
            if (! input->setPosition (pos) || input->read (frame, headerSize) != headerSize || frame[0] == 0)
                break;   // the end, or the padding

            const auto frameSize = version == 2 ? bigEndian (frame + 3, 3)
                                 : version == 3 ? bigEndian (frame + 4, 4)
                                                : synchsafe (frame + 4, 4);
            // A frame that runs past the tag ends the frames TagLib reads too.
            if (frameSize < 0 || frameSize > framesEnd - pos - headerSize)
                break;

            const auto frameBytes = headerSize + frameSize;
            const auto id = QLUTF8Text::toString ((const char*) frame, version == 2 ? 3 : 4);
            const bool picture = id == "APIC" || id == "PIC";
            // keptBytes includes the frame headers and any extended header. A frame that does not
            // fit is skipped but the walk goes on, so with 60 MB kept a 10 MB frame is left out
            // and a 1 KB frame after it is still kept.
            if (frameSize > maxFrameBytes || keptBytes + frameBytes > maxTagBytes)
            {
                const auto why = frameSize > maxFrameBytes ? "larger than " + megabytes (maxFrameBytes)
                                                           : "past the first " + megabytes (maxTagBytes) + " of the tag";
                // The identifier comes straight from the file, so only capitals and digits of it
                // go into the note.
                notes.add (picture ? "Embedded picture left out, " + why + " (" + juce::String (frameSize) + " bytes): " + fileName
                                   : "ID3 frame left out, " + why + " (" + juce::String (frameSize) + " bytes): \""
                                         + id.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") + "\" in " + fileName);
            }
            else
                keep (pos, frameBytes);
            pos += frameBytes;
        }
    }

    // The tag as TagLib sees it: the header with the kept frames' size and no footer, the kept
    // frames and some padding (TagLib counts an extended header twice against the frames, and
    // a last frame that ends the tag would go), then everything after the tag as in the file.
    constexpr int padding = 1024;
    if (walkable)
    {
        Span head;
        head.own.setSize (10);
        auto* own = static_cast<juce::uint8*> (head.own.getData());
        std::memcpy (own, header, 10);
        // No footer follows the kept frames, so its flag has to go; the other flags stay as they
        // were.
        own[5] = (juce::uint8) (flags & ~0x10);
        const auto size = keptBytes + padding;
        // Synchsafe, highest seven bits first: 1000000 kept bytes plus 1024 make 1001024, written
        // as 0, 61, 12, 64.
        for (int i = 0; i < 4; ++i)
            own[6 + i] = (juce::uint8) ((size >> (7 * (3 - i))) & 0x7f);
        head.size = 10;
        spans.push_back (std::move (head));
    }

    for (const auto& [offset, size] : kept)
        spans.push_back ({ 0, size, offset, {} });
    if (walkable)
        spans.push_back ({ 0, padding, -1, juce::MemoryBlock ((size_t) padding, true) });
    // For a tag that is not walkable this is the only span, so the stream begins right behind the
    // tag.
    if (fileLength > tagEnd)
        spans.push_back ({ 0, fileLength - tagEnd, tagEnd, {} });

    total = 0;
    for (auto& span : spans)
    {
        // Each span starts where the one before ends, the ascending order that the search in
        // readBlock relies on. With 500 kept bytes in one range the starts are 0, 10, 510 and
        // 1534.
        span.start = total;
        total += span.size;
    }

    for (const auto& note : notes)
        juce::Logger::writeToLog (note);
    return true;
}

//==============================================================================
TagLib::FileName QLBoundedTagStream::name() const  { return path.c_str(); }

TagLib::ByteVector QLBoundedTagStream::readBlock (unsigned long length)
{
    const auto wanted = juce::jmin ((juce::int64) length, juce::jmax ((juce::int64) 0, total - position));
    TagLib::ByteVector bytes ((unsigned int) wanted, 0);
    juce::int64 done = 0;

    // Finds the first span that starts behind the position and steps back to the one holding it:
    // with starts 0, 10 and 510, position 10 finds 510 and goes back to 10.
    auto span = std::upper_bound (spans.begin(), spans.end(), position, [] (juce::int64 at, const Span& p) { return at < p.start; });
    if (span != spans.begin())
        --span;

    while (done < wanted && span != spans.end())
    {
        // The offset within the span; it is above zero only for the first span read, the others
        // being entered at their start.
        const auto from = position + done - span->start;
        const auto count = juce::jmin (wanted - done, span->size - from);
        if (count <= 0)
        {
            ++span;
            continue;
        }

        if (span->fileOffset < 0)
            std::memcpy (bytes.data() + done, static_cast<const char*> (span->own.getData()) + from, (size_t) count);
        else
        {
            // Seeks before every read, as the spans lie apart in the file and the input is shared,
            // so its position may be anywhere.
            if (! input->setPosition (span->fileOffset + from))
                break;
            const auto got = input->read (bytes.data() + done, (size_t) count);
            if (got <= 0)
                break;
            done += got;
            if (got < count)
                break;   // the file became shorter under us
            ++span;
            continue;
        }
        done += count;
        ++span;
    }

    // After a short read the block shrinks to the bytes obtained, and the position moves by just
    // those.
    bytes.resize ((unsigned int) done);
    position += done;
    return bytes;
}

void QLBoundedTagStream::seek (long offset, Position p)
{
    juce::int64 target = offset;
    if (p == Current)
        target = position + offset;
    else if (p == End)
        target = total + offset;
    // Targets outside the stream are moved to its nearest end, which keeps position within 0 to
    // total. With a total of 5000, -128 from End gives 4872 and -20 from the beginning gives 0.
    position = juce::jlimit<juce::int64> (0, total, target);
}

long QLBoundedTagStream::tell() const  { return (long) position; }
long QLBoundedTagStream::length()      { return (long) total; }
