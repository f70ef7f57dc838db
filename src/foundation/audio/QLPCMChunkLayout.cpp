/*
 * Finds the format chunk and the audio bytes of a WAV or AIFF stream and lets the framework's
 * reader see only those, behind a newly written header. walk fills the layout, headerImage writes
 * the header from it, and createReader joins that header to the source's audio in a
 * QLCheckedPCMStream. The reader that comes back is then held to a channel limit and to the length
 * its bytes allow. Ownership of the source passes from createReader to the joined stream, and from
 * there to the reader.
 */
#include "foundation/audio/QLPCMChunkLayout.h"

#include "foundation/audio/QLChunkWalk.h"

#include <cstring>

namespace
{
bool readExactly (juce::InputStream& in, void* destination, int bytes)
{
    // A short read counts as a failure, so callers never use a partly filled buffer.
    return in.read (destination, bytes) == bytes;
}

/** The header image followed by the checked audio bytes of the source. */
class QLCheckedPCMStream : public juce::InputStream
{
public:
    QLCheckedPCMStream (juce::MemoryBlock headImage, juce::InputStream* sourceStream, juce::int64 audioStart,
                        juce::int64 audioBytes, bool sourceCutShort)
        : image (std::move (headImage)), source (sourceStream), start (audioStart), length (audioBytes), cutShort (sourceCutShort)
    {
    }

    ~QLCheckedPCMStream() override
    {
        // Lets go of the source without deleting it, for a caller that keeps its stream after a
        // refusal.
        if (! ownsSource)
            source.release();
    }

    // Must be called before this stream is deleted, whether directly or by the reader that owns
    // it.
    void disown() noexcept  { ownsSource = false; }

    juce::int64 getTotalLength() override  { return (juce::int64) image.getSize() + length; }
    bool isExhausted() override            { return position >= getTotalLength(); }
    juce::int64 getPosition() override     { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // A position outside the stream is clamped instead of refused. The source is not moved
        // here; read does that when it needs audio.
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        auto* out = static_cast<char*> (destination);
        const auto headSize = (juce::int64) image.getSize();
        int done = 0;
        // Each pass serves either the header or the audio, so a read across the join takes two.
        // With a 44-byte header and audio at 1,000 in the source, 100 bytes from position 40 are 4
        // header bytes, then 96 from source position 1,000.
        while (done < maxBytes && position < getTotalLength())
        {
            const int want = (int) juce::jmin ((juce::int64) (maxBytes - done), getTotalLength() - position);
            int got = 0;
            if (position < headSize)
            {
                got = (int) juce::jmin ((juce::int64) want, headSize - position);
                std::memcpy (out + done, static_cast<const char*> (image.getData()) + position, (size_t) got);
            }
            else
            {
                const auto at = start + position - headSize;
                // Seeks only when the source stands elsewhere, so reads in sequence cause no
                // seeks. A failed seek or an empty read ends the loop, and the caller gets the
                // count so far.
                if ((source->getPosition() != at && ! source->setPosition (at)) || (got = source->read (out + done, want)) <= 0)
                    break;
            }
            done += got;
            position += got;
        }

        // The sound ends where the source does, before its chunk's claim: one read past it lets
        // whatever watches the source's reads see the file cut short.
        if (cutShort && done > 0 && position >= getTotalLength())
        {
            char probe;
            // This moves the source, which does no harm: read compares the source's position
            // before it takes audio again. Reads that deliver nothing do not probe.
            if (source->setPosition (start + length))
                source->read (&probe, 1);
        }
        return done;
    }

private:
    juce::MemoryBlock image;
    std::unique_ptr<juce::InputStream> source;
    // start and length describe the audio within the source, while position counts in the joined
    // stream, header included.
    juce::int64 start, length, position = 0;
    bool cutShort, ownsSource = true;
};
}

