#pragma once

#include "QLJuce.h"

/**
    The program's one FLAC reader: the framework's FLAC format (its writer, name, rates and depths
    unchanged) with a reader of our own over libFLAC's stream decoder.

    The framework's reader ignores libFLAC's errors and the end of the frames: a file cut short of
    the length its STREAMINFO block gives (a truncated copy or download) read as good, silence in
    place of the missing sound, so a transfer wrote it whole-length and reported it done. This
    reader fails the read instead (logged once per reader): where the frames end before that
    length, where a seek into the length finds no frame, and where libFLAC reports a damaged frame
    (it hands one on as silence of the frame's length).

    What a whole file gives is what the framework's reader gave: the same length, rate, depth and
    channels, integers left-justified to 32 bits, no metadata values. A file whose STREAMINFO gives
    no length (0) is decoded once at open to count its frames, as the framework's reader did.

    QLAudioFormats::registerFormats puts this format in place of the framework's; readers made
    elsewhere from juce::FlacAudioFormat keep the framework's reader.
*/
class QLFLACAudioFormat : public juce::FlacAudioFormat
{
public:
    /** Null when the stream holds no FLAC stream with a usable STREAMINFO block; the stream is
        deleted then only when deleteStreamIfOpeningFails is set. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};
