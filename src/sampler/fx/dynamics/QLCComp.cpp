/*
 * Runs a stereo compressor sample by sample and reports one gain reading per block. Parameter
 * changes set a flag, and the next active block rebuilds the curve before processing. The meters
 * are updated whether the unit is on or off, so the reduction display can recover after switching
 * off.
 */
#include "sampler/fx/dynamics/QLCComp.h"

#include "sampler/fx/dsp/FxParameterValues.h"

QLCComp::QLCComp() : QLSamplerProcessor (numCompParameters)
{
    const float defaults[numCompParameters] = { 1.0f, 20.0f, 250.0f, 0.125f, 2.0f, 2.828427f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    for (int i = 0; i < numCompParameters; ++i)
        parameters[i] = defaults[i];
    // Thirteen slots, because the highest output index used is 12.
    allocateMeterOutputs (13);
}

void QLCComp::prepare (double rate, int)
{
    core.setSampleRate ((int) rate);
    meters.setup ({ { 0, 2 }, { 1, 3 }, { -reductionOutput, -1 } }, 1.0, rate, meterOutputs.get(), numMeterOutputs);
    updateParameters();
}

void QLCComp::updateParameters() noexcept
{
    // Values the curve cannot take (NaN, or a ratio or knee below 1) read as the unit's defaults.
    auto value = [this] (int index, float fallback, float lowest)
    {
        const float v = finiteOr (parameters[index], fallback);
        // A ratio of 0.5 is below its lowest value 1 and becomes the fallback 2, not 1.
        return v >= lowest ? v : fallback;
    };
    core.setParams (value (attackIndex, 20.0f, 1.0e-3f), value (releaseIndex, 250.0f, 1.0e-3f),
                    value (thresholdIndex, 0.125f, 1.0e-9f), value (ratioIndex, 2.0f, 1.0f), value (kneeIndex, 2.828427f, 1.0f),
                    finiteOr (parameters[makeupIndex], 1.0f), finiteOr (parameters[detectionIndex], 0.0f),
                    finiteOr (parameters[linkIndex], 1.0f), parameters[9], parameters[10]);
    core.updateCurve();
    dirty = false;
}

void QLCComp::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    const int n = buffer.getNumSamples();
    // The resting values: silence on the two level meters and a gain of 1, meaning no reduction.
    float values[3] = { 0.0f, 0.0f, 1.0f };

    if (parameters[onIndex] >= 0.5f)
    {
        jassert (buffer.getNumChannels() >= 2);
        if (buffer.getNumChannels() >= 2)
        {
            if (dirty)
                updateParameters();

            float* left = buffer.getWritePointer (0);
            float* right = buffer.getWritePointer (1);
            float largest = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                core.process (left[i], right[i]);
                // Keeps the largest gain, the block's least reduction: readings of 0.5, 0.7 and
                // 0.6 give 0.7.
                largest = juce::jmax (largest, core.getGainReading());
            }
            // An empty block has no reading; leaving 0 would show as full reduction.
            values[2] = n > 0 ? largest : 1.0f;
        }
    }

    meters.update (values);
    meters.fall (n);
}
