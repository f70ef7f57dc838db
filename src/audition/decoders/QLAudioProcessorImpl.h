#pragma once

#include "QLJuce.h"

#include <atomic>
#include <memory>

#include "audition/buffers/QLAudioRingBuffer.h"

/**
    One decoder of one sound: it decodes ahead into its own ring (fill) and hands blocks out of
    that ring in the caller's block size (getNextAudioBlock), keeping its own read position, play
    limits and loop point. Counting is in 64-bit frames; callers outside see fractions or seconds
    through QTAudioProcessor, which owns one implementation.

    Threads: fill runs on the read-ahead thread (buffered) or on the delivering thread
    (unbuffered); delivery on the audio or conversion thread; seek and the limit setters on the
    message thread while nothing delivers. The counters that the message thread and the audio
    thread both read are atomics.
*/
class QLAudioProcessorImpl
{
public:
    virtual ~QLAudioProcessorImpl();

    /** Opens the source; an empty text on success, else the error text. */
    virtual juce::String open (const juce::String& path);

    /** Frames waiting in the ring (0 without channels). */
    virtual int getNumReady();

    /** Decodes up to that many frames into the ring (0: as many as fit); true when it decoded. */
    virtual bool fill (int frames) = 0;

    virtual void prepare (int blockSize);
    virtual void getNextAudioBlock (const juce::AudioSourceChannelInfo& info);
    virtual void reset() {}
    virtual void releaseResources() {}
    virtual bool seek (juce::int64 frame, bool decoderOnly) = 0;

    /** The process-wide count of underruns so far (a ring found empty before the end of stream). */
    static int getUnderrunCount() noexcept;

    std::atomic<bool> looping { false };
    std::atomic<juce::int64> framesDelivered { 0 };
    juce::uint32 numChannels = 0;
    juce::int64 totalLength = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::atomic<juce::int64> readPosition { 0 };
    std::atomic<juce::int64> endFrame { 0 };
    std::atomic<juce::int64> startFrame { 0 };
    std::atomic<juce::int64> loopStartFrame { 0 };
    std::atomic<bool> endOfStream { false };
    std::atomic<bool> finished { false };
    std::atomic<juce::int64> remaining { 0 };
    std::atomic<int> deliveredCount { 0 };
    std::atomic<bool> wrapped { false };
    /** Set when decoding stopped short of the sound's length: a damaged file, or one that holds
        fewer frames than its header says (the rest would have been silence). */
    std::atomic<bool> decodingFailed { false };

    /** The most channels a sound may have for audition (the chain's buffers hold a block of
        each); a reader also refuses more channels than its file's data can hold one sample of. */
    static constexpr int maxChannels = 1024;

protected:
    /** Creates the ring for numChannels (above 0): 1,048,576 frames of each, or fewer where the
        sound is shorter or so wide that the ring would hold more than ringBudgetSamples. */
    void createRing (juce::int64 soundFrames = ringFrames);

    static constexpr int ringFrames = 1048576;
    /** The most samples the ring holds over all channels: a second or more of 64 channels. */
    static constexpr juce::int64 ringBudgetSamples = (juce::int64) 64 * ringFrames;
    /** The fewest frames a ring holds: two blocks of the decoder's. */
    static constexpr int minRingFrames = 16384;

    juce::HeapBlock<float> scratch;
    juce::int64 scratchCapacity = 0;
    std::unique_ptr<QLAudioRingBuffer> ring;
    juce::AudioBuffer<float> temporary;
};
