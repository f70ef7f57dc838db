#pragma once

#include "QLJuce.h"

#include <memory>

/**
    The artwork a scan stores in a record, from a folder picture or one embedded in the file:
    bounded in bytes and fitted into 512 by 512 pixels, so that a picture of hundreds of
    megabytes never becomes a record's artwork whole.
*/
namespace QLScanArtwork
{
/** Pictures larger than this are not decoded; the scan leaves them out with a log line. */
constexpr size_t maxPictureBytes = (size_t) 64 << 20;
constexpr int maxSide = 512;

/** The bytes themselves when they decode to a picture within maxSide by maxSide (or to none
    the codec knows), else a JPEG of the picture scaled into that box; null when they are larger
    than maxPictureBytes or the scaling fails (a picture past the decoder's pixel bound). */
std::unique_ptr<juce::MemoryBlock> fitted (const juce::MemoryBlock& bytes);
}
