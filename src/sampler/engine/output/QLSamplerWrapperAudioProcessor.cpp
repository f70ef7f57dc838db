/*
 * Renders one playback block through a fixed chain: recording trigger, sampler, stems, MIDI learn,
 * output recorder, speaker protection. The audio stages work on the caller's buffer in place, so
 * their order decides what each one sees. The conversion counter is a single pointer shared by all
 * wrappers; it is read at the start of each block, and a positive count skips the whole chain.
 */
#include "sampler/engine/output/QLSamplerWrapperAudioProcessor.h"

#include "sampler/engine/output/QLSamplerRecorder.h"

#include <atomic>

namespace
{
std::atomic<int (*)()> qlConversionCounter { nullptr };
}

void QLSamplerWrapperAudioProcessor::setConversionCounter (int (*counter)()) noexcept
{
    qlConversionCounter = counter;
}

QLSamplerWrapperAudioProcessor::QLSamplerWrapperAudioProcessor (juce::AudioProcessor* s, QLSamplerRecorder* output, QLSamplerRecorder* stems)
    : QLPlainAudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      sampler (s), outputRecorder (output), stemRecorder (stems),
      midiLearn (QLMidiLearn::getInstance())
{
    jassert (sampler != nullptr);
}

QLSamplerWrapperAudioProcessor::~QLSamplerWrapperAudioProcessor()
{
    midiLearn = nullptr;
}

void QLSamplerWrapperAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    speakerProtection.reset();
    if (sampler != nullptr)
    {
        // The layout, rate and block size are set on the sampler first, so that they already hold
        // while it prepares.
        sampler->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        sampler->prepareToPlay (sampleRate, blockSize);
    }
    if (outputRecorder != nullptr)
        outputRecorder->prepareToPlay (blockSize, sampleRate);
}

void QLSamplerWrapperAudioProcessor::releaseResources()
{
    if (sampler != nullptr)
        sampler->releaseResources();
    if (outputRecorder != nullptr)
        outputRecorder->releaseResources();
}

void QLSamplerWrapperAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A conversion (an offline render among them) may drive the sampler on its own thread.
    if (auto* counter = qlConversionCounter.load(); counter != nullptr && counter() > 0)
        return;
    if (sampler == nullptr)
        return;

    // The scan runs before the sampler, which gets the same MIDI buffer and may change it. The
    // first note-on is enough; later ones in the block are not looked at.
    if (stemRecorder != nullptr && stemRecorder->isWaitingForTrigger())
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn())   // velocity 0 is a note-off
            {
                stemRecorder->trigger();
                break;
            }

    sampler->processBlock (buffer, midi);

    if (stemRecorder != nullptr && stemsBuffer)
        if (const auto* stems = stemsBuffer())
            stemRecorder->writeStems (*stems, buffer.getNumSamples());

    if (! midi.isEmpty() && midiLearn != nullptr)
        midiLearn->queueSamplerMidi (midi);

    if (outputRecorder != nullptr)
        outputRecorder->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));

    // Runs last so that it measures the finished output. The output recorder has already had the
    // block, so clearing it here does not silence what the recorder received.
    speakerProtection.process (buffer);
}
