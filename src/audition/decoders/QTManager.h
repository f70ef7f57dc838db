#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class QTAudioProcessor;

/**
    Makes decoders: chooses the reader for a path or http URL by scheme and extension and wraps
    it in a QTAudioProcessor. Stateless; the functions are static and need no instance.

    Http URLs are read through the stream factory installed with setHttpStreamFactory (the
    streamed-audition reader, with range requests); without one, through JUCE's own URL stream.
*/
class QTManager
{
public:
    using HttpStreamFactory = std::function<std::unique_ptr<juce::InputStream> (const juce::String& url)>;

    /** Null when no reader fits or the file cannot be opened. The error text of every attempt
        that failed is logged and handed to onError (when given), on the calling thread before
        the call returns. */
    static std::unique_ptr<QTAudioProcessor> createProcessor (const juce::String& path, bool buffered, int readSize,
                                                              std::function<void (const juce::String&)> onError = {});

    /** An unbuffered decoder over a sound in memory; null for an empty pointer. */
    static std::unique_ptr<QTAudioProcessor> createProcessorForBuffer (std::shared_ptr<juce::AudioBuffer<float>> buffer,
                                                                       double sampleRate);

    static void setHttpStreamFactory (HttpStreamFactory factory);
};
