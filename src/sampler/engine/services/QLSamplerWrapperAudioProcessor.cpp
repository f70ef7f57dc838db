/*
 * Forwards each playback call to the wrapped sampler, with the two optional hooks run on either
 * side of its render.
 */
#include "sampler/engine/services/QLSamplerWrapperAudioProcessor.h"

QLSamplerWrapperAudioProcessor::QLSamplerWrapperAudioProcessor (juce::AudioProcessor& s)
    : QLPlainAudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      sampler (s)
{
}

void QLSamplerWrapperAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    // The layout is set before preparing, so the sampler prepares with two channels each way.
    sampler.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    sampler.prepareToPlay (sampleRate, blockSize);
}

void QLSamplerWrapperAudioProcessor::releaseResources()
{
    sampler.releaseResources();
}

void QLSamplerWrapperAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (triggerHook)
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn())
            {
                triggerHook();
                // One note-on is enough: a chord fires the hook once per block.
                break;
            }

    sampler.processBlock (buffer, midi);
    if (recorderHook)
        recorderHook (buffer);
}
