#include "foundation/audio/QLPCMChunkLayout.h"

#include <cstring>

namespace
{
constexpr juce::uint32 fourCC (const char (&id)[5]) noexcept
{
    return ((juce::uint32) (juce::uint8) id[0] << 24) | ((juce::uint32) (juce::uint8) id[1] << 16)
           | ((juce::uint32) (juce::uint8) id[2] << 8) | (juce::uint32) (juce::uint8) id[3];
}

bool readExactly (juce::InputStream& in, void* destination, int bytes)
{
    return in.read (destination, bytes) == bytes;
}

/** A walk of a stream of many tiny chunks ends here; real files hold a few dozen. */
constexpr int maxChunksWalked = 1 << 16;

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
        if (! ownsSource)
            source.release();
    }

    void disown() noexcept  { ownsSource = false; }

    juce::int64 getTotalLength() override  { return (juce::int64) image.getSize() + length; }
    bool isExhausted() override            { return position >= getTotalLength(); }
    juce::int64 getPosition() override     { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        auto* out = static_cast<char*> (destination);
        const auto headSize = (juce::int64) image.getSize();
        int done = 0;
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
            if (source->setPosition (start + length))
                source->read (&probe, 1);
        }
        return done;
    }

private:
    juce::MemoryBlock image;
    std::unique_ptr<juce::InputStream> source;
    juce::int64 start, length, position = 0;
    bool cutShort, ownsSource = true;
};
}

bool QLPCMChunkLayout::walk (juce::InputStream& in, QLPCMChunkLayout& layout)
{
    layout = {};
    const auto total = in.getTotalLength();
    juce::uint8 head[12] = {};
    if (total < 12 || ! in.setPosition (0) || ! readExactly (in, head, 12))
        return false;

    const auto magic = juce::ByteOrder::bigEndianInt (head);
    layout.formType = juce::ByteOrder::bigEndianInt (head + 8);
    if ((magic == fourCC ("RIFF") || magic == fourCC ("RF64")) && layout.formType == fourCC ("WAVE"))
        layout.wave = true;
    else if (magic == fourCC ("FORM") && (layout.formType == fourCC ("AIFF") || layout.formType == fourCC ("AIFC")))
        layout.wave = false;
    else
        return false;
    layout.rf64 = magic == fourCC ("RF64");

    juce::int64 ds64DataSize = 0;
    juce::int64 pos = 12;
    for (int walked = 0; walked < maxChunksWalked && total - pos >= 8; ++walked)
    {
        juce::uint8 header[8] = {};
        if (! in.setPosition (pos) || ! readExactly (in, header, 8))
            break;
        const auto id = juce::ByteOrder::bigEndianInt (header);
        const juce::int64 size = layout.wave ? juce::ByteOrder::littleEndianInt (header + 4) : juce::ByteOrder::bigEndianInt (header + 4);
        const auto remaining = total - pos - 8;
        juce::int64 claimed = size;

        if (layout.wave && layout.rf64 && id == fourCC ("ds64") && size >= 16 && remaining >= 16)
        {
            juce::uint8 sizes[16] = {};
            if (readExactly (in, sizes, 16))
                ds64DataSize = (juce::int64) juce::jmin ((juce::uint64) std::numeric_limits<juce::int64>::max() / 2,
                                                         juce::ByteOrder::littleEndianInt64 (sizes + 8));
        }
        else if (id == (layout.wave ? fourCC ("fmt ") : fourCC ("COMM")))
        {
            if (size > remaining || size > (juce::int64) maxFormatBytes || size < (layout.wave ? 16 : 18))
                return false;
            layout.format.setSize ((size_t) size);
            if (! readExactly (in, layout.format.getData(), (int) size))
                return false;
        }
        else if (layout.wave && id == fourCC ("data"))
        {
            // The framework takes an RF64 data size from ds64 whenever ds64 gives one.
            if (layout.rf64 && ds64DataSize > 0)
                claimed = ds64DataSize;
            layout.audioStart = pos + 8;
            layout.audioBytes = juce::jmin (claimed, remaining);
            layout.cutShort = claimed > remaining;
        }
        else if (! layout.wave && id == fourCC ("SSND"))
        {
            juce::uint8 fields[8] = {};
            if (size < 8 || remaining < 8 || ! readExactly (in, fields, 8))
                return false;
            const auto offset = (juce::int64) juce::ByteOrder::bigEndianInt (fields);
            if (offset > remaining - 8)
                return false;
            layout.audioStart = pos + 16 + offset;
            const auto soundClaimed = juce::jmax ((juce::int64) 0, size - 8 - offset);
            layout.audioBytes = juce::jmin (soundClaimed, remaining - 8 - offset);
            layout.cutShort = size > remaining;
        }

        if (! layout.format.isEmpty() && layout.audioStart >= 0)
            break;
        if (claimed >= remaining)
            break;
        pos += 8 + claimed + (claimed & 1);
    }

    return ! layout.format.isEmpty() && layout.audioStart >= 0;
}

