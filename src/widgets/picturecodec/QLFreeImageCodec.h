#pragma once

#include "QLJuce.h"

#include <cstddef>
#include <memory>

struct FIBITMAP;

/** Picture decoding, fitting and encoding over FreeImage for artwork that scanners embed into
    records, the artwork thread's pictures and the thumbnail files. Every function runs on the
    calling thread, keeps no state and gives a null image or pointer on failure; none throws.
    Filters are FreeImage's numbers: 2 bilinear, 5 Lanczos-3. */

/** Decodes picture bytes of any type FreeImage knows and fits the picture into the box, keeping
    its aspect ratio (Lanczos-3): a picture that already touches the box with one side and fits
    with the other is not scaled, a larger one shrinks and a smaller one grows. A null image when
    nothing decodes. */
juce::Image decodeAndScaleImage (const juce::MemoryBlock& data, int maxWidth, int maxHeight);

/** Decodes picture bytes of any type FreeImage knows, unscaled, within maxDecodedPicturePixels:
    the one decoder for artwork read from files, libraries, servers, drops and scripts. JPEG and
    PNG go through the guarded readers (QLGuardedPictureReaders), every other type through
    FreeImage, pixel for pixel as the framework's readers decode them. A picture
    with transparency is an ARGB image (premultiplied, as the framework's own), any other an RGB
    image. A null image for bytes that do not decode, damaged or cut-short pictures included. */
juce::Image decodeImage (const void* data, size_t size);

/** A JPEG (quality 0.8) of the image without its alpha channel; null for an invalid image or
    when the encoder fails. */
std::unique_ptr<juce::MemoryBlock> imageToJPEGData (const juce::Image& image);

/** The bitmap as a top-down ARGB image, opaque when the bitmap has no alpha; null for null. */
juce::Image fiBitmapToImage (FIBITMAP* bitmap);

/** A new bitmap (the caller unloads it) from the image's pixel rows, unscaled: bits per pixel =
    the pixel stride times 8, red, green and blue masks 0xFF0000, 0xFF00 and 0xFF, rows top-down.
    Null for a null image. */
FIBITMAP* imageToFIBitmap (const juce::Image& image);

/** The bitmap fitted into maxWidth x maxHeight keeping its aspect ratio: unscaled when it fits
    and touches the box with one side, else rescaled with the filter to the full width or the
    full height (smaller pictures grow). Null for a null bitmap. */
juce::Image scaleFIBitmap (FIBITMAP* bitmap, int maxWidth, int maxHeight, int filter);

/** The image fitted into the box as scaleFIBitmap fits a bitmap; null for an invalid image. */
juce::Image imageToFIBitmap (const juce::Image& image, int maxWidth, int maxHeight, int filter);

/** The image rescaled to exactly width x height with the filter; null for an invalid image or
    when FreeImage cannot. */
juce::Image scaleImage (const juce::Image& image, int width, int height, int filter);

/** The largest picture (in pixels) decodeAndScaleImage and loadAndScaleImage decode; a larger
    one gives a null image, as does one of the few older formats whose header FreeImage cannot
    read before its pixels and that are not GIF, JPEG 2000, DDS, SGI or PICT (whose headers'
    fixed fields are read instead). */
constexpr juce::int64 maxDecodedPicturePixels = 64 * 1024 * 1024;

/** A picture file (type from its contents) fitted into the box, bilinear; null when the file
    does not exist or does not load. */
juce::Image loadAndScaleImage (const juce::File& file, int maxWidth, int maxHeight);

/** A PNG of the image; null for an invalid image or when the encoder fails. */
std::unique_ptr<juce::MemoryBlock> imageToPNGData (const juce::Image& image);

/** Writes the image as a PNG file, replacing a file already there as a whole (written beside it
    first, then moved over it, so an existing file is never appended to or left half written).
    An invalid image writes nothing; a folder that cannot be written is skipped. True when the
    file was written. */
bool saveImageAsPNG (const juce::File& file, const juce::Image& image);
