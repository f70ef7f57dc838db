#pragma once

#include "QLJuce.h"

/**
    Where a WAV, RF64, AIFF or AIFF-C stream keeps its format chunk and its samples, found by the
    walk of the chunk headers that the metadata reader indexes the file with (QLChunkWalk), and
    the framework's sample decoders run over those bytes only.

    The framework's own WAV and AIFF readers parse every chunk they meet as the file claims it:
    they allocate bext, smpl and cue chunks at their announced size (4 GB from a 60-byte file),
    loop for ever over a LIST/adtl chunk that runs past the end, hand iXML and axml to an XML
    reader that hangs or overflows its stack, count AIFF markers without end, and take a data
    size the stream cannot hold as the sound's length. So no outside stream reaches them: the walk
    reads headers (sizes checked against what remains), keeps a copy of the format chunk
    (bounded), and the decoders are given a stream of our making, a minimal header followed by
    the checked audio bytes, which their chunk code can only read as intended. The reader's length
    is bounded by the audio bytes the stream holds, so no buffer sized by it outgrows the input.

    A stream whose audio chunk claims more than remains plays what it holds; a read that reaches
    the end of it then reads once past its end in the source, so a guard below (see JUCEReader)
    sees the file cut short as it did before.
*/
struct QLPCMChunkLayout
{
    bool wave = true;            // RIFF/RF64 WAVE; else FORM AIFF/AIFC
    bool rf64 = false;
    juce::uint32 formType = 0;   // "WAVE", "AIFF" or "AIFC", as a big-endian code
    juce::MemoryBlock format;    // the body of "fmt " or "COMM"
    juce::int64 audioStart = -1; // the first sample byte in the source
    juce::int64 audioBytes = 0;  // the sample bytes the source holds from there
    bool cutShort = false;       // the audio chunk claims more than the source holds

    /** The largest format chunk kept: a real one is 16 to 40 bytes (fmt) or 18 to a few hundred
        (COMM with its compression name); past this the stream is not read as sound. */
    static constexpr size_t maxFormatBytes = 64 * 1024;
    /** The most channels a stream is read with; one claiming more opens no reader. */
    static constexpr int maxChannels = 1024;

    /** Walks the stream from its start; false when it is no RIFF, RF64 or FORM file of a form
        decoded here, or its walk ends (at damage, or at its end) before both a format chunk and
        an audio chunk. */
    static bool walk (juce::InputStream& stream, QLPCMChunkLayout& layout);

    /** The minimal file the decoders are given: the form's header, ds64 for RF64, the format
        chunk and the audio chunk's header, sized for audioBytes. */
    juce::MemoryBlock headerImage() const;

    /** The channel count the format chunk claims (0 when it holds none), read as the file
        stores it: an unsigned 16-bit count (WAV) or a signed one (AIFF, where a negative one
        claims none). */
    int claimedChannels() const;

    /** A reader of the framework's (WAV or AIFF by the form) over the checked bytes of
        sourceStream, or null. On success the reader owns sourceStream; on failure it is deleted
        only when deleteStreamIfOpeningFails is set. */
    static juce::AudioFormatReader* createReader (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                                  bool wantWave);
};
