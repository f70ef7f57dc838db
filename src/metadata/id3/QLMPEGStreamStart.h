#pragma once

#include "QLJuce.h"

/** Whether a file may be an MP3 as far as its start tells: after its ID3v2 tags (none, or a few
    one after another) comes either nothing (a tag that runs to the end or past it, as in a file
    cut short) or, no more than QLMPEGAudioFormat::maxBytesBeforeFirstFrame further on, an MPEG
    audio frame header followed, where that frame ends, by the header of a frame of the same
    version, layer and rate (TagLib's own test of a first frame).

    The MP3 reader and writer ask before the tag libraries are given the file: TagLib looks for
    the first frame as far as the file goes, a kilobyte at a time, so that a file of zeros named
    like an MP3 was read to its end (5 GB took 18 minutes) only to be found to hold no sound.
    What is read here is the ten bytes of each tag's header, one window of the bounded size and
    four bytes per candidate frame; a tag is passed over by seeking. */
namespace QLMPEGStreamStart
{
bool looksLikeMP3 (juce::InputStream& input);

/** looksLikeMP3, less the file of tags alone: an MPEG audio frame follows the tags. What the tag
    writer asks: a tag written into a file without a frame could not be read back, since the
    readers find no sound in it. */
bool holdsMPEGAudio (const juce::File& file);
}
