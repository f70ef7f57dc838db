#pragma once

#include "QLJuce.h"

#include <cstddef>

/** The framework's picture decoders (PNG, JPEG) behind a look at the picture's header.

    Artwork comes from sound files, libraries, shared servers, drops and scripts, and its
    header's width and height decide what the decoder allocates before it reads a pixel: a few
    hundred bytes can ask for gigabytes. These read the announced size first and decode only a
    picture of at most maxLoadedImagePixels whose header they could read. */

/** The most pixels a picture decoded here may announce (as the FreeImage codec allows). */
constexpr juce::int64 maxLoadedImagePixels = 64 * 1024 * 1024;

/** The width and height the header of a PNG (IHDR), GIF (logical screen) or JPEG (its first
    frame header) announces; false for other bytes or a header cut short. */
bool readImageHeaderSize (const void* data, size_t size, int& width, int& height);

/** juce::ImageFileFormat::loadFrom of PNG or JPEG bytes whose header announces a picture of at
    most maxLoadedImagePixels, when it decodes to a picture of that bound; a null image
    otherwise, and always for a GIF (the framework's GIF reader is not safe on damaged streams:
    callers that show GIFs go through the FreeImage codec). */
juce::Image loadBoundedImage (const void* data, size_t size);
/** The same for a whole stream (read from its position) or a file. */
juce::Image loadBoundedImage (juce::InputStream& stream);
juce::Image loadBoundedImage (const juce::File& file);
