#include "foundation/audio/QLFLACAudioFormat.h"
#include "foundation/audio/QLSampleConversion.h"
#include "platform/text/QLUTF8Text.h"

#include <FLAC/format.h>
#include <FLAC/stream_decoder.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
class QLFLACReader : public juce::AudioFormatReader
{
public:
    explicit QLFLACReader (juce::InputStream* stream)
        : juce::AudioFormatReader (stream, "FLAC file"), decoder (FLAC__stream_decoder_new())
    {
        lengthInSamples = 0;
    }

    ~QLFLACReader() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    /** Reads the metadata (and, where STREAMINFO gives no length, every frame to count them);
        false when the stream is no FLAC stream this reader can hand on. */
    bool open()
    {
        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback,
                                                 eofCallback, writeCallback, metadataCallback, errorCallback, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;

        if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! haveStreamInfo)
            return false;

        if (lengthInSamples == 0)
        {
            // Counted the way the framework's reader counted: every frame the decoder hands on,
            // then back to the first frame.
            scanning = true;
            FLAC__stream_decoder_process_until_end_of_stream (decoder);
            scanning = false;
            if (! FLAC__stream_decoder_reset (decoder) || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
                return false;
        }

        // What libFLAC says about the metadata does not fail the open, as it did not before; from
        // here on every error fails the read that meets it.
        errorSeen = false;
        return true;
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (numSamples <= 0)
            return true;

        const auto end = startSampleInFile + numSamples;
        const auto wantedEnd = juce::jmin (end, lengthInSamples);
        auto cursor = juce::jmax (startSampleInFile, (juce::int64) 0);
        QLSampleConversion::clearChannels (destSamples, numDestChannels, startOffsetInDestBuffer, (int) (cursor - startSampleInFile));

        juce::String failure;
        while (cursor < wantedEnd && failure.isEmpty())
        {
            if (cursor >= bufferStart && cursor < bufferStart + bufferCount)
            {
                const auto count = (int) (juce::jmin (wantedEnd, bufferStart + bufferCount) - cursor);
                copyOut (destSamples, numDestChannels, startOffsetInDestBuffer + (int) (cursor - startSampleInFile),
                         (int) (cursor - bufferStart), count);
                cursor += count;
            }
            else if (! positionKnown || cursor < nextSample || cursor - nextSample > decodeAheadLimit)
            {
                failure = seekTo (cursor);
            }
            else
            {
                failure = decodeNextFrame();
            }
        }

        QLSampleConversion::clearChannels (destSamples, numDestChannels,
                                           startOffsetInDestBuffer + (int) (cursor - startSampleInFile), (int) (end - cursor));

        if (failure.isEmpty())
            return true;

        // The buffered frame may be the silence libFLAC puts in place of a damaged one, and the
        // decoder's place is unknown: the next read starts from a seek.
        bufferCount = 0;
        positionKnown = false;
        if (! decoderIsUsable())
            FLAC__stream_decoder_flush (decoder);

        if (! reportedFailure)
            juce::Logger::writeToLog ("FLAC decoding failed: " + failure);
        reportedFailure = true;
        return false;
    }

private:
    bool decoderIsUsable() const
    {
        switch (FLAC__stream_decoder_get_state (decoder))
        {
            case FLAC__STREAM_DECODER_SEARCH_FOR_METADATA:
            case FLAC__STREAM_DECODER_READ_METADATA:
            case FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC:
            case FLAC__STREAM_DECODER_READ_FRAME:
                return true;
            default:
                return false;
        }
    }

