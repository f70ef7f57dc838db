#pragma once

#include "rewire/QLAudioBuffer.h"

#include <atomic>

/**
    Sits between the link thread, which stores the main program's fixed 10 x 1024 blocks, and
    the host's audio thread, which takes blocks of its own size. Keeps the output silent while
    buffering (after a start, an underrun, an overflow or a flush) until more than the target
    fill level, max (2048, 2 x host block), is stored. Owned by the device's Initializer.

    Only the consumer (driveAudio) ever moves the ring's read position: a flush from the link
    thread, by command or on overflow, raises a flag that the next drive call acts on, so the
    producer never resets positions under the consumer's feet.
*/
class Streamer
{
public:
    static constexpr int numChannels = 10;
    static constexpr int ringFrames = 262144;
    static constexpr int minimumTarget = 2048;

    Streamer();

    int getNumReady() const noexcept  { return audio.getNumReady(); }
    int targetFill() const noexcept   { return juce::jmax (minimumTarget, 2 * hostBlockSize.load (std::memory_order_relaxed)); }

    /** Link thread: whether to ask for another block. */
    bool samplesWanted() const;
    /** Link thread: the frames-wanted field of the next request. */
    int samplesToRequest() const;
    /** Link thread: stores one received block; an overflow drops it and flushes. */
    void storeAudio (const float* const* channels, int numFrames, int numChannelsGiven);

    /** Audio thread: fills the requested channels of one host block. */
    void driveAudio (const qlrewire::DriveAudioInput& input);

    /** Any thread: empties the ring (done by the next drive call) and enters buffering. */
    void flush();

    static bool isBuffering() noexcept  { return buffering.load(); }
    /** The process starts buffering; tests start each case from there. */
    static void resetBufferingState() noexcept  { buffering = true; }

    std::atomic<int> sampleRate { 0 };
    /** The value that queryStreamerValue reports; kept, never set. */
    std::atomic<int> streamerValue { 0 };

private:
    void silence (const qlrewire::DriveAudioInput& input, int frames) const;

    QLAudioBuffer audio;
    std::atomic<int> hostBlockSize { 0 };
    bool requestedChannels[numChannels] {};
    std::atomic<bool> flushPending { false };

    // One flag for every streamer of the process, as the device has always had.
    static std::atomic<bool> buffering;

    JUCE_DECLARE_NON_COPYABLE (Streamer)
};
