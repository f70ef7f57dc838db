#pragma once

#include "QLJuce.h"

#include <memory>

class QLWriteStatus;

/**
    A format writer over the framework's WAV or AIFF writer whose finished file says what those
    formats say, where the framework's writers do not:
    - an AIFF file's sound-data chunk ("SSND") counts its header and samples only; the pad byte
      that follows an odd number of sample bytes lies outside it (the framework counted it in,
      so an 8-bit mono file of odd length read as one sample longer);
    - a 32-bit WAV made as integer is tagged as integer PCM (the framework's WAV writer tags
      every 32-bit file as floating point); its samples go to the file as the integers given.
    The framework's writer writes everything; this one completes the file by closing it and then
    sets those header fields in place. Owned by whoever owns the format writer.
*/
class QLPCMHeaderWriter : public juce::AudioFormatWriter
{
public:
    /** Takes ownership of the framework's writer of the file at path; a header that cannot be
        completed is recorded in the status, when one is given, as the file's failure. */
    QLPCMHeaderWriter (juce::AudioFormatWriter* writer, const juce::File& file, bool integerWav,
                       std::shared_ptr<QLWriteStatus> status = nullptr);
    ~QLPCMHeaderWriter() override;

    bool write (const int** samples, int numSamples) override;
    bool flush() override;

    /** Sets the fields of a finished file in place; false when the file could not be read or
        written, or is neither WAV nor AIFF. */
    static bool mendHeader (const juce::File& file, bool integerWav);

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::File file;
    bool integerWav;
    std::shared_ptr<QLWriteStatus> status;

    JUCE_DECLARE_NON_COPYABLE (QLPCMHeaderWriter)
};
