#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>

/**
    Encoders and decoders of SpectrumData, the stored form of spectrogram pictures: results-list
    thumbnails (raw one-byte pixels with their size, flagged thumbnail) and full spectrum bitmaps
    (4096 x 1024 one-byte pixels as a zlib stream, size left at its defaults). The system writes
    one entry per message; readers take the first entry of the kind they want, so entry order
    does not matter.
*/
struct QLSpectrumHelpers
{
    using Block = boost::shared_ptr<juce::MemoryBlock>;

    /** A SpectrumData holding the image's rows as one thumbnail entry; null for a null image.
        Thumbnails are expected to be under 256 pixels wide (wider ones are encoded, with a
        logged assertion). */
    static Block encodeThumbnail (const juce::Image& image);

    /** The first thumbnail entry as a single-channel image; an invalid image when the bytes do
        not parse, hold no thumbnail entry, or its pixel count is not width x height. */
    static juce::Image decodeThumbnail (const void* data, std::size_t size);

    /** A SpectrumData holding the bitmap as one zlib-compressed entry; null for an empty bitmap. */
    static Block encodeBitmap (const void* pixels, std::size_t size);

    /** The inflated pixels of the first non-thumbnail entry; null when the bytes do not parse,
        hold no such entry or inflate to nothing. */
    static Block decodeBitmap (const void* data, std::size_t size);

    /** A single-channel image of width x height filled row by row from the bytes; invalid when
        the byte count is not exactly width x height (or is 0). */
    static juce::Image makeThumbnailImage (const void* pixels, std::size_t size, int width, int height);

    static constexpr int thumbnailWidth = 173;
    static constexpr int thumbnailHeight = 44;

    /** The 173 x 44 one-byte thumbnail of a 4096 x 1024 spectrum bitmap; null for a missing or
        smaller bitmap. */
    static Block makeThumbnailBytes (const Block& bitmap);

    /** A thumbnail colour scheme: a colour of a level (0..1) and a hue. */
    using ColourFunction = juce::Colour (*) (float level, float hue);
    struct ColourScheme
    {
        float hue;
        ColourFunction function;
    };

    /** The scheme of a "spectrumColour" value (1-6; anything else is scheme 1). */
    static ColourScheme colourScheme (int spectrumColour);

    /** A new RGB image of the grey image's size, each pixel the function of its level / 255 (a
        pixel's brightness for images that are not single-channel). */
    static juce::Image colourise (const juce::Image& grey, float hue, ColourFunction function);
};
