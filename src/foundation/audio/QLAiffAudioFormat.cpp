/*
 * Leaves opening an AIFF stream, and deleting it on failure if asked, to QLPCMChunkLayout.
 */
#include "foundation/audio/QLAiffAudioFormat.h"

#include "foundation/audio/QLPCMChunkLayout.h"

juce::AudioFormatReader* QLAiffAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return QLPCMChunkLayout::createReader (sourceStream, deleteStreamIfOpeningFails, false);
}
