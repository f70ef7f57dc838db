#pragma once

#include "QLJuce.h"
#include "audition/chain/QLReadChainStages.h"

#include <atomic>

/**
    Plays one or several decoders as one multichannel source: a split multi-mono set (one file per
    channel) becomes one channel per file, a single file passes through with its own channels (a
    mono one fills every channel of the caller's block). It can skip leading silence: with skip
    silence armed, blocks quieter than the "skipSilenceAudioLevel" preference are discarded until
    the first sound (or the end), whose position is kept.

    Owns its decoders. One lock guards the list and the mix buffer, so sources can be added or
    removed from another thread while a reader is active; position, length and end queries read
    the first decoder without it. The audition player and the transfer, waveform and spectrum read
    chains construct it.
*/
class SplitAudioSource : public QLSplitSourceStage
{
public:
    SplitAudioSource();
    ~SplitAudioSource() override;

    /** Ignored when null or present already; prepares a newcomer when this source is prepared. */
    void addSource (QTAudioProcessor* decoder) override;
    void removeAllSources() override;
    void setSkipSilence (bool shouldSkip) override;

    /** One source: its channel count; otherwise the number of sources. */
    int getNumChannels() const override;
    /** False with no sources; else the first decoder's end test. */
    bool isFinished() const;
    int getNumSources() const;
    QTAudioProcessor* getSource (int index) const;

    juce::int64 getFirstSoundPosition() const noexcept  { return firstSoundPosition; }
    bool hasFoundSound() const noexcept                 { return soundFound; }
    float getSilenceLevel() const noexcept              { return silenceLevel; }
    /** Whether quiet blocks are still being skipped (setSkipSilence, until sound is found). */
    bool isSkippingSilence() const noexcept             { return skipSilence; }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 frame) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override  { return false; }
    void setLooping (bool) override {}

private:
    void readSources (const juce::AudioSourceChannelInfo& info);

    juce::Array<QTAudioProcessor*> sources;
    juce::BigInteger deleteFlags;
    juce::CriticalSection lock;
    juce::AudioBuffer<float> mixBuffer;
    double sampleRate = 0.0;
    int blockSize = 0;
    std::atomic<bool> skipSilence { false };
    std::atomic<bool> soundFound { false };
    std::atomic<juce::int64> firstSoundPosition { 0 };
    float silenceLevel = -85.0f;

    JUCE_DECLARE_NON_COPYABLE (SplitAudioSource)
};

/** The audition player's name for the same class. */
using QLSplitAudioSource = SplitAudioSource;
