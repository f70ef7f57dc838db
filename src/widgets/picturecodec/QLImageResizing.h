#pragma once

#include "QLJuce.h"

#include <memory>

/** High-quality resampling of JUCE images (artwork, slot images) to a new size, over the
    platform's windowed-sinc resampler. Returns a new image of the source's pixel format; the
    source is not changed. A null image, a format other than ARGB, RGB or single-channel, or a
    size that is not positive gives a null image. Keeps no state: any thread may call it. */
juce::Image resizeImage (const juce::Image& image, int newWidth, int newHeight);

/** A 173 x 44 thumbnail (one byte a pixel, row after row) of a 4096 x 1024 single-channel
    spectrum picture laid out the same way; null for a null source. */
std::unique_ptr<juce::MemoryBlock> resizeToThumbnail (const juce::MemoryBlock* source);