juce::MemoryBlock QLPCMChunkLayout::headerImage() const
{
    juce::MemoryOutputStream image;
    const auto formatPadded = (juce::int64) format.getSize() + (juce::int64) (format.getSize() & 1);

    if (wave)
    {
        // RF64 only when the sound needs it: the framework reads RF64 only with ds64 first.
        const bool large = audioBytes > (juce::int64) 0xfffffff0;
        const juce::int64 riffSize = 4 + (large ? 36 : 0) + 8 + formatPadded + 8 + audioBytes;
        image.write (large ? "RF64" : "RIFF", 4);
        image.writeInt (large ? -1 : (int) (juce::uint32) riffSize);
        image.write ("WAVE", 4);
        if (large)
        {
            image.write ("ds64", 4);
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
        image.writeIntBigEndian ((int) (juce::uint32) juce::jmin ((juce::int64) 0xffffffff, 4 + 8 + formatPadded + 8 + ssndSize));
        image.writeIntBigEndian ((int) formType);
        image.write ("COMM", 4);
        image.writeIntBigEndian ((int) format.getSize());
        image.write (format.getData(), format.getSize());
        if ((format.getSize() & 1) != 0)
            image.writeByte (0);
        image.write ("SSND", 4);
        image.writeIntBigEndian ((int) (juce::uint32) juce::jmin ((juce::int64) 0xffffffff, ssndSize));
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
    if (! walk (*sourceStream, layout) || layout.wave != wantWave)
    {
        sourceStream->setPosition (startPosition);
        return refuse();
    }

    auto* checked = new QLCheckedPCMStream (layout.headerImage(), sourceStream, layout.audioStart, layout.audioBytes, layout.cutShort);
    std::unique_ptr<juce::AudioFormatReader> reader;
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
        if (! deleteStreamIfOpeningFails)
            checked->disown();
        return nullptr;
    }

    // However the format chunk counts, the sound is no longer than its bytes.
    const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) reader->bitsPerSample / 8;
    reader->lengthInSamples = bytesPerFrame > 0 ? juce::jlimit ((juce::int64) 0, layout.audioBytes / bytesPerFrame, reader->lengthInSamples)
                                                : 0;
    return reader.release();
}

int QLPCMChunkLayout::claimedChannels() const
{
    const auto* bytes = static_cast<const juce::uint8*> (format.getData());
    // fmt: the format tag, then the count (little-endian); COMM: the count first (big-endian).
    if (wave)
        return format.getSize() >= 4 ? ((int) bytes[2] | ((int) bytes[3] << 8)) : 0;
    return format.getSize() >= 2 ? juce::jmax (0, (int) (juce::int16) (((int) bytes[0] << 8) | (int) bytes[1])) : 0;
}
