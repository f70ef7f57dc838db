#include "foundation/audio/QLMPEGAudioFormat.h"
#include "foundation/audio/QLSampleConversion.h"

#include "foundation/audio/QLFLACAudioFormat.h"
#include "foundation/audio/QLOggVorbisAudioFormat.h"
#include "foundation/audio/QLAiffAudioFormat.h"
#include "foundation/audio/QLWavAudioFormat.h"
#include "platform/text/QLUTF8Text.h"

#include <mpg123.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace
{
const char* const qlMPEGFormatName = "MP3 file";

// mpg123's reader callbacks over a juce::InputStream (the handle is the stream).
ssize_t qlMPEGRead (void* handle, void* buffer, size_t bytes)
{
    auto* stream = static_cast<juce::InputStream*> (handle);
    const auto wanted = (int) juce::jmin (bytes, (size_t) std::numeric_limits<int>::max());
    const int got = stream->read (buffer, wanted);
    return got < 0 ? -1 : (ssize_t) got;
}

off_t qlMPEGSeek (void* handle, off_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (handle);
    juce::int64 target = (juce::int64) offset;
    if (whence == SEEK_CUR)
        target += stream->getPosition();
    else if (whence == SEEK_END)
    {
        const auto total = stream->getTotalLength();
        if (total < 0)
            return (off_t) -1;
        target += total;
    }
    if (target < 0 || ! stream->setPosition (target))
        return (off_t) -1;
    return (off_t) stream->getPosition();
}

bool qlMPEGInitialise()
{
    // Older libraries want one call before any handle exists; it is not safe to race.
    static std::once_flag once;
    static bool ready = false;
    std::call_once (once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

class QLMPEGReader : public juce::AudioFormatReader
{
public:
    /** The reader takes the stream; mpg123 reads it through `reading` when there is one (a buffer
        over it). */
    QLMPEGReader (juce::InputStream* stream, mpg123_handle* decoder, long rate, int channels, juce::int64 frames,
                  std::unique_ptr<juce::InputStream> reading)
        : juce::AudioFormatReader (stream, qlMPEGFormatName), handle (decoder), buffered (std::move (reading))
    {
        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = frames;
    }

    ~QLMPEGReader() override
    {
        mpg123_close (handle);
        mpg123_delete (handle);
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        const int channels = (int) numChannels;
        bool ok = true;

        if (startSampleInFile != position && ! failed)
        {
            const auto reached = mpg123_seek (handle, (off_t) juce::jmax ((juce::int64) 0, startSampleInFile), SEEK_SET);
            if (reached < 0)
                failed = true;
            else
            {
                // A read from before the end after reaching it (a loop, a second play) decodes
                // again.
                position = (juce::int64) reached;
                ended = false;
            }
        }

        // Frames before the first one the decoder can give (a seek that fell short) are silence.
        int written = 0;
        if (! failed && position > startSampleInFile)
            written = (int) juce::jmin ((juce::int64) numSamples, position - startSampleInFile);
        QLSampleConversion::clearChannels (destSamples, numDestChannels, startOffsetInDestBuffer, written);

        while (written < numSamples && ! failed && ! ended)
        {
            const int wanted = juce::jmin (numSamples - written, chunkFrames);
            interleaved.resize ((size_t) (wanted * channels));
            size_t bytes = 0;
            const int status = mpg123_read (handle, interleaved.data(), interleaved.size() * sizeof (float), &bytes);
            const int got = (int) (bytes / (sizeof (float) * (size_t) channels));

            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destSamples[c] == nullptr)
                    continue;
                auto* to = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer + written;
                if (c >= channels)
                    std::memset (to, 0, sizeof (float) * (size_t) got);
                else
                    for (int i = 0; i < got; ++i)
                        to[i] = interleaved[(size_t) (i * channels + c)];
            }
            written += got;
            position += got;

            if (status == MPG123_DONE)
                ended = true;
            else if (status != MPG123_OK && status != MPG123_NEW_FORMAT && status != MPG123_NEED_MORE)
            {
                juce::Logger::writeToLog ("MP3 decoding failed: " + QLUTF8Text::toString (mpg123_strerror (handle)));
                ok = false;
                failed = true;
            }
            else if (got == 0 && status != MPG123_NEW_FORMAT)
                ended = true;   // nothing more comes from a stream that has run dry
        }

        // A stream that ends well before the length its Info header gave holds less sound than
        // it says (a cut-off download or copy): the read fails rather than handing on silence as
        // sound. Tools that edit or trim MP3s leave headers that count a frame or two more than
        // the stream holds; a stream that decoded cleanly to an end that close is whole, and
        // its length becomes the frames it holds (callers that read to the length they were
        // given see it shrink at the end). Without the header the length was counted from the
        // frames themselves.
        const auto claimedEnd = juce::jmin (startSampleInFile + numSamples, lengthInSamples);
        const auto staleCountSlack = (juce::int64) staleHeaderFrames * (juce::int64) juce::jmax (0, mpg123_spf (handle));
        if (ended && ! failed && startSampleInFile + written < claimedEnd)
        {
            if (lengthInSamples - position > staleCountSlack)
            {
                if (! reportedShort)
                    juce::Logger::writeToLog ("MP3 decoding failed: the stream ends "
                                              + juce::String (lengthInSamples - position) + " frames before its length");
                reportedShort = true;
                ok = false;
            }
            else
            {
                lengthInSamples = position;
            }
        }

        // The end of the stream and what follows it are silence, as for every reader.
        QLSampleConversion::clearChannels (destSamples, numDestChannels, startOffsetInDestBuffer + written, numSamples - written);
        return ok;
    }

private:
    static constexpr int chunkFrames = 4096;
    /** The most MPEG frames an Info header may count beyond the stream's end for the stream to
        be read as whole. */
    static constexpr int staleHeaderFrames = 2;

    mpg123_handle* handle;
    /** Goes before the stream under it, which the base class deletes. */
    std::unique_ptr<juce::InputStream> buffered;
    std::vector<float> interleaved;
    juce::int64 position = 0;
    bool ended = false, failed = false, reportedShort = false;

    JUCE_DECLARE_NON_COPYABLE (QLMPEGReader)
};
}

