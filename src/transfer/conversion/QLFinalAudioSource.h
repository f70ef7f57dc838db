#pragma once

#include "QLJuce.h"
#include "audition/chain/QLReadChainStages.h"
#include "sampler/engine/output/SpeakerProtection.h"

#include <atomic>

/**
    The last stage of every read chain: the listening gain (a fader value applied as gain^4, times
    a linear trim), fold to mono, the peak of channel 0 (signed maximum) and a loudspeaker
    protection that silences runaway output: 500 blocks in all since the last prepare whose
    channel-0 RMS is above 15 mute it, and it unmutes after more than 100 blocks at or below
    0.0001. Denormals are flushed while it runs.

    The audition player writes gain, trim and fold to mono (QLFinalStage's controls) and switches
    processing on in play and off in stop; one thread reads the stage at a time, so these are plain
    atomics and no lock.
*/
class QLFinalAudioSource : public QLFinalStage
{
public:
    QLFinalAudioSource (juce::AudioSource* input, bool ownsInput);
    ~QLFinalAudioSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    juce::AudioSource* getInput() const noexcept  { return input; }

    std::atomic<double> framesServed { 0.0 };
    int blockSize = 512;
    SpeakerProtection protection;

private:
    juce::AudioSource* input;
    bool ownsInput;

    JUCE_DECLARE_NON_COPYABLE (QLFinalAudioSource)
};
