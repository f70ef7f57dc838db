#include "audition/decoders/JUCEReader.h"

#include "audition/buffers/QLAudioRingBuffer.h"
#include "foundation/audio/QLMPEGAudioFormat.h"
#include "foundation/audio/QLOggVorbisAudioFormat.h"
#include "foundation/audio/QLPCMChunkLayout.h"
#include "foundation/audio/QLSampleConversion.h"
#include "scanning/gateway/MetadataReaderHooks.h"

#include <cstring>

namespace
{
float qlIntBitsToFloat (int bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

juce::SpinLock qlSharedFormatLock;
int qlSharedFormatUsers = 0;
juce::AudioFormatManager* qlSharedFormats = nullptr;

juce::AudioFormatManager* qlAcquireFormatManager()
{
    const juce::SpinLock::ScopedLockType sl (qlSharedFormatLock);
    if (qlSharedFormatUsers++ == 0)
    {
        qlSharedFormats = new juce::AudioFormatManager();
        QLAudioFormats::registerFormats (*qlSharedFormats);
    }
    return qlSharedFormats;
}

// The framework's readers pull each block straight from their stream; over a bare file a block
// of a few hundred frames is one system call. A buffer in front of the file turns those reads
// into copies. The format is chosen as the format manager chooses it, by the file's name.
constexpr int qlDecoderReadBuffer = 1 << 18;

/** Passes reads through and notes the first that comes back shorter than it asked, once armed
    (a reader's look at the header may reach past a damaged file's end on its own). */
class QLShortReadGuard : public juce::InputStream
{
public:
    explicit QLShortReadGuard (juce::InputStream* sourceToOwn) : source (sourceToOwn) {}

    void arm() noexcept  { armed = true; shortRead = false; }
    const std::atomic<bool>* getFlag() const noexcept  { return &shortRead; }

    juce::int64 getTotalLength() override      { return source->getTotalLength(); }
    bool isExhausted() override                { return source->isExhausted(); }
    juce::int64 getPosition() override         { return source->getPosition(); }
    bool setPosition (juce::int64 p) override  { return source->setPosition (p); }

    int read (void* destination, int bytes) override
    {
        const int got = source->read (destination, bytes);
        if (armed && got < bytes)
            shortRead = true;
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    std::atomic<bool> shortRead { false };
    bool armed = false;
};

/** A RIFF, RF64 or FORM file by its first bytes, whatever its name. */
bool qlIsChunkedPCMFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    char magic[4] = {};
    if (! in.openedOk() || in.read (magic, 4) != 4)
        return false;
    return std::memcmp (magic, "RIFF", 4) == 0 || std::memcmp (magic, "RF64", 4) == 0 || std::memcmp (magic, "FORM", 4) == 0;
}

/** Whether a seekable stream opens as a RIFF or FORM file does; the stream is put back at its
    start. */
bool qlIsChunkedPCMStream (juce::InputStream& stream)
{
    char magic[4] = {};
    if (stream.getTotalLength() <= 12 || ! stream.setPosition (0) || stream.read (magic, 4) != 4)
        return false;
    stream.setPosition (0);
    return std::memcmp (magic, "RIFF", 4) == 0 || std::memcmp (magic, "RF64", 4) == 0 || std::memcmp (magic, "FORM", 4) == 0;
}

void qlReleaseFormatManager()
{
    const juce::SpinLock::ScopedLockType sl (qlSharedFormatLock);
    if (--qlSharedFormatUsers == 0)
    {
        delete qlSharedFormats;
        qlSharedFormats = nullptr;
    }
}
}

juce::AudioFormatReader* JUCEReader::createBufferedReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                        int bufferBytes, const std::atomic<bool>** shortRead)
{
    if (shortRead != nullptr)
        *shortRead = nullptr;

    for (auto* format : formats)
    {
        if (! format->canHandleFile (file))
            continue;
        auto in = file.createInputStream();
        if (in == nullptr)
            continue;

        auto* buffered = new juce::BufferedInputStream (in.release(), bufferBytes, true);
        const bool readsExactly = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr
                                  || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
        if (! readsExactly)
        {
            if (auto* reader = format->createReaderFor (buffered, true))
                return reader;
            continue;
        }

        auto* guard = new QLShortReadGuard (buffered);
        if (auto* reader = format->createReaderFor (guard, true))
        {
            guard->arm();
            if (shortRead != nullptr)
                *shortRead = guard->getFlag();
            return reader;
        }
    }
    return nullptr;
}

