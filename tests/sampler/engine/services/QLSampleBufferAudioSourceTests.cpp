/*
 * Reads a ten-sample mono sound through a source in blocks of four, with a stereo block that shows
 * what happens to a channel the sound lacks. The sound holds 1 to 10, so no sample of it can be
 * mistaken for silence.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/services/QLSampleBufferAudioSource.h"

TEST (QLSampleBufferAudioSource, CopiesWhatRemainsIntoSharedChannelsAndAdvancesOnlyWhenAsked)
{
    juce::AudioBuffer<float> sound (1, 10);
    for (int i = 0; i < 10; ++i)
        sound.setSample (0, i, (float) (i + 1));

    QLSampleBufferAudioSource source (sound);
    source.prepareToPlay (4, 48000.0);
    juce::AudioBuffer<float> block (2, 4);
    block.applyGain (0.0f);
    // Both channels start at 9, so a zero afterwards must have been written by the source.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 9.0f, 4);

    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 4));
    // Advancing is off until asked for, so another call would read the same four samples again.
    EXPECT_EQ (source.getReadPosition(), 0);
    EXPECT_EQ (block.getSample (0, 3), 4.0f);
    EXPECT_EQ (block.getSample (1, 0), 0.0f);   // cleared: the sound has no second channel

    source.setAdvancing (true);
    // Only samples 8 and 9 remain, with values 9 and 10; the rest of the block has to be cleared.
    source.setReadPosition (8);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 4));
    EXPECT_EQ (source.getReadPosition(), 10);
    EXPECT_EQ (block.getSample (0, 0), 9.0f);
    EXPECT_EQ (block.getSample (0, 1), 10.0f);
    EXPECT_EQ (block.getSample (0, 2), 0.0f);

    // Reading at the end gives a silent block and leaves the position at 10.
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 4));
    EXPECT_EQ (source.getReadPosition(), 10);
    EXPECT_EQ (block.getMagnitude (0, 0, 4), 0.0f);
}
