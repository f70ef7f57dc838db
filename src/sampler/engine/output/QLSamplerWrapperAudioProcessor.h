#pragma once

#include "foundation/audio/QLPlainAudioProcessor.h"
#include "sampler/engine/midi/QLMidiLearn.h"
#include "sampler/engine/output/SpeakerProtection.h"

#include <functional>

class QLSamplerRecorder;

/**
    What the sound card runs while the sampler is the instrument: one block of the sampler, with
    around it the start of a recording armed on MIDI, the stems, the sampler's controllers for
    MIDI learn, the rest of the audition output chain (through the output recorder, which in
    sampler mode works on this buffer in place and records it) and speaker protection.

    While any file conversion runs (an offline render among them) blocks pass through untouched:
    the sampler is then driven by the conversion's thread alone. Neither the sampler nor the
    recorders are owned; the player builds one wrapper for its life.
*/
class QLSamplerWrapperAudioProcessor : public QLPlainAudioProcessor
{
public:
    QLSamplerWrapperAudioProcessor (juce::AudioProcessor* sampler, QLSamplerRecorder* outputRecorder, QLSamplerRecorder* stemRecorder);
    ~QLSamplerWrapperAudioProcessor() override;

    /** The sampler's separate outputs after its block (two channels a slot); none skips them. */
    std::function<const juce::AudioBuffer<float>* ()> stemsBuffer;

    /** What counts the file conversions in progress (transfer_derived installs the conversion
        engine's at start-up); without one no conversion is ever taken to run. */
    static void setConversionCounter (int (*counter)()) noexcept;

    const juce::String getName() const override  { return "SamplerWrapper"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool acceptsMidi() const override  { return true; }
    int getNumPrograms() override  { return 0; }

    const SpeakerProtection& getSpeakerProtection() const noexcept  { return speakerProtection; }

private:
    juce::AudioProcessor* sampler;
    QLSamplerRecorder* outputRecorder;
    QLSamplerRecorder* stemRecorder;
    QLMidiLearn::Ptr midiLearn;
    SpeakerProtection speakerProtection;
};