JUCEReader::JUCEReader() : formatManager (qlAcquireFormatManager()) {}

JUCEReader::~JUCEReader()
{
    reader.reset();
    qlReleaseFormatManager();
}

juce::AudioFormatManager* JUCEReader::getSharedFormatManager()
{
    const juce::SpinLock::ScopedLockType sl (qlSharedFormatLock);
    return qlSharedFormats;
}

void JUCEReader::convertIntegerSamples (const int* in, float* out, int count) noexcept
{
    QLSampleConversion::integersToFloats (in, out, count);
}

float JUCEReader::convertIntegerSample (int sample) noexcept
{
    float value = 0.0f;
    QLSampleConversion::integersToFloats (&sample, &value, 1);
    return value;
}

bool JUCEReader::skipID3v2Tag (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    const auto word = (juce::uint32) stream.readInt();   // little-endian

    if ((word & 0xffffffu) == (juce::uint32) ('I' | ('D' << 8) | ('3' << 16)))
    {
        juce::uint8 header[6] = {};
        if (stream.read (header, 6) == 6 && header[0] != 0xff
            && (header[2] & 0x80) == 0 && (header[3] & 0x80) == 0 && (header[4] & 0x80) == 0 && (header[5] & 0x80) == 0)
        {
            const juce::int64 size = ((juce::int64) header[2] << 21) | ((juce::int64) header[3] << 14)
                                   | ((juce::int64) header[4] << 7) | (juce::int64) header[5];
            stream.skipNextBytes (size);
            return true;
        }
    }

    stream.setPosition (start);
    return false;
}

juce::String JUCEReader::setUpReader (const juce::String& failureText)
{
    if (reader == nullptr)
        return failureText;

    if (reader->numChannels == 0)
    {
        jassertfalse;
        reader.reset();
        return {};   // the caller words the error
    }

    // A header may claim thousands of channels over a few bytes; every channel has a ring and a
    // decoding block of its own. A sound is as wide as audition plays, and its data (where its
    // size is known) holds at least one sample of every channel.
    const auto claimed = (juce::int64) reader->numChannels;
    const auto sampleBytes = (juce::int64) juce::jmax (1, (int) reader->bitsPerSample / 8);
    if (claimed > maxChannels || (sourceBytes >= 0 && claimed * sampleBytes > sourceBytes))
    {
        reader.reset();
        return "too many channels (" + juce::String (claimed) + "; audition plays at most "
             + juce::String (sourceBytes >= 0 ? juce::jmin ((juce::int64) maxChannels, sourceBytes / sampleBytes) : (juce::int64) maxChannels)
             + ")";
    }

    sampleRate = (int) reader->sampleRate;
    bitsPerSample = (int) reader->bitsPerSample;
    numChannels = (juce::uint32) reader->numChannels;
    totalLength = reader->lengthInSamples;
    endFrame = totalLength;
    decodePosition = 0;
    createRing (totalLength);

    channelPointers.allocate (numChannels, true);
    decodeStorage.malloc ((size_t) decodeFrames * numChannels);
    for (juce::uint32 c = 0; c < numChannels; ++c)
        channelPointers[c] = decodeStorage.get() + (size_t) c * (size_t) decodeFrames;
    converted.setSize ((int) numChannels, decodeFrames);
    return {};
}

