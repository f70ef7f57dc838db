/*
 * Opens a JUCE stream with libvorbisfile through four callbacks and hands its sound on as floats,
 * with silence wherever there is none to give. createReaderFor builds a reader, whose open must
 * succeed before readSamples may be called. The reader remembers which frame the decoder stands
 * at, so reads that follow one another just go on decoding and others seek first. A failure is
 * kept: later reads of one or more frames give silence and return false.
 */
#include "foundation/audio/QLOggVorbisAudioFormat.h"
#include "foundation/audio/QLSampleConversion.h"
#include "platform/text/QLUTF8Text.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace
{
juce::String vorbisFileError (long code)
{
    switch (code)
    {
        case OV_HOLE:      return "pages are missing from the stream";
        case OV_EBADLINK:  return "a link of the stream is damaged";
        case OV_EREAD:     return "the stream cannot be read";
        case OV_EFAULT:    return "the decoder failed";
        case OV_EINVAL:    return "the stream cannot be positioned";
        case OV_ENOSEEK:   return "the stream cannot seek";
        default:           return "error " + juce::String (code);
    }
}

class QLOggVorbisReader : public juce::AudioFormatReader
{
public:
    explicit QLOggVorbisReader (juce::InputStream* stream) : juce::AudioFormatReader (stream, "Ogg-Vorbis file")
    {
        // With this flag set, the int pointers given to readSamples point at floats, which is why
        // it casts them. The depth is a reported figure; the decoded floats are not reduced to 16
        // bits.
        usesFloatingPointData = true;
        bitsPerSample = 16;
    }

    ~QLOggVorbisReader() override
    {
        // ov_open_callbacks cleans up after its own failure, so only an opened file is cleared.
        // This runs before the base class deletes the stream, which the decoder still points to.
        if (opened)
            ov_clear (&file);
    }

    bool open()
    {
        const ov_callbacks callbacks { readCallback, seekCallback, closeCallback, tellCallback };
        // The nullptr and 0 tell the decoder that no bytes were taken from the stream beforehand.
        if (ov_open_callbacks (input, &file, nullptr, 0, callbacks) != 0)
            return false;
        // Set before the checks below, so that a stream refused by them is still cleared by the
        // destructor.
        opened = true;

        const auto* info = ov_info (&file, -1);
        if (info == nullptr || info->channels < 1 || info->rate <= 0)
            return false;

        if (auto* comment = ov_comment (&file, -1))
        {
            // Index 0 takes the first value of a tag that occurs more than once; an absent tag
            // sets no entry.
            const std::pair<const char*, const char*> names[] = {
                { "ENCODER", juce::OggVorbisAudioFormat::encoderName },   { "TITLE", juce::OggVorbisAudioFormat::id3title },
                { "ARTIST", juce::OggVorbisAudioFormat::id3artist },      { "ALBUM", juce::OggVorbisAudioFormat::id3album },
                { "COMMENT", juce::OggVorbisAudioFormat::id3comment },    { "DATE", juce::OggVorbisAudioFormat::id3date },
                { "GENRE", juce::OggVorbisAudioFormat::id3genre },        { "TRACKNUMBER", juce::OggVorbisAudioFormat::id3trackNumber },
            };
            for (const auto& [tag, name] : names)
                if (auto* value = vorbis_comment_query (comment, tag, 0))
                    metadataValues.set (name, QLUTF8Text::toString (value));
        }

        // A stream that cannot seek has no known length; the framework's reader gave the same
        // figure for it (the error code as an unsigned count), and readers of such streams read
        // until the sound ends.
        const auto total = ov_pcm_total (&file, -1);
        lengthKnown = total >= 0;
        lengthInSamples = (juce::uint32) total;
        numChannels = (unsigned int) info->channels;
        sampleRate = (double) info->rate;
        return true;
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (numSamples <= 0)
            return true;

        // What lies past the end is silence, as for every reader; nothing there to seek to.
        if (lengthKnown && startSampleInFile >= lengthInSamples && ! failed)
        {
            QLSampleConversion::clearChannels (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
            return true;
        }

        juce::String failure;
        if (failed)
            failure = "an earlier read failed";
        else if (startSampleInFile != position)
        {
            // A start before the sound seeks to frame 0, and the frames before it are filled with
            // silence below. position moves only when the seek succeeds.
            if (const auto result = ov_pcm_seek (&file, (ogg_int64_t) juce::jmax ((juce::int64) 0, startSampleInFile)); result != 0)
                failure = vorbisFileError (result);
            else
                position = juce::jmax ((juce::int64) 0, startSampleInFile);
            // An end met by an earlier read must not keep the loop below from decoding at the new
            // place.
            ended = false;
        }

        // The silent lead-in: a read of 512 frames from -100 has position 0 here, so 100 frames
        // are cleared and up to 412 decoded. A read from 0 or later that seeks successfully gets
        // none.
        int written = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, position - startSampleInFile);
        QLSampleConversion::clearChannels (destSamples, numDestChannels, startOffsetInDestBuffer, written);

        while (failure.isEmpty() && ! ended && written < numSamples)
        {
            float** pcm = nullptr;
            int link = 0;
            // A call may give fewer frames than asked for, and they come from a single link, so
            // the loop repeats until the block is full. pcm points into the decoder's own buffers,
            // which the next call may overwrite, so the samples are copied at once.
            const auto got = ov_read_float (&file, &pcm, numSamples - written, &link);
            if (got == 0)
            {
                // Whether the end came too early is judged after the loop. With a length of 1,000,
                // a read of 200 frames from 900 that gets 60 fails as 40 frames short; one that
                // gets 100 succeeds.
                ended = true;
                break;
            }
            if (got < 0)
            {
                failure = vorbisFileError (got);
                break;
            }

            // A chained stream's later link may have other channels: what it lacks is silence.
            const auto* info = ov_info (&file, link);
            const int linkChannels = info != nullptr ? info->channels : 0;
            for (int c = 0; c < numDestChannels; ++c)
            {
                // A null channel is one the caller does not want; its frames still count as
                // decoded.
                if (destSamples[c] == nullptr)
                    continue;
                auto* to = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer + written;
                if (c < linkChannels)
                    std::memcpy (to, pcm[c], sizeof (float) * (size_t) got);
                else
                    std::memset (to, 0, sizeof (float) * (size_t) got);
            }
            written += (int) got;
            position += got;
        }

        // Sound that ends before the length holds less than it says (a file cut short).
        if (failure.isEmpty() && ended && lengthKnown && startSampleInFile + written < juce::jmin (startSampleInFile + numSamples, lengthInSamples))
            failure = "the sound ends " + juce::String (lengthInSamples - position) + " frames before its length";

        // Clears what was not decoded, after a failure too, so that no old buffer contents are
        // left in the block.
        QLSampleConversion::clearChannels (destSamples, numDestChannels, startOffsetInDestBuffer + written, numSamples - written);

        if (failure.isEmpty())
            return true;

        if (! failed)
            juce::Logger::writeToLog ("Ogg Vorbis decoding failed: " + failure);
        // Set after the test that logs, and not reset anywhere: even a seek to another part of the
        // sound fails from here on.
        failed = true;
        return false;
    }

private:
    static size_t readCallback (void* buffer, size_t size, size_t count, void* source)
    {
        if (size == 0)
            return 0;
        // A JUCE read counts in int, so a larger request is cut down, and the decoder sees a short
        // read.
        const auto wanted = (int) juce::jmin (size * count, (size_t) std::numeric_limits<int>::max());
        const int got = static_cast<juce::InputStream*> (source)->read (buffer, wanted);
        // As with fread, the result counts whole items, and 0 stands for both the end and an
        // error.
        return got <= 0 ? 0 : (size_t) got / size;
    }

    static int seekCallback (void* source, ogg_int64_t offset, int whence)
    {
        auto* stream = static_cast<juce::InputStream*> (source);
        // Failing here makes libvorbisfile open the stream as one that cannot seek; ov_pcm_total
        // then gives an error code, and lengthKnown stays false.
        const auto total = stream->getTotalLength();
        if (total < 0)
            return -1;   // read forward only
        auto target = (juce::int64) offset;
        if (whence == SEEK_CUR)
            target += stream->getPosition();
        else if (whence == SEEK_END)
            target += total;
        return target >= 0 && stream->setPosition (target) ? 0 : -1;
    }

    // Closes nothing, because the stream belongs to the reader's base class, or to the caller when
    // opening fails and it keeps the stream.
    static int closeCallback (void*)  { return 0; }

    static long tellCallback (void* source)
    {
        return (long) static_cast<juce::InputStream*> (source)->getPosition();
    }

    OggVorbis_File file {};
    bool opened = false, lengthKnown = false, ended = false, failed = false;
    // The frame the next ov_read_float gives, counted across the links of a chained stream.
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (QLOggVorbisReader)
};
}

juce::AudioFormatReader* QLOggVorbisAudioFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;

    auto reader = std::make_unique<QLOggVorbisReader> (stream);
    if (reader->open())
        return reader.release();

    // The base class destructor deletes input, so clearing it leaves the stream with the caller.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}
