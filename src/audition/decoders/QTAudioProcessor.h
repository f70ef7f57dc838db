#pragma once

#include "QLJuce.h"

#include <atomic>
#include <memory>

class QLAudioProcessorImpl;

/**
    One decoder as a juce::PositionableAudioSource: the audition chain, the conversion engine and
    the overview builder read sounds through it. It owns its implementation (a QLAudioProcessorImpl).

    Buffered (the audition player): decoding is done by the "Audio Buffer Reader" thread, which
    the processor joins at prepare and leaves at release, so the audio thread only copies out of
    the ring. Unbuffered: each block decodes on the calling thread first (read size -1: as many
    frames as the block, 0: as many as the ring holds, else that count).

    Made by QTManager::createProcessor; owned by whoever took it (the split source of a chain).
*/
class QTAudioProcessor : public juce::PositionableAudioSource
{
public:
    QTAudioProcessor (std::unique_ptr<QLAudioProcessorImpl> implementation, bool buffered, int readSize);
    ~QTAudioProcessor() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 frame) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool) override {}

    int getSampleRate() const;
    int getNumChannels() const;
    float getPositionFraction() const;
    double getPositionSeconds() const;
    double getTotalSeconds() const;
    double getAuditionedSeconds() const;

    /** True without an implementation; false while looping; else whether delivery found the ring
        empty after the end of stream. */
    bool isFinished() const;
    bool isEndOfStream() const;
    /** Whether decoding stopped before the sound's length (QLAudioProcessorImpl::decodingFailed). */
    bool hasDecodingFailed() const;
    juce::int64 getRemaining() const;
    int takeDeliveredCount();
    bool hasWrapped() const;

    void setLoop (bool shouldLoop);
    void setStartFrame (juce::int64 frame);
    /** 0 or more than the total means the total. */
    void setEndFrame (juce::int64 frame);
    void setStartFraction (double fraction);
    /** A result below 1 frame or beyond the total means the total. */
    void setEndFraction (double fraction);
    void setLoopStartFraction (double fraction);
    juce::int64 getEndFrame() const;
    juce::int64 getStartFrame() const;
    juce::int64 getLoopStartFrame() const;

    /** The read-ahead thread's entry. */
    bool fillBuffer();

    bool isBuffered() const noexcept  { return buffered; }
    QLAudioProcessorImpl* getImplementation() const noexcept  { return implementation.get(); }

    std::atomic<bool> paused { false };

private:
    int readSize;
    bool buffered;
    std::unique_ptr<QLAudioProcessorImpl> implementation;
    std::atomic<int> prepared { 0 };

    JUCE_DECLARE_NON_COPYABLE (QTAudioProcessor)
};
