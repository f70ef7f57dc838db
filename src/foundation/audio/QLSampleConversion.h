#pragma once

#include "QLJuce.h"

/**
    The program's one conversion between integer PCM and floats, for every reader stage and
    every file writer: a b-bit sample s is the float s / 2^(b-1) and back, with the same scale
    both ways, so that a sound read and written at its own depth with nothing done to it comes
    out sample for sample as it went in. The framework's own writers scale by 2^31 - 1 and then
    drop the low bits, which puts about a third of the positive samples of a 16-bit copy one
    step low; nothing here goes through that path.

    Integers are held as the framework's format readers and writers hold them, left-justified in
    32 bits (a 16-bit sample s is s << 16).
*/
namespace QLSampleConversion
{
/** Left-justified integers to floats: x / 2^31, exact for every depth up to 24 bits. */
void integersToFloats (const int* source, float* dest, int count) noexcept;

/** Floats to left-justified integers of the given depth (8 to 32): x x 2^(bits-1) rounded to
    the nearest step (ties to even), clipped to the depth's range (full scale and beyond give
    the highest or lowest step), then shifted into the top bits. Not-a-number gives 0. */
void floatsToIntegers (const float* source, int* dest, int count, int bits) noexcept;

/** Silence in the destination channels a format reader was handed (null ones skipped), from
    offset for count frames; nothing when count is not positive. */
void clearChannels (int* const* dest, int numDest, int offset, int count) noexcept;

/** What a format writer takes for these floats: the floats' bits for a floating-point format,
    else floatsToIntegers at the writer's depth. */
void floatsForWriter (const juce::AudioFormatWriter& writer, const float* source, int* dest, int count) noexcept;

/** Writes the channels' frames through the writer with floatsForWriter, a piece at a time (a
    channel past numChannels, up to the writer's count, is written silent). False when the writer
    refuses a piece. */
bool writeFloats (juce::AudioFormatWriter& writer, const float* const* channels, int numChannels, int frames);

/** The same for a buffer's channels from a start frame. */
bool writeBuffer (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& buffer, int start, int frames);
}