bool QLPCMChunkLayout::walk (juce::InputStream& in, QLPCMChunkLayout& layout)
{
    using Walk = QLChunkWalk;
    // Clears what an earlier walk left, since the result below is judged by which fields have been
    // filled.
    layout = {};
    const auto total = in.getTotalLength();
    juce::uint8 head[12] = {};
    // The twelve bytes are the magic, a size that is not used here, and the form type. A stream of
    // unknown length, which reports a negative total, is refused too.
    if (total < 12 || ! in.setPosition (0) || ! readExactly (in, head, 12))
        return false;

    const auto magic = juce::ByteOrder::bigEndianInt (head);
    layout.formType = juce::ByteOrder::bigEndianInt (head + 8);
    if ((magic == Walk::code ("RIFF") || magic == Walk::code ("RF64")) && layout.formType == Walk::code ("WAVE"))
        layout.wave = true;
    else if (magic == Walk::code ("FORM") && (layout.formType == Walk::code ("AIFF") || layout.formType == Walk::code ("AIFC")))
        layout.wave = false;
    else
        return false;
    layout.rf64 = magic == Walk::code ("RF64");

    // The metadata reader's walk: a file whose chunk list is damaged before its audio is no
    // sound here either. Past the format and audio chunks nothing more is read.
    Walk::walk (in, { ! layout.wave, layout.rf64 }, [&] (const Walk::Chunk& chunk)
    {
        if (chunk.id == (layout.wave ? Walk::code ("fmt ") : Walk::code ("COMM")))
        {
            // The size is checked before the block is allocated, so a false claim cannot ask for a
            // huge one. The least sizes are those of a plain PCM fmt body (16) and an AIFF COMM
            // body (18).
            if (chunk.size > (juce::int64) maxFormatBytes || chunk.size < (layout.wave ? 16 : 18))
                return Walk::Step::fail;
            layout.format.setSize ((size_t) chunk.size);
            // Relies on the walk handing over each chunk with the stream at the start of its body.
            if (! readExactly (in, layout.format.getData(), (int) chunk.size))
            {
                // An empty format is what marks the layout as unusable at the end of the walk, so
                // a half-read one must not stay.
                layout.format.reset();
                return Walk::Step::fail;
            }
        }
        else if (layout.wave && chunk.id == Walk::code ("data"))
        {
            // The chunk's offset is that of its header; the body follows the 4-byte id and 4-byte
            // size.
            layout.audioStart = chunk.offset + 8;
            layout.audioBytes = chunk.size;
            layout.cutShort = chunk.cutShort;
        }
        else if (! layout.wave && chunk.id == Walk::code ("SSND"))
        {
            // The body opens with an offset and a block size; the sound starts that offset after them.
            juce::uint8 fields[8] = {};
            if (chunk.size < 8 || ! readExactly (in, fields, 8))
                return Walk::Step::fail;
            const auto offset = (juce::int64) juce::ByteOrder::bigEndianInt (fields);
            // An offset equal to the remaining size is allowed and gives a sound of no bytes.
            if (offset > chunk.size - 8)
                return Walk::Step::fail;
            // Skips the chunk header and the two fields, 8 bytes each. A chunk at 54 with a size
            // of 1,008 and an offset of 4 has its audio at 74, 996 bytes long.
            layout.audioStart = chunk.offset + 16 + offset;
            layout.audioBytes = chunk.size - 8 - offset;
            layout.cutShort = chunk.cutShort;
        }
        // Stops once both parts are found, in either order, so an AIFF whose SSND comes before its
        // COMM is read too.
        return ! layout.format.isEmpty() && layout.audioStart >= 0 ? Walk::Step::stop : Walk::Step::next;
    });

    // The walk's own result is not used: a layout is good exactly when both parts were found.
    return ! layout.format.isEmpty() && layout.audioStart >= 0;
}

juce::MemoryBlock QLPCMChunkLayout::headerImage() const
{
    juce::MemoryOutputStream image;
    // Chunk bodies take an even number of bytes: a format of 25 takes up 26, though its size field
    // still says 25.
    const auto formatPadded = (juce::int64) format.getSize() + (juce::int64) (format.getSize() & 1);

    if (wave)
    {
        // RF64 only when the sound needs it: the framework reads RF64 only with ds64 first.
        const bool large = audioBytes > (juce::int64) 0xfffffff0;
        // Counts everything after the size field. With a 16-byte format and 1,000 audio bytes it
        // is 4 + 8 + 16 + 8 + 1,000 = 1,036. The 36 is the ds64 chunk: 8 bytes of header and 28 of
        // body.
        const juce::int64 riffSize = 4 + (large ? 36 : 0) + 8 + formatPadded + 8 + audioBytes;
        image.write (large ? "RF64" : "RIFF", 4);
        image.writeInt (large ? -1 : (int) (juce::uint32) riffSize);
        image.write ("WAVE", 4);
        if (large)
        {
            image.write ("ds64", 4);
            // The body is the RIFF size, the data size and a sample count of 8 bytes each, then a
            // 4-byte table length. The 32-bit size fields of RF64 hold -1, which sends the reader
            // here.
            image.writeInt (28);
            image.writeInt64 (riffSize);
            image.writeInt64 (audioBytes);
            image.writeInt64 (0);
            image.writeInt (0);
        }
        image.write ("fmt ", 4);
        image.writeInt ((int) format.getSize());
        image.write (format.getData(), format.getSize());
        if ((format.getSize() & 1) != 0)
            image.writeByte (0);
        image.write ("data", 4);
        image.writeInt (large ? -1 : (int) (juce::uint32) audioBytes);
    }
    else
    {
        const auto ssndSize = 8 + audioBytes;
        image.write ("FORM", 4);
        // AIFF has no 64-bit form, so a size too large for the field is written as the largest it
        // can hold.
        image.writeIntBigEndian ((int) (juce::uint32) juce::jmin ((juce::int64) 0xffffffff, 4 + 8 + formatPadded + 8 + ssndSize));
        image.writeIntBigEndian ((int) formType);
        image.write ("COMM", 4);
        image.writeIntBigEndian ((int) format.getSize());
        image.write (format.getData(), format.getSize());
        if ((format.getSize() & 1) != 0)
            image.writeByte (0);
        image.write ("SSND", 4);
        image.writeIntBigEndian ((int) (juce::uint32) juce::jmin ((juce::int64) 0xffffffff, ssndSize));
        // walk has already added the source's own offset to audioStart, so in the joined stream
        // the sound follows these fields directly.
        image.writeIntBigEndian (0);   // offset
        image.writeIntBigEndian (0);   // block size
    }
    return image.getMemoryBlock();
}