juce::String JUCEReader::unopenedRefusal (const juce::File& file) const
{
    // The WAV and AIFF readers open no stream that claims more channels than any sound has; the
    // refusal names the count, as that of a reader that opened does.
    if (auto stream = file.createInputStream())
    {
        QLPCMChunkLayout layout;
        if (QLPCMChunkLayout::walk (*stream, layout))
            if (const auto claimed = layout.claimedChannels(); claimed > maxChannels)
                return "too many channels (" + juce::String (claimed) + "; audition plays at most " + juce::String (maxChannels) + ")";
    }
    return "unable to get reader:" + file.getFullPathName();
}

juce::String JUCEReader::open (const juce::String& path)
{
    const juce::File file (path);
    if (! file.existsAsFile())
        return "file not found";
    sourceBytes = file.getSize();

    // A WAV or AIFF file reaches JUCE's readers through the metadata walk, which hands them its
    // format chunks and its audio alone: given the file, they allocate every bext, smpl, inst and
    // cue chunk at the size it claims (gigabytes for a damaged one).
    if (qlIsChunkedPCMFile (file))
    {
        if (auto decoder = getPCMAudioDecoderFactory())
        {
            reader = decoder (file, &shortRead);
            if (reader == nullptr)
                return unopenedRefusal (file);
            return setUpReader ({});
        }
    }

    reader.reset (createBufferedReader (*formatManager, file, qlDecoderReadBuffer, &shortRead));

    if (reader == nullptr && file.getFileExtension() == ".mp3")
    {
        // Some MP3 files carry a tag that the MP3 reader does not step over; retry from the
        // first frame after it.
        juce::Logger::writeToLog ("Seek to mp3 frame");
        if (auto stream = file.createInputStream())
        {
            skipID3v2Tag (*stream);
            const auto from = stream->getPosition();
            const auto length = stream->getTotalLength() - from;
            auto* sub = new juce::SubregionStream (stream.release(), from, length, true);
            reader.reset (formatManager->createReaderFor (std::unique_ptr<juce::InputStream> (sub)));
        }
    }

    if (reader == nullptr)
        return unopenedRefusal (file);

    if (reader->numChannels == 0)
    {
        jassertfalse;
        reader.reset();
        return "unable to get channels:" + path;
    }

    return setUpReader ({});
}

juce::String JUCEReader::openStream (std::unique_ptr<juce::InputStream> stream, const juce::String& hint)
{
    jassert (stream != nullptr);
    shortRead = nullptr;
    if (stream == nullptr)
        return "stream not recognized";
    sourceBytes = stream->getTotalLength();

    // A WAV or AIFF file, whatever its name, goes the way open takes it (never whole to JUCE).
    if (auto* fileStream = dynamic_cast<juce::FileInputStream*> (stream.get()))
        if (getPCMAudioDecoderFactory() && qlIsChunkedPCMFile (fileStream->getFile()))
            return open (fileStream->getFile().getFullPathName());

    // So does a WAV or AIFF stream (a sound auditioned over HTTP): the same chunk walk, over the
    // stream.
    if (auto decoder = getPCMStreamDecoderFactory(); decoder != nullptr && qlIsChunkedPCMStream (*stream))
    {
        reader = decoder (std::shared_ptr<juce::InputStream> (stream.release()));
        if (reader == nullptr)
            return "stream not recognized";
        return setUpReader ({});
    }

    try
    {
        if (hint == "ogg")
        {
            QLOggVorbisAudioFormat ogg;
            if (auto* r = ogg.createReaderFor (stream.get(), false))
            {
                stream.release();   // the reader owns it now
                reader.reset (r);
            }
        }

        if (reader == nullptr)
            reader.reset (formatManager->createReaderFor (std::move (stream)));
    }
    catch (...)
    {
        return "Exception thrown while opening stream";
    }

    if (reader == nullptr)
        return "stream not recognized";

    if (reader->numChannels == 0)
    {
        jassertfalse;
        reader.reset();
        return "no channels found.";
    }

    return setUpReader ({});
}

