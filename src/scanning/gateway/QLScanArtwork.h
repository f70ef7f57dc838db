#pragma once

#include "QLJuce.h"

#include <memory>

class QLCFDictionary;

/**
    The artwork a scan stores in a record, from a folder picture or one embedded in the file:
    bounded in bytes and fitted into 512 by 512 pixels, so that a picture of hundreds of
    megabytes never becomes a record's artwork whole.

    A record's picture is therefore often a reduced copy of the picture its file holds. Writing
    the record into a file (a transfer's new file, or an embed into the sound itself) gives that
    file the source's own picture in place of such a copy: `sourcePictureBehind` tells the two
    apart.
*/
namespace QLScanArtwork
{
/** Pictures larger than this are not decoded; the scan leaves them out with a log line. */
constexpr size_t maxPictureBytes = (size_t) 64 << 20;
constexpr int maxSide = 512;

/** The picture a scan keeps of picture bytes, from a folder picture or one embedded in the
    file alike: the bytes themselves when they decode to a picture within maxSide by maxSide,
    else a JPEG of the picture scaled into that box. Null when they are larger than
    maxPictureBytes, decode to no picture (damaged, of no type the codec knows, or past its pixel
    bound) or the scaling fails: a record keeps no bytes that show no picture. */
std::unique_ptr<juce::MemoryBlock> fitted (const juce::MemoryBlock& bytes);

/** The picture the source holds itself (its record's "Picture", as its file gave it) when the
    record's "Picture" is what a scan keeps of it: the same bytes, or their fitted copy. Null
    when either has no picture, or the record's is another one (a picture the user gave the
    record, or the folder's): that one is the record's to write. */
std::unique_ptr<juce::MemoryBlock> sourcePictureBehind (const QLCFDictionary& record, const QLCFDictionary& source);
}
