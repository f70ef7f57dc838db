/*
 * Rotates each stereo sample as an angle and a radius, then rebuilds both channels from rescaled
 * mid and side signals. processUnit does this work on channels 0 and 1. The rotation smoother
 * links the methods: prepare and parametersChanged set its target, and processUnit advances it by
 * one step per sample.
 */
#include "sampler/fx/spatial/QLStereoField.h"

#include "sampler/fx/dsp/FxParameterValues.h"

#include <algorithm>
#include <cmath>

QLStereoField::QLStereoField() : QLSamplerProcessor (numStereoFieldParameters)
{
    const float defaults[numStereoFieldParameters] = { 1.0f, 0.0f, 100.0f, 0.0f, 0.0f };
    for (int i = 0; i < numStereoFieldParameters; ++i)
        parameters[i] = defaults[i];
}

float QLStereoField::rotationValue() const noexcept
{
    return finiteOr (parameters[rotateIndex], 0.0f);
}

void QLStereoField::prepare (double rate, int)
{
    // The target is set first because reset jumps straight to the current target; in the other
    // order playback would begin with a glide from the old angle.
    rotation.setTargetValue (rotationValue());
    if (rate > 0.0)
        rotation.reset (rate, 0.01);
}

void QLStereoField::parametersChanged (int index)
{
    if (index == rotateIndex)
        rotation.setTargetValue (rotationValue());
}

double QLStereoField::angleOf (double l, double r) noexcept
{
    const double pi = juce::MathConstants<double>::pi;
    // atan covers only -90 to 90 degrees, so the quadrant is restored afterwards: L = 1, R = -1
    // gives -45 + 180 = 135 degrees. The zero cases below replace whatever a division by zero
    // produced.
    double a = std::atan (l / r);
    if ((l > 0.0 && r < 0.0) || (l < 0.0 && r < 0.0))
        a += pi;
    else if (l < 0.0 && r > 0.0)
        a += 2.0 * pi;
    if (r == 0.0)
        a = l > 0.0 ? pi / 2.0 : 3.0 * pi / 2.0;
    if (l == 0.0)
        a = r > 0.0 ? 0.0 : pi;
    return a;
}

void QLStereoField::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    processIfEnabled (buffer, parameters[onIndex] < 0.5f);
}

void QLStereoField::processUnit (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2)
        return;

    const double c = finiteOr (parameters[centreIndex], 0.0f) / 100.0;
    const double midScale = std::min (1.0, c + 1.0);
    const double sideScale = 1.0 - c;
    // At 100 % w is 0.5, so side * w is (L - R) / 2 and adding mid gives back L. Above 200 % the
    // divisor holds the side gain at 1 and lowers the mid instead.
    const double w = finiteOr (parameters[widthIndex], 100.0f) / 200.0;
    const double divisor = std::max (1.0, w);
    const double b = finiteOr (parameters[leftRightIndex], 0.0f) / 100.0;
    const double kA = std::max (0.0, -b), kB = std::min (1.0, 1.0 - b);
    const double kC = std::max (0.0, b), kD = std::min (1.0, b + 1.0);

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        const double rot = rotation.getNextValue() * 0.017453292;
        const double l = left[i], r = right[i];
        const double a = angleOf (l, r) - rot;
        const double radius = std::sqrt (l * l + r * r);
        const double s = radius * std::sin (a);
        const double q = radius * std::cos (a);
        const double mid = (q + s) * 0.5 * midScale;
        const double side = (s - q) * sideScale;
        left[i] = (float) (((side * kB - side * kC) * w + mid) / divisor);
        right[i] = (float) (((side * kA - side * kD) * w + mid) / divisor);
    }
}
