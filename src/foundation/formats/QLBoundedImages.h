#pragma once

#include "QLJuce.h"

#include <cstddef>

/** Artwork decoding behind a bound on its size.

    Artwork comes from sound files, libraries, shared servers, drops and scripts; it may be
    damaged, and its header's width and height decide what a decoder allocates before it reads a
    pixel: a few hundred bytes can ask for gigabytes. Every such picture decodes here, through
    the FreeImage codec (decodeImage), which reads the announced size first and gives no picture
    for anything damaged, cut short or larger than the bound. */

/** The most pixels a picture decoded here may announce (as the FreeImage codec allows). */
constexpr juce::int64 maxLoadedImagePixels = 64 * 1024 * 1024;

/** The width and height the header of a PNG (IHDR), GIF (logical screen) or JPEG (its first
    frame header) announces; false for other bytes or a header cut short. */
bool readImageHeaderSize (const void* data, size_t size, int& width, int& height);

/** The picture the bytes hold (any type the FreeImage codec knows: PNG, JPEG, GIF, ...), at most
    maxLoadedImagePixels, unscaled: RGB, or premultiplied ARGB when it has transparency. A null
    image for bytes that do not decode, damaged ones included. */
juce::Image loadBoundedImage (const void* data, size_t size);
/** The same for a whole stream (read from its position) or a file. */
juce::Image loadBoundedImage (juce::InputStream& stream);
juce::Image loadBoundedImage (const juce::File& file);
