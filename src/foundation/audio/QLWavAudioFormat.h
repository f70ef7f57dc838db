#pragma once

#include "QLJuce.h"

/**
    The program's WAV and RF64 reader: the framework's WAV format (name, extensions, writer)
    whose readers decode the samples of a stream checked by QLPCMChunkLayout and never parse the
    file's own chunks. QLAudioFormats::registerFormats puts it in place of the framework's; the
    metadata of a file is read by the program's chunk walk (PCMReader), not by this reader.
*/
class QLWavAudioFormat : public juce::WavAudioFormat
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
