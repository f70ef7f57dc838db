#pragma once

#include "QLJuce.h"

/**
    The program's one MP3 reader: MPEG audio decoded by libmpg123 with its gapless handling on, so
    that an MP3 reads as the sound that was encoded, without the encoder's delay and padding (the
    LAME/Xing "Info" header's figures; a file without that header loses the decoder's own delay
    only where mpg123 knows it). The frames, their count and their first sample are the ones
    ffmpeg and mpg123 give for the same file. The framework's own MP3 reader keeps delay and
    padding, which moved a transferred MP3 1,105 frames late and made it 46,080 frames long where
    the sound is 44,100.

    Reads from any juce::InputStream through mpg123's reader callbacks (a stream that cannot seek
    is read forward only). The length is the exact decoded length: the whole stream is scanned
    once at open, as the framework's reader scanned it. Samples come out as 32-bit floats.

    QLAudioFormats::registerFormats puts this format in place of the framework's MP3 format; every
    format manager of the program is made that way, so audition, overviews, transfers, the
    sampler's loads and the scanner all read the same frames.
*/
class QLMPEGAudioFormat : public juce::AudioFormat
{
public:
    QLMPEGAudioFormat();
    ~QLMPEGAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override  { return true; }
    bool canDoMono() override    { return true; }
    bool isCompressed() override { return true; }

    /** Null when the stream holds no MPEG audio that mpg123 can decode; the stream is deleted
        then only when deleteStreamIfOpeningFails is set. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** The most bytes of anything else between the ID3v2 tag and the first frame that libmpg123
        looks through (its own bound, not a setting): a stream whose first frame lies further in
        does not decode, and the tag reader takes no such file for an MP3 either. */
    static constexpr int maxBytesBeforeFirstFrame = 65535;

    /** Writing MP3 is not offered. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override  { return nullptr; }
    using juce::AudioFormat::createWriterFor;
};

namespace QLAudioFormats
{
/** The formats every reader of the program uses, in the framework's order (WAV first and the
    default, AIFF, FLAC, Ogg Vorbis, MP3), with QLWavAudioFormat and QLAiffAudioFormat as the WAV
    and AIFF formats (no outside file reaches the framework's chunk parsers), QLFLACAudioFormat as the FLAC format,
    QLOggVorbisAudioFormat as the Ogg Vorbis format and QLMPEGAudioFormat as the MP3 format. */
void registerFormats (juce::AudioFormatManager& formats);
}
