/*
 * Runs audio through one stereo RubberBand stretcher and writes the result back into the host
 * buffer. The direct path pushes a block in and then retrieves the same number of samples; the
 * pull path alternates between retrieving output and asking the callback for input until the block
 * is full. Both share the stretcher, the pointer arrays and the input buffer that prepare creates,
 * so rendering does nothing before it. The end of the input is remembered from block to block, and
 * only prepare clears it.
 */
#include "sampler/engine/stretch/QLRubberBandLiveTimeStretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <limits>

namespace
{
constexpr unsigned int qlMissingSamples = (unsigned int) -1;
}

QLRubberBandLiveTimeStretch::QLRubberBandLiveTimeStretch (bool directMode) : direct (directMode) {}

QLRubberBandLiveTimeStretch::~QLRubberBandLiveTimeStretch() = default;

void QLRubberBandLiveTimeStretch::prepare (int blockSize, double sampleRate)
{
    using RubberBand::RubberBandStretcher;
    numChannels = 2;
    stretcher = std::make_unique<RubberBandStretcher> (
        (size_t) (int) sampleRate, (size_t) numChannels,
        RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionPitchHighConsistency, 1.0, 1.0);

    inputPointers.reset (new const float*[(size_t) numChannels]());
    outputPointers.reset (new float*[(size_t) numChannels]());

    blockSize = juce::jmax (1, blockSize);
    jassert (blockSize <= std::numeric_limits<int>::max() / 4);
    // Room for four blocks, so a block of 512 gives 2048 samples; the inner limit keeps the
    // product within an int.
    inputBuffer.setSize (numChannels, juce::jmin (blockSize, std::numeric_limits<int>::max() / 4) * 4);
    inputBuffer.clear();
    finalInput = false;

    if (direct)
        stretcher->setMaxProcessSize ((size_t) blockSize);
}

void QLRubberBandLiveTimeStretch::setPitchScale (float scale)
{
    if (direct)
        pendingPitch = scale;
    else if (stretcher != nullptr)
        stretcher->setPitchScale ((double) scale);
}

void QLRubberBandLiveTimeStretch::setTimeRatio (double ratio)
{
    if (stretcher != nullptr)
        stretcher->setTimeRatio (ratio);
}

int QLRubberBandLiveTimeStretch::retrieveInto (juce::AudioBuffer<float>& buffer, int maxSamples, int offset)
{
    if (stretcher == nullptr)
        return -1;

    const int available = stretcher->available();
    if (available <= 0)
        return -1;

    const int channels = juce::jmin (numChannels, buffer.getNumChannels());
    // The smallest limit wins: 512 wanted, 300 available and an offset of 400 in a 512-sample
    // buffer give 112.
    const int n = juce::jmin (maxSamples, available, buffer.getNumSamples() - offset);
    if (channels <= 0 || n <= 0)
        return 0;

    // The stretcher writes two channels whatever the buffer has, so with a mono buffer both
    // pointers name channel 0.
    for (int c = 0; c < numChannels; ++c)
        outputPointers[(size_t) c] = buffer.getWritePointer (juce::jmin (c, channels - 1), offset);
    return (int) stretcher->retrieve (outputPointers.get(), (size_t) n);
}

unsigned int QLRubberBandLiveTimeStretch::process (juce::AudioBuffer<float>& buffer, int numSamples, int& writePosition)
{
    if (stretcher == nullptr)
        return 0;
    return direct ? processDirect (buffer, numSamples, writePosition) : processPull (buffer, numSamples, writePosition);
}

unsigned int QLRubberBandLiveTimeStretch::processDirect (juce::AudioBuffer<float>& buffer, int numSamples, int writePosition)
{
    if (buffer.getNumChannels() == 0 || numSamples <= 0)
        return 0;

    stretcher->setPitchScale ((double) pendingPitch);
    // A mono buffer feeds its one channel to both stretcher inputs.
    for (int c = 0; c < numChannels; ++c)
        inputPointers[(size_t) c] = buffer.getReadPointer (juce::jmin (c, buffer.getNumChannels() - 1));
    stretcher->process (inputPointers.get(), (size_t) numSamples, false);

    // Until the stretcher's output covers a whole block the input passes through unchanged.
    if (stretcher->available() < numSamples)
        return 0;

    const int channels = juce::jmin (numChannels, buffer.getNumChannels());
    if (channels < numChannels)
    {
        // A mono buffer: the second channel's output goes into the input buffer and is dropped.
        outputPointers[0] = buffer.getWritePointer (0, writePosition);
        outputPointers[1] = inputBuffer.getWritePointer (1);
        // Capped by the input buffer as well, because the second channel is written there.
        stretcher->retrieve (outputPointers.get(), (size_t) juce::jmin (numSamples, inputBuffer.getNumSamples()));
        return 0;
    }

    for (int c = 0; c < numChannels; ++c)
        outputPointers[(size_t) c] = buffer.getWritePointer (c, writePosition);
    stretcher->retrieve (outputPointers.get(), (size_t) numSamples);
    return 0;
}

unsigned int QLRubberBandLiveTimeStretch::processPull (juce::AudioBuffer<float>& buffer, int numSamples, int& writePosition)
{
    auto take = [&]
    {
        const int got = retrieveInto (buffer, numSamples, writePosition);
        if (got > 0)
        {
            writePosition += got;
            numSamples -= got;
        }
        return got;
    };

    while (numSamples > 0)
    {
        // Output left over from earlier input goes first, so new input is requested only when the
        // block still has a gap.
        take();
        if (numSamples <= 0)
            return 0;

        if (inputCallback == nullptr)
        {
            jassertfalse;   // pull mode needs an input callback
            break;
        }

        const int required = (int) stretcher->getSamplesRequired();
        bool fedInput = false;
        if (required > 0 && ! finalInput)
        {
            // Grows only, and without giving up the memory already allocated.
            if (inputBuffer.getNumSamples() < required)
                inputBuffer.setSize (numChannels, required, true, false, true);

            const int delivered = inputCallback (inputBuffer, required);
            for (int c = 0; c < numChannels; ++c)
                inputPointers[(size_t) c] = inputBuffer.getReadPointer (c);
            if (delivered > 0)
            {
                // A short delivery ends the stream: 700 samples for 1024 required are passed on as
                // the final chunk, and the callback is not asked again.
                finalInput = delivered < required;
                stretcher->process (inputPointers.get(), (size_t) juce::jmin (delivered, inputBuffer.getNumSamples()),
                                    finalInput);
                fedInput = true;
            }
            else
            {
                // With no samples delivered, an empty final chunk still tells the stretcher to
                // release its tail.
                finalInput = true;
                stretcher->process (inputPointers.get(), 0, true);
            }
        }

        const int got = take();
        // Input that yields no output yet is normal while the stretcher fills up, so the loop
        // gives up only when a round neither fed nor retrieved anything.
        if (got <= 0 && ! fedInput)
            break;   // nothing more can come this block
    }

    if (numSamples > 0)
    {
        jassertfalse;   // the stretcher could not fill the block
        return qlMissingSamples;
    }
    return 0;
}
