#pragma once

#include "QLJuce.h"

/**
    The program's AIFF and AIFF-C reader: the framework's AIFF format (name, extensions, writer)
    whose readers decode the samples of a stream checked by QLPCMChunkLayout (COMM and SSND only;
    the file's markers, instrument and text chunks never reach the framework's parser).
    QLAudioFormats::registerFormats puts it in place of the framework's.
*/
class QLAiffAudioFormat : public juce::AiffAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** None: the framework's mapped reader parses the whole file's chunks. */
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File&) override  { return nullptr; }
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream* stream) override
    {
        delete stream;
        return nullptr;
    }
};
