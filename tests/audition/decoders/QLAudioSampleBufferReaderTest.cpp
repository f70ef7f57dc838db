/*
 * Checks that a one-channel buffer is copied to both output channels from the position sought.
 */
#include "QLTestSupport.h"

#include "audition/decoders/QLAudioSampleBufferReader.h"

TEST (QLAudioSampleBufferReader, AMonoSoundPlaysOnEveryChannelFromThePosition)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, 100);
    // Each sample equals its index, so an output value tells which frame was read.
    for (int i = 0; i < 100; ++i)
        buffer->setSample (0, i, (float) i);
    QLAudioSampleBufferReader reader (buffer, 48000);
    ASSERT_TRUE (reader.seek (90, false));

    juce::AudioBuffer<float> out (2, 20);
    out.clear();
    // Only 10 of the 20 frames are asked for; the rest must stay cleared.
    reader.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 10));
    EXPECT_EQ (out.getSample (0, 0), 90.0f);
    EXPECT_EQ (out.getSample (1, 0), 90.0f);
    EXPECT_EQ (out.getSample (1, 9), 99.0f);
    EXPECT_EQ (out.getMagnitude (0, 10, 10), 0.0f);
}
