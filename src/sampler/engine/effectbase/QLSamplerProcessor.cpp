/*
 * Holds an effect unit's parameters and meter values and switches the unit on and off by
 * crossfading. prepareToPlay has to come before processIfEnabled, because it sizes the buffer that
 * carries the dry copy and the drained tail. Each block then takes one of four paths, chosen by
 * the requested state and wasOff.
 */
#include "sampler/engine/effectbase/QLSamplerProcessor.h"

#include <cmath>

QLSamplerProcessor::QLSamplerProcessor (int n)
    : parameters (new float[(size_t) juce::jmax (0, n)]), numParameters (juce::jmax (0, n))
{
}

QLSamplerProcessor::~QLSamplerProcessor() = default;

void QLSamplerProcessor::processUnit (juce::AudioBuffer<float>&)
{
    jassertfalse;
}

void QLSamplerProcessor::setParameter (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, numParameters))
    {
        jassertfalse;
        return;
    }

    auto& stored = parameters[(size_t) index];
    if (stored == value && ! std::isnan (value))
        return;

    stored = value;
    parametersChanged (index);
}

void QLSamplerProcessor::allocateMeterOutputs (int n)
{
    n = juce::jmax (0, n);
    // The values start at zero and each output points at its own value. A repeated call frees the
    // old arrays, so pointers taken from getMeterValues before it must be dropped.
    meterValues.reset (new float[(size_t) n]());
    meterOutputs.reset (new float*[(size_t) n]);
    for (int i = 0; i < n; ++i)
        meterOutputs[(size_t) i] = meterValues.get() + i;
    numMeterOutputs = n;
}

void QLSamplerProcessor::prepareToPlay (double rate, int size)
{
    sampleRate = rate;
    blockSize = size;
    prepare (rate, size);

    if (tailBuffer.getNumChannels() != 8 || tailBuffer.getNumSamples() != size)
        tailBuffer.setSize (8, juce::jmax (0, size), false, false, false);

    // Starting as off makes the first enabled block fade in, and a unit that starts off has no
    // tail to drain.
    tailBlocksLeft = 0;
    wasOff = true;
}

void QLSamplerProcessor::processIfEnabled (juce::AudioBuffer<float>& buffer, bool off)
{
    const int channels = juce::jmin (buffer.getNumChannels(), tailBuffer.getNumChannels());
    const int n = juce::jmin (buffer.getNumSamples(), tailBuffer.getNumSamples());

    if (off && ! wasOff)
    {
        // The dry copy is taken before processUnit overwrites the buffer. Halfway through the
        // block the sum is half dry and half processed.
        for (int c = 0; c < channels; ++c)
        {
            tailBuffer.copyFrom (c, 0, buffer, c, 0, n);
            tailBuffer.applyGainRamp (c, 0, n, 0.0f, 1.0f);
        }

        processUnit (buffer);

        for (int c = 0; c < channels; ++c)
        {
            buffer.applyGainRamp (c, 0, n, 1.0f, 0.0f);
            buffer.addFrom (c, 0, tailBuffer, c, 0, n);
        }

        tailBlocksLeft = 100;
        wasOff = true;
    }
    else if (off)
    {
        // The unit works on silence in its own buffer; the caller's block passes through
        // unchanged.
        if (tailBlocksLeft > 0)
        {
            tailBuffer.clear();
            processUnit (tailBuffer);
            --tailBlocksLeft;
        }
    }
    else if (wasOff)
    {
        // Here the unit's input is faded in, not its output, while the dry copy fades out and is
        // added after processing.
        for (int c = 0; c < channels; ++c)
        {
            tailBuffer.copyFrom (c, 0, buffer, c, 0, n);
            tailBuffer.applyGainRamp (c, 0, n, 1.0f, 0.0f);
            buffer.applyGainRamp (c, 0, n, 0.0f, 1.0f);
        }

        processUnit (buffer);

        for (int c = 0; c < channels; ++c)
            buffer.addFrom (c, 0, tailBuffer, c, 0, n);

        wasOff = false;
    }
    else
    {
        processUnit (buffer);
    }
}