juce::AudioFormatReader* QLPCMChunkLayout::createReader (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                                        bool wantWave)
{
    auto refuse = [&]() -> juce::AudioFormatReader*
    {
        if (deleteStreamIfOpeningFails)
            delete sourceStream;
        return nullptr;
    };

    if (sourceStream == nullptr)
        return nullptr;

    QLPCMChunkLayout layout;
    const auto startPosition = sourceStream->getPosition();
    // A valid file of the other kind is refused as well, so an AIFF is not opened through the WAV
    // format.
    if (! walk (*sourceStream, layout) || layout.wave != wantWave)
    {
        // Puts the stream back where it stood, since the caller may keep it and try another
        // format.
        sourceStream->setPosition (startPosition);
        return refuse();
    }

    // From here the joined stream owns the source, so refuse must no longer be used: it would
    // delete the source a second time.
    auto* checked = new QLCheckedPCMStream (layout.headerImage(), sourceStream, layout.audioStart, layout.audioBytes, layout.cutShort);
    std::unique_ptr<juce::AudioFormatReader> reader;
    // Passing false leaves the joined stream to this method when the framework refuses it, so that
    // it can be disowned before it is deleted.
    if (wantWave)
        reader.reset (juce::WavAudioFormat().createReaderFor (checked, false));
    else
        reader.reset (juce::AiffAudioFormat().createReaderFor (checked, false));

    if (reader == nullptr)
    {
        if (! deleteStreamIfOpeningFails)
            checked->disown();
        delete checked;
        return nullptr;
    }

    // The framework reads a channel count as a signed 16-bit value: one of 0x8000 or more comes
    // back as four billion channels, and tens of thousands are no sound anyone records either.
    if (reader->numChannels == 0 || reader->numChannels > (unsigned int) maxChannels)
    {
        // Here the reader owns the joined stream and deletes it on return, so only the source may
        // need letting go; deleting the joined stream as well would free it twice.
        if (! deleteStreamIfOpeningFails)
            checked->disown();
        return nullptr;
    }

    // However the format chunk counts, the sound is no longer than its bytes.
    const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) reader->bitsPerSample / 8;
    // Two channels of 16 bits make 4 bytes a frame, so 1,000 audio bytes hold at most 250 frames:
    // a claim of 300 becomes 250, and one of 200 stays. A depth of 0 gives a length of 0 instead
    // of a division by zero.
    reader->lengthInSamples = bytesPerFrame > 0 ? juce::jlimit ((juce::int64) 0, layout.audioBytes / bytesPerFrame, reader->lengthInSamples)
                                                : 0;
    return reader.release();
}

int QLPCMChunkLayout::claimedChannels() const
{
    // Taken from the raw format bytes, so it needs no reader and is not held to maxChannels. A
    // block too short to hold the count gives 0.
    const auto* bytes = static_cast<const juce::uint8*> (format.getData());
    // fmt: the format tag, then the count (little-endian); COMM: the count first (big-endian).
    if (wave)
        return format.getSize() >= 4 ? ((int) bytes[2] | ((int) bytes[3] << 8)) : 0;
    // The COMM count is signed, so the bytes 80 00 read as -32,768 and give 0, while 00 02 gives
    // 2.
    return format.getSize() >= 2 ? juce::jmax (0, (int) (juce::int16) (((int) bytes[0] << 8) | (int) bytes[1])) : 0;
}