juce::String JUCEReader::adoptReader (std::unique_ptr<juce::AudioFormatReader> newReader)
{
    shortRead = nullptr;
    reader.reset (newReader.release());
    sourceBytes = reader != nullptr && reader->input != nullptr ? reader->input->getTotalLength() : -1;
    if (reader == nullptr || reader->numChannels == 0)
    {
        reader.reset();
        return "no channels found.";
    }
    return setUpReader ({});
}

bool JUCEReader::fill (int frames)
{
    if (endOfStream || reader == nullptr)
        return false;

    int expected = 0;
    if (! busy.compare_exchange_strong (expected, 1))
        return false;

    juce::int64 count = 0;

    if (numChannels > 0 && ring != nullptr)
    {
        const int free = ring->getFreeSpace();

        if (free > 2 && decodePosition <= endFrame.load())
        {
            count = (frames > 0 && frames < free - 2) ? frames : free - 2;

            if (decodePosition + count >= endFrame.load())
            {
                endOfStream = true;
                count = endFrame.load() - decodePosition;
            }

            // The frames go into the ring a decode block at a time, so what is decoded is
            // converted while it is still in the cache.
            for (juce::int64 done = 0; done < count;)
            {
                const int n = (int) std::min<juce::int64> (decodeFrames, count - done);
                bool ok = false;
                try
                {
                    ok = reader->read (channelPointers.get(), (int) numChannels, decodePosition, n, false)
                         && (shortRead == nullptr || ! shortRead->load());
                }
                catch (...)
                {
                    ok = false;
                }

                if (! ok)
                {
                    // A damaged file: stop decoding and let delivery drain the ring and then
                    // report the end, rather than playing silence for ever.
                    reader.reset();
                    shortRead = nullptr;
                    endOfStream = true;
                    decodingFailed = true;
                    if (! loggedReadFailure)
                    {
                        loggedReadFailure = true;
                        juce::Logger::writeToLog ("Decoding failed: the sound ends at the last frame read");
                    }
                    count = 0;
                    break;
                }

                // A reader that found its sound ends before the length it gave at opening (an
                // MP3 whose Info header counts a frame or two too many) says so by its length:
                // what lies past that end is no sound and is never delivered.
                const auto soundEnd = reader->lengthInSamples;
                const bool endsHere = soundEnd < decodePosition + n;
                const int kept = endsHere ? (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, soundEnd - decodePosition) : n;

                decodePosition += kept;
                convertIntoRing (kept, reader->usesFloatingPointData);
                done += kept;
                if (endsHere)
                {
                    if (endFrame.load() > soundEnd)
                        endFrame = soundEnd;
                    endOfStream = true;
                    count = done;
                    break;
                }
            }

            if (looping && endOfStream && reader != nullptr)
            {
                // The seek clears the flag, so it is set after it.
                endOfStream = false;
                seek (loopStartFrame.load(), true);
                wrapped = true;
            }
        }
    }

    busy = 0;
    return count > 0;
}

void JUCEReader::convertIntoRing (int count, bool floats)
{
    for (juce::uint32 c = 0; c < numChannels; ++c)
    {
        const int* in = channelPointers[c];
        float* out = converted.getWritePointer ((int) c);
        if (floats)
            for (int i = 0; i < count; ++i)
                out[i] = qlIntBitsToFloat (in[i]);
        else
            convertIntegerSamples (in, out, count);
    }
    ring->writeChannels (converted.getArrayOfReadPointers(), count, (int) numChannels);
}

bool JUCEReader::seek (juce::int64 frame, bool decoderOnly)
{
    wrapped = false;
    if (endFrame.load() < frame)
        endFrame = totalLength;

    if (frame > totalLength)
        return true;

    decodePosition = frame;
    if (! decoderOnly)
    {
        readPosition = frame;
        temporary.clear();
        if (ring != nullptr)
            ring->reset();
    }

    endOfStream = false;
    return true;
}
