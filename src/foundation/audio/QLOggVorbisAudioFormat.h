#pragma once

#include "QLJuce.h"

/**
    The program's one Ogg Vorbis reader: the framework's Ogg Vorbis format (its writer, name,
    rates, depths and comment names unchanged) with a reader of our own over libvorbisfile.

    The framework's reader passes over libvorbisfile's errors: a file with pages missing in the
    middle (a hole) read at its whole length, the reader seeking back into the hole after it and
    handing on one block of sound again in place of what was lost. This reader decodes forward
    and fails the read instead (logged once per reader) where libvorbisfile reports a hole or a
    damaged link, where a seek into the length fails, and where the sound ends before the length
    the last page's position gives.

    What a whole file gives is what the framework's reader gave: the same length, rate and
    channels, floats, 16 as the depth, and the same comments as metadata values.

    QLAudioFormats::registerFormats puts this format in place of the framework's.
*/
class QLOggVorbisAudioFormat : public juce::OggVorbisAudioFormat
{
public:
    /** Null when the stream holds no Ogg Vorbis stream libvorbisfile can open; the stream is
        deleted then only when deleteStreamIfOpeningFails is set. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    using juce::OggVorbisAudioFormat::createReaderFor;
};
