#pragma once

#include "audition/decoders/QLAudioProcessorImpl.h"

#include <atomic>
#include <memory>
#include <vector>

/**
    The decoder for everything the framework's format readers understand (WAV, AIFF, FLAC,
    Ogg Vorbis, MP3), opened from a path or from a stream (a file stream or an http stream).
    All instances share one juce::AudioFormatManager with the basic formats, created by the first
    reader and deleted with the last; the application keeps one reader alive from start-up to
    shutdown so the manager is not rebuilt for every file.

    Decode buffers are sized once at open to the ring's free space, so fill never allocates.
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

    bool fill (int frames) override;
    bool seek (juce::int64 frame, bool decoderOnly) override;

    /** Skips a leading ID3v2 tag: true when one was found and skipped, else the stream is back
        where it was. */
    static bool skipID3v2Tag (juce::InputStream& stream);

    /** Converts one integer sample as the decoders do. */
    static float convertIntegerSample (int sample) noexcept;

    /** The shared format manager (exists while any reader does). */
    static juce::AudioFormatManager* getSharedFormatManager();

private:
    juce::String setUpReader (const juce::String& failureText);

    std::shared_ptr<juce::AudioFormatReader> reader;
    juce::HeapBlock<int*> channelPointers;
    std::vector<std::vector<int>> decodeBuffers;
    juce::HeapBlock<float> interleaving;
    int decodeCapacity = 0;
    juce::int64 decodePosition = 0;
    std::atomic<int> busy { 0 };
    bool loggedReadFailure = false;
    juce::AudioFormatManager* formatManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE (JUCEReader)
};
