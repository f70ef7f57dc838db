/*
 * Opens WAV streams through QLPCMChunkLayout, whose final argument here asks for WAVE rather than
 * AIFF.
 */
#include "foundation/audio/QLWavAudioFormat.h"

#include "foundation/audio/QLPCMChunkLayout.h"

juce::AudioFormatReader* QLWavAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return QLPCMChunkLayout::createReader (sourceStream, deleteStreamIfOpeningFails, true);
}
