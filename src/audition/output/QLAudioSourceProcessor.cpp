/*
 * Runs a juce::AudioSource as a processor with no inputs and a stereo output, passing prepare,
 * release and render calls on to it. Without a source it plays silence.
 */
#include "audition/output/QLAudioSourceProcessor.h"

QLAudioSourceProcessor::QLAudioSourceProcessor (juce::AudioSource* s, bool owns)
    : QLPlainAudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      source (s), ownsSource (owns)
{
}

QLAudioSourceProcessor::~QLAudioSourceProcessor()
{
    // With ownsSource false, the caller must keep the source alive longer than this object.
    if (ownsSource)
        delete source;
}

void QLAudioSourceProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    setPlayConfigDetails (0, 2, sampleRate, blockSize);
    // AudioSource takes the block size first, the reverse of this method's order.
    if (source != nullptr)
        source->prepareToPlay (blockSize, sampleRate);
    scratch = juce::AudioBuffer<float> (8, juce::jmax (1, blockSize));
}

void QLAudioSourceProcessor::releaseResources()
{
    if (source != nullptr)
        source->releaseResources();
}

void QLAudioSourceProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The source renders straight into the caller's buffer, so this pointer is good only during
    // the call.
    info.buffer = &buffer;
    info.startSample = 0;
    info.numSamples = buffer.getNumSamples();
    if (source != nullptr)
        source->getNextAudioBlock (info);
    else
        buffer.clear();
    // Emitted after rendering, and for silent blocks too, so listeners can count time without a
    // source.
    blockRendered (buffer.getNumSamples());
}
