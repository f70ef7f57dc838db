/*
 * Checks the frame ring between decoding and playback: how much it holds, what a refused call
 * leaves behind, and how differing channel counts are matched. Reads and writes report success as
 * a bool, and the destinations are prefilled with marker values to show which samples were
 * written.
 */
#include "QLTestSupport.h"

#include "audition/buffers/QLAudioRingBuffer.h"

TEST (QLAudioRingBuffer, HoldsAtMostCapacityMinusOneFramesAndRefusesOversizedWrites)
{
    QLAudioRingBuffer ring (2, 8);
    std::vector<float> left (8, 0.25f), right (8, -0.25f);
    const float* channels[] = { left.data(), right.data() };

    EXPECT_FALSE (ring.writeChannels (channels, 8));
    EXPECT_EQ (ring.getNumReady(), 0);
    // Seven frames is the most a ring of eight takes. Writes are all or nothing: the eight above
    // stored none.
    EXPECT_TRUE (ring.writeChannels (channels, 7));
    EXPECT_EQ (ring.getNumReady(), 7);
    EXPECT_FALSE (ring.writeChannels (channels, 1));
    EXPECT_EQ (ring.getNumReady(), 7);
}

TEST (QLAudioRingBuffer, ReadingAnEmptyRingReturnsFalseAndLeavesTheDestination)
{
    QLAudioRingBuffer ring (1, 16);
    std::vector<float> destination (4, 9.0f);
    float* out[] = { destination.data() };
    // A failed read does not clear the destination, so a caller that needs silence has to write it
    // itself.
    EXPECT_FALSE (ring.read (out, 4, 1));
    EXPECT_EQ (destination, std::vector<float> (4, 9.0f));
}

TEST (QLAudioRingBuffer, MonoRingFillsEveryDestinationAndWideDestinationsGetSilence)
{
    QLAudioRingBuffer mono (1, 16);
    const float samples[] = { 0.1f, 0.2f, 0.3f };
    const float* in[] = { samples };
    ASSERT_TRUE (mono.writeChannels (in, 3));

    std::vector<float> a (3), b (3);
    float* out[] = { a.data(), b.data() };
    ASSERT_TRUE (mono.read (out, 3, 2));
    EXPECT_EQ (a, std::vector<float> ({ 0.1f, 0.2f, 0.3f }));
    EXPECT_EQ (b, a);

    QLAudioRingBuffer stereo (2, 16);
    const float interleaved[] = { 1.0f, -1.0f, 2.0f, -2.0f };
    ASSERT_TRUE (stereo.writeInterleaved (interleaved, 2));
    // The 5.0 marks the third channel, so the zeros expected later must have been written by the
    // read.
    std::vector<float> l (2), r (2), extra (2, 5.0f);
    float* three[] = { l.data(), r.data(), extra.data() };
    ASSERT_TRUE (stereo.read (three, 2, 3));
    EXPECT_EQ (l, std::vector<float> ({ 1.0f, 2.0f }));
    EXPECT_EQ (r, std::vector<float> ({ -1.0f, -2.0f }));
    EXPECT_EQ (extra, std::vector<float> ({ 0.0f, 0.0f }));
}

TEST (QLAudioRingBuffer, WriteWithFewerSourceChannelsWritesSilenceIntoTheRest)
{
    QLAudioRingBuffer ring (2, 16);
    const float left[] = { 0.5f, 0.5f };
    const float* in[] = { left };
    // The last argument says that the array holds one channel; the ring has two and must not look
    // for a second pointer.
    ASSERT_TRUE (ring.writeChannels (in, 2, 1));
    std::vector<float> l (2), r (2, 7.0f);
    float* out[] = { l.data(), r.data() };
    ASSERT_TRUE (ring.read (out, 2, 2));
    EXPECT_EQ (r, std::vector<float> ({ 0.0f, 0.0f }));

    // Wrapping around the end keeps the order.
    for (int round = 0; round < 5; ++round)
    {
        // With the two frames above, five rounds of three make 17 frames in a ring of 16, so the
        // last round crosses the end. The values change with the round, so stale frames would be
        // noticed.
        const float values[] = { (float) round, (float) round + 0.5f, (float) round + 0.25f };
        const float* v[] = { values, values };
        ASSERT_TRUE (ring.writeChannels (v, 3));
        std::vector<float> x (3), y (3);
        float* o[] = { x.data(), y.data() };
        ASSERT_TRUE (ring.read (o, 3, 2));
        EXPECT_EQ (x, std::vector<float> (values, values + 3));
    }
}
