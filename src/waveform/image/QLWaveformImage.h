#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

/**
    Draws overview bytes into pictures in one colour, on a cleared ARGB image so that only the
    waveform is opaque. Stateless.

    render gives the results list its lane-per-channel rows. drawWaveform, createImage and
    createMultiChannelImage draw one channel, or all channels overlaid in one lane, at a gain
    (1.0 draws a full-scale byte at half the height from the centre line): with no more bytes
    than pixels as a 2-pixel polyline, otherwise one bar per column covering that column's bytes
    and the last byte of the column before, so that the bars join. Pictures under 30 pixels tall
    are written pixel by pixel, which keeps the many small row pictures off the path renderer.
*/
class QLWaveformImage
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;

    /** A null image when the size is not positive or there is nothing to draw. */
    static juce::Image render (const Blocks& blocks, int width, int height, juce::Colour colour, float verticalScale);

    /** Draws len bytes over the whole image; nothing (asserted) for no data or an invalid image. */
    static void drawWaveform (const juce::int8* data, int len, juce::Image& image, juce::Colour colour, float gain);

    /** A cleared width x height picture of the bytes; a null image when len is 0. */
    static juce::Image createImage (const juce::int8* data, int len, int width, int height, juce::Colour colour, float gain);

    /** Every block drawn over the whole picture, in order; a blank picture for no blocks. */
    static juce::Image createMultiChannelImage (const Blocks& blocks, int width, int height, juce::Colour colour, float gain);

    /** Bytes below this height are written as pixels. */
    static constexpr int pixelPathHeight = 30;
};
