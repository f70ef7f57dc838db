#include "metadata/writerbase/AudioWriter.h"

int AudioWriter::write (const juce::AudioBuffer<float>&, int, int)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/AudioWriter, line 34: write is not provided by this writer");
    return 0;
}
