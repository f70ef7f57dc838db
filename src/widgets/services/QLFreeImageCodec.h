#pragma once

#include "QLJuce.h"

#include <memory>

struct FIBITMAP;

/** Picture decoding and encoding over FreeImage for artwork that scanners embed into records.
    Every function runs on the calling thread and keeps no state. */

/** Decodes picture bytes of any type FreeImage knows and fits the picture into the box, keeping
    its aspect ratio (Lanczos-3): a picture that already touches the box with one side and fits
    with the other is not scaled, a larger one shrinks and a smaller one grows. A null image when
    nothing decodes. */
juce::Image decodeAndScaleImage (const juce::MemoryBlock& data, int maxWidth, int maxHeight);

/** A JPEG (quality 0.8) of the image without its alpha channel; null for an invalid image or
    when the encoder fails. */
std::unique_ptr<juce::MemoryBlock> imageToJPEGData (const juce::Image& image);

/** The bitmap as a top-down ARGB image, opaque when the bitmap has no alpha; null for null. */
juce::Image fiBitmapToImage (FIBITMAP* bitmap);

/** A new bitmap (the caller unloads it) from the image's pixel rows, unscaled: bits per pixel =
    the pixel stride times 8, red, green and blue masks 0xFF0000, 0xFF00 and 0xFF, rows top-down.
    Null for a null image. */
FIBITMAP* imageToFIBitmap (const juce::Image& image);
