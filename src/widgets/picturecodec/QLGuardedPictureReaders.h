#pragma once

#include "QLJuce.h"

#include <cstddef>

/** JPEG and PNG decoding of our own over libjpeg and libpng, for bytes that may be damaged: any
    error the libraries raise ends the decode with no picture (their error handlers jump back out
    here instead of returning into the library, or throwing through it as FreeImage's do). The
    picture is decoded as the framework's readers decode it: JPEGs with the accurate transform
    and smooth chroma, as RGB; PNGs at 8 bits a channel, as RGB, or premultiplied ARGB when they
    have transparency. Null for a picture whose header announces more than maxPixels. */
juce::Image readGuardedJpeg (const void* data, size_t size, juce::int64 maxPixels);
juce::Image readGuardedPng (const void* data, size_t size, juce::int64 maxPixels);
