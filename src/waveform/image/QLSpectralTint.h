#pragma once

#include "QLJuce.h"

/**
    Recolours a drawn waveform picture by a per-time value (a spectral measure, one number per
    time slice) so that the waveform keeps its shape and opacity and only its colour follows the
    value. The overview display calls it for each of its value arrays when it repaints.
*/
namespace QLSpectralTint
{
/** The tint of a value (0..1) with the given opacity: dark grey for exactly 0, else the
    orange - blue - violet - red - yellow - wheat gradient. */
juce::Colour tintColour (float value, float alpha);

/** Tints every non-transparent pixel of the image, in place, from the values between the
    proportions start and end of the array (anything but an array of numbers does nothing). */
void tintOverviewImage (juce::Image& image, const juce::var& values, float start, float end);
}