QLMPEGAudioFormat::QLMPEGAudioFormat() : juce::AudioFormat (qlMPEGFormatName, ".mp3") {}

QLMPEGAudioFormat::~QLMPEGAudioFormat() = default;

juce::Array<int> QLMPEGAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> QLMPEGAudioFormat::getPossibleBitDepths()
{
    return { 32 };
}

juce::AudioFormatReader* QLMPEGAudioFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    const auto refuse = [&]() -> juce::AudioFormatReader*
    {
        if (deleteStreamIfOpeningFails)
            delete stream;
        return nullptr;
    };

    if (stream == nullptr || ! qlMPEGInitialise())
        return refuse();

    int error = MPG123_OK;
    auto* handle = mpg123_new (nullptr, &error);
    if (handle == nullptr)
        return refuse();

    const auto start = stream->getPosition();
    const auto fail = [&]() -> juce::AudioFormatReader*
    {
        mpg123_close (handle);
        mpg123_delete (handle);
        stream->setPosition (start);
        return refuse();
    };

    // Gapless on (the encoder's delay and padding are not sound), quiet (no messages on the
    // console), floats out. A file whose first frame lies far behind junk is not MP3 to us: the
    // other formats are asked first, and any file at all would otherwise sync somewhere. The
    // ID3v2 tag is skipped, not parsed: the tag reader reads it within its bounds, and parsing
    // takes the whole tag into memory however large its header says it is (a 200 MB picture).
    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_SKIP_ID3V2, 0.0);
    mpg123_param (handle, MPG123_RESYNC_LIMIT, 4096, 0.0);

    // mpg123 reads every frame's header and then its body, each a read of its own, and over a
    // file each is a system call (the length scan of a long file makes tens of thousands): it
    // reads a buffer over the stream. A stream in memory is read as it is.
    std::unique_ptr<juce::InputStream> buffered;
    if (dynamic_cast<juce::MemoryInputStream*> (stream) == nullptr && dynamic_cast<juce::BufferedInputStream*> (stream) == nullptr)
        buffered = std::make_unique<juce::BufferedInputStream> (stream, 65536, false);
    auto* source = buffered != nullptr ? buffered.get() : stream;

    if (mpg123_replace_reader_handle (handle, qlMPEGRead, qlMPEGSeek, nullptr) != MPG123_OK
        || mpg123_open_handle (handle, source) != MPG123_OK)
        return fail();

    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 || channels > 2)
        return fail();

    // One output format for the whole stream: the first frame's rate and channels, as floats.
    mpg123_format_none (handle);
    if (mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32) != MPG123_OK)
        return fail();

    // The Info header's frame count, delay and padding give the exact length at once (a
    // streamed file is not read to its end first); without them every frame's header is read.
    // A stream that cannot seek back cannot be scanned and gives the decoder's estimate.
    const bool seekable = source->getTotalLength() > 0;
    long encoderDelay = -1;
    const bool fromInfoHeader = mpg123_getstate (handle, MPG123_ENC_DELAY, &encoderDelay, nullptr) == MPG123_OK && encoderDelay >= 0;
    if (seekable && ! fromInfoHeader && mpg123_scan (handle) != MPG123_OK)
        return fail();
    const auto frames = (juce::int64) mpg123_length (handle);
    if (frames <= 0)
        return fail();

    if (seekable && mpg123_seek (handle, 0, SEEK_SET) < 0)
        return fail();

    return new QLMPEGReader (stream, handle, rate, channels, frames, std::move (buffered));
}

void QLAudioFormats::registerFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new QLWavAudioFormat(), true);
    formats.registerFormat (new QLAiffAudioFormat(), false);
    formats.registerFormat (new QLFLACAudioFormat(), false);
    formats.registerFormat (new QLOggVorbisAudioFormat(), false);
    formats.registerFormat (new QLMPEGAudioFormat(), false);
}
