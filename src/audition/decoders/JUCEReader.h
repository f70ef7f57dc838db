#pragma once

#include "audition/decoders/QLAudioProcessorImpl.h"

#include <atomic>
#include <memory>

/**
    The decoder for everything the framework's format readers understand (WAV, AIFF, FLAC,
    Ogg Vorbis, MP3), opened from a path or from a stream (a file stream or an http stream).
    All instances share one juce::AudioFormatManager with the basic formats, created by the first
    reader and deleted with the last; the application keeps one reader alive from start-up to
    shutdown so the manager is not rebuilt for every file.

    A fill decodes as much as it is asked for (or as the ring has room for), a block of 8192
    frames at a time: the decode and conversion buffers are made once at open at that size, so
    fill never allocates, and a block is converted and copied into the ring while it is still in
    the cache (decoding a whole ring's worth at once touched tens of megabytes of fresh memory
    for every sound).
    Integer sources are turned into float as x * 2^-31 and then have 0.1 added and subtracted in
    single precision: stored conversions and checksums were made that way, and it flushes the
    smallest values to zero.
*/
class JUCEReader : public QLAudioProcessorImpl
{
public:
    JUCEReader();
    ~JUCEReader() override;

    juce::String open (const juce::String& path) override;

    /** Opens from a stream (taken over, also on failure); hint "ogg" uses the Ogg Vorbis format
        directly, anything else lets the format manager pick. */
    juce::String openStream (std::unique_ptr<juce::InputStream> stream, const juce::String& hint);

    /** Takes over a reader made elsewhere (an in-house format, a test reader); "no channels
        found." for a reader without channels or none. */
    juce::String adoptReader (std::unique_ptr<juce::AudioFormatReader> newReader);

    /** Whether the file's samples are floating point (false without a reader). */
    bool decodesFloatingPoint() const noexcept  { return reader != nullptr && reader->usesFloatingPointData; }

    bool fill (int frames) override;
    bool seek (juce::int64 frame, bool decoderOnly) override;

    /** Skips a leading ID3v2 tag: true when one was found and skipped, else the stream is back
        where it was. */
    static bool skipID3v2Tag (juce::InputStream& stream);

    /** Converts one integer sample as the decoders do: s / 2^(bits-1) (QLSampleConversion). */
    static float convertIntegerSample (int sample) noexcept;
    /** convertIntegerSample for each of count samples, giving the same values. */
    static void convertIntegerSamples (const int* in, float* out, int count) noexcept;

    /** A reader of the file through a read buffer of that many bytes, by the first format that
        takes its name, or null. The readers of WAV and AIFF ask for exactly the bytes of the
        frames they decode and fill what the file lacks with silence; for them *shortRead (when
        given) points at a flag, owned with the reader, that turns true once the file gave fewer
        bytes than a read asked: the file holds less than its header says. Null for the others. */
    static juce::AudioFormatReader* createBufferedReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                          int bufferBytes, const std::atomic<bool>** shortRead);

    /** The shared format manager (exists while any reader does). */
    static juce::AudioFormatManager* getSharedFormatManager();

private:
    juce::String setUpReader (const juce::String& failureText);
    /** Why a file no reader opened cannot be played: its channel count when the format chunk
        claims more than audition plays, else that no reader took it. */
    juce::String unopenedRefusal (const juce::File& file) const;

    void convertIntoRing (int count, bool floats);

    static constexpr int decodeFrames = 8192;

    std::shared_ptr<juce::AudioFormatReader> reader;
    juce::HeapBlock<int*> channelPointers;
    juce::HeapBlock<int> decodeStorage;
    juce::AudioBuffer<float> converted;
    juce::int64 decodePosition = 0;
    std::atomic<int> busy { 0 };
    const std::atomic<bool>* shortRead = nullptr;
    juce::int64 sourceBytes = -1;   // the size of the file or stream read; -1 when unknown
    bool loggedReadFailure = false;
    juce::AudioFormatManager* formatManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE (JUCEReader)
};
