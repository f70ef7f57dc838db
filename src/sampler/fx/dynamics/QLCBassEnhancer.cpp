/*
 * Adds saturated bass to a stereo block, with one filter chain and one saturator per channel. A
 * parameter change only marks the designs as stale; the next processed block recomputes them
 * before its first sample, so filter design stays out of the sample loop. The amount is the
 * exception: it goes straight to its smoother and is read once per block. Preparing has to come
 * first, since without a positive sample rate no filter is designed.
 */
#include "sampler/fx/dynamics/QLCBassEnhancer.h"

#include "sampler/fx/dsp/FxParameterValues.h"

QLCBassEnhancer::QLCBassEnhancer() : QLSamplerProcessor (numBassParameters)
{
    parameters[onIndex] = 1.0f;
    parameters[freqIndex] = 100.0f;
    parameters[floorIndex] = 20.0f;
    parameters[floorActiveIndex] = 0.0f;
    parameters[listenIndex] = 0.0f;
    parameters[blendIndex] = 0.0f;
    parameters[driveIndex] = 8.5f;
    parameters[amountIndex] = 1.0f;
    parameters[outIndex] = 1.0f;
}

void QLCBassEnhancer::reset()
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto& section : lowPass[c])
            section.reset();
        for (auto& section : floorPass[c])
            section.reset();
        saturators[c].reset();
    }
}

void QLCBassEnhancer::prepare (double rate, int)
{
    // The target is set before the reset because resetting a LinearSmoothedValue jumps to its
    // target, so playback starts at the stored amount without a ramp.
    amount.setTargetValue (finiteOr (parameters[amountIndex], 1.0f));
    if (rate > 0.0)
        amount.reset (rate / 512.0, 0.001);   // shorter than one step below 512 kHz: applies at the next block
    for (auto& s : saturators)
        s.setSampleRate ((uint32_t) rate);
    // This reads the member sampleRate, not the argument, so the member must already hold the new
    // rate.
    updateParameters();
}

void QLCBassEnhancer::parametersChanged (int index)
{
    // The amount enters no coefficient, so changing it leaves the designs alone.
    if (index == amountIndex)
        amount.setTargetValue (finiteOr (parameters[amountIndex], 1.0f));
    else
        dirty = true;
}

void QLCBassEnhancer::updateParameters() noexcept
{
    jassert (sampleRate > 0.0);
    // Returning here keeps dirty set, so a later block tries again.
    if (sampleRate <= 0.0)
        return;

    // The designs are kept while their values hold; a new sample rate always redesigns them.
    const bool newRate = sampleRate != designedRate;
    designedRate = sampleRate;

    const float frequency = finiteOr (parameters[freqIndex], 100.0f);
    // The value is made finite before the comparison: a NaN differs from itself and would force a
    // redesign on each call.
    if (frequency != lastFrequency || newRate)
    {
        lastFrequency = frequency;
        // One design serves all eight low-pass sections; the loop skips the section it copies
        // from.
        lowPass[0][0].setLowPass (frequency, 0.707, sampleRate, 1.0);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 4; ++s)
                if (c != 0 || s != 0)
                    lowPass[c][s].copyCoefficients (lowPass[0][0]);
    }

    const float floor = finiteOr (parameters[floorIndex], 20.0f);
    const float floorActive = parameters[floorActiveIndex] > 0.5f ? 1.0f : 0.0f;
    // Switching the floor on or off also counts as a design, although the coefficients depend only
    // on frequency and rate.
    if (floor != lastFloor || floorActive != lastFloorActive || newRate)
    {
        lastFloor = floor;
        lastFloorActive = floorActive;
        floorPass[0][0].setHighPass (floor, 0.707, sampleRate, 1.0);
        floorPass[0][1].copyCoefficients (floorPass[0][0]);
        floorPass[1][0].copyCoefficients (floorPass[0][0]);
        floorPass[1][1].copyCoefficients (floorPass[0][0]);
        ++floorDesigns;
    }

    for (auto& s : saturators)
        s.setParams (finiteOr (parameters[blendIndex], 0.0f), finiteOr (parameters[driveIndex], 8.5f));
    dirty = false;
}

void QLCBassEnhancer::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLCBassEnhancer::processUnit (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2)
        return;

    if (dirty)
        updateParameters();

    // Read once, so the amount is constant within a block and equal for both channels.
    const float a = amount.getNextValue();
    const bool floorOn = parameters[floorActiveIndex] > 0.5f;
    const bool listen = parameters[listenIndex] > 0.0f;
    const float out = finiteOr (parameters[outIndex], 1.0f);
    const int n = buffer.getNumSamples();

    for (int c = 0; c < 2; ++c)
    {
        float* data = buffer.getWritePointer (c);
        auto* lp = lowPass[c];
        auto* fl = floorPass[c];
        auto& saturator = saturators[c];

        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            // Sections 0 and 1 limit what reaches the saturator; 2 and 3 remove the harmonics it
            // adds above the corner. Each section must keep its place in the chain, because its
            // state belongs to the signal at that point.
            float h = lp[1].process (lp[0].process (x));
            h = saturator.process (h);
            h = lp[2].process (lp[3].process (h));
            if (floorOn)
                h = fl[0].process (fl[1].process (h));
            // With x = 0.5, h = 0.2, an amount of 1 and an output gain of 1, the result is 0.7, or
            // 0.2 when listening. The output gain applies in both cases.
            data[i] = listen ? (h * a) * out : (h * a + x) * out;
        }

        for (auto& s : lowPass[c])
            s.sanitize();
        for (auto& s : floorPass[c])
            s.sanitize();
        saturator.sanitize();
    }
}