    juce::String seekTo (juce::int64 target)
    {
        if (! decoderIsUsable())
            FLAC__stream_decoder_flush (decoder);

        // The frame holding the target is handed on from the target onwards, inside the seek.
        bufferStart = nextSample = target;
        bufferCount = 0;
        errorSeen = false;
        positionKnown = FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) target) != 0;
        if (! positionKnown)
            return "no frame holds sample " + juce::String (target) + " of its length " + juce::String (lengthInSamples);
        return errorSeen ? errorText : juce::String();
    }

    juce::String decodeNextFrame()
    {
        frameWritten = false;
        errorSeen = false;
        const bool processed = FLAC__stream_decoder_process_single (decoder) != 0;

        if (errorSeen)
            return errorText;
        if (frameWritten)
            return {};

        // Each call without a frame read on through the stream (metadata, a search for sync), so
        // this ends at the stream's end at the latest.
        if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
            return "the stream ends " + juce::String (lengthInSamples - nextSample) + " frames before its length";
        if (! processed || ! decoderIsUsable())
            return "the decoder stopped: " + QLUTF8Text::toString (FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state (decoder)]);
        return {};
    }

    void copyOut (int* const* dest, int numDest, int destOffset, int from, int count) const
    {
        for (int c = 0; c < numDest; ++c)
        {
            if (dest[c] == nullptr)
                continue;
            if (c < (int) numChannels)
                std::memcpy (dest[c] + destOffset, reservoir.data() + (size_t) c * (size_t) bufferCount + (size_t) from,
                             sizeof (int) * (size_t) count);
            else
                std::memset (dest[c] + destOffset, 0, sizeof (int) * (size_t) count);
        }
    }

    FLAC__StreamDecoderWriteStatus useFrame (const FLAC__Frame& frame, const FLAC__int32* const* buffer)
    {
        const auto count = (int) frame.header.blocksize;
        if (scanning)
        {
            lengthInSamples += count;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        // A frame unlike its STREAMINFO block would be read past its channels or shifted out of range.
        if (frame.header.channels != numChannels || frame.header.bits_per_sample != bitsPerSample)
        {
            errorSeen = true;
            errorText = "a frame of " + juce::String (frame.header.channels) + " channels, "
                        + juce::String (frame.header.bits_per_sample) + " bits in a stream of "
                        + juce::String (numChannels) + ", " + juce::String (bitsPerSample);
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // Left-justified to 32 bits, as the framework's readers hand integers on.
        const auto shift = 32 - bitsPerSample;
        reservoir.resize ((size_t) numChannels * (size_t) count);
        for (unsigned int c = 0; c < numChannels; ++c)
        {
            auto* to = reservoir.data() + (size_t) c * (size_t) count;
            for (int i = 0; i < count; ++i)
                to[i] = (int) ((juce::uint32) buffer[c][i] << shift);
        }

        bufferStart = nextSample;
        bufferCount = count;
        nextSample += count;
        frameWritten = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void useStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
    {
        // The first one counts: the rescan after counting reads it again, and a stream has one.
        if (haveStreamInfo)
            return;
        if (info.sample_rate == 0 || info.channels < 1 || info.channels > FLAC__MAX_CHANNELS
            || info.bits_per_sample < FLAC__MIN_BITS_PER_SAMPLE || info.bits_per_sample > FLAC__MAX_BITS_PER_SAMPLE)
            return;
        haveStreamInfo = true;
        sampleRate = info.sample_rate;
        bitsPerSample = info.bits_per_sample;
        numChannels = info.channels;
        lengthInSamples = (juce::int64) info.total_samples;   // 36 bits at most
    }

    //==============================================================================
    static QLFLACReader& of (void* client)  { return *static_cast<QLFLACReader*> (client); }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        const auto wanted = (int) juce::jmin (*bytes, (size_t) std::numeric_limits<int>::max());
        const int got = wanted > 0 ? of (client).input->read (buffer, wanted) : 0;
        *bytes = (size_t) juce::jmax (got, 0);
        if (got < 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        // Nothing read is the end: a stream that gives nothing without calling itself exhausted
        // would be asked again for ever.
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        if (offset > (FLAC__uint64) std::numeric_limits<juce::int64>::max()
            || ! of (client).input->setPosition ((juce::int64) offset))
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        const auto position = of (client).input->getPosition();
        if (position < 0)
            return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
        *offset = (FLAC__uint64) position;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        const auto total = of (client).input->getTotalLength();
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *length = (FLAC__uint64) total;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* client)
    {
        return of (client).input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* client)
    {
        return of (client).useFrame (*frame, buffer);
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            of (client).useStreamInfo (metadata->data.stream_info);
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        auto& reader = of (client);
        if (reader.errorSeen)
            return;   // the first one says what went wrong
        reader.errorSeen = true;
        reader.errorText = QLUTF8Text::toString (FLAC__StreamDecoderErrorStatusString[status]);
    }

    // Further ahead than this a seek is cheaper than decoding the frames between.
    static constexpr juce::int64 decodeAheadLimit = 65536;

    FLAC__StreamDecoder* decoder;
    std::vector<int> reservoir;   // the last frame handed on, channel after channel
    juce::int64 bufferStart = 0, nextSample = 0;
    int bufferCount = 0;
    bool haveStreamInfo = false, scanning = false, positionKnown = true, frameWritten = false;
    bool errorSeen = false, reportedFailure = false;
    juce::String errorText;

    JUCE_DECLARE_NON_COPYABLE (QLFLACReader)
};
}

juce::AudioFormatReader* QLFLACAudioFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;

    const auto start = stream->getPosition();
    auto reader = std::make_unique<QLFLACReader> (stream);
    if (reader->open())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
    {
        reader->input = nullptr;   // the caller keeps the stream, where it was
        stream->setPosition (start);
    }
    return nullptr;
}
