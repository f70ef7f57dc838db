/*
 * Provides the fallbacks for writers: write takes nothing and logs, while writeIntegers converts a
 * block to floats and hands it to the virtual write.
 */
#include "metadata/writerbase/AudioWriter.h"

#include "foundation/audio/QLSampleConversion.h"

int AudioWriter::write (const juce::AudioBuffer<float>&, int, int)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/AudioWriter, line 34: write is not provided by this writer");
    return 0;
}

int AudioWriter::writeIntegers (const int* const* channels, int numChannels, int numSamples, int startSample)
{
    juce::AudioBuffer<float> floats (juce::jmax (1, numChannels), juce::jmax (0, numSamples));
    floats.clear();
    for (int c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr)
            QLSampleConversion::integersToFloats (channels[c] + startSample, floats.getWritePointer (c), numSamples);
    // The start offset was already applied during conversion, so the temporary buffer is written
    // from 0; null channels stay silent.
    return write (floats, numSamples, 0);
}
