#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The one walk of the chunk headers of a RIFF WAVE, RF64 or AIFF/AIFF-C (FORM) stream: the
    metadata reader indexes and loads its chunks through it (PCMReader), and the program's WAV
    and AIFF decoders find the format and audio chunks through it (QLPCMChunkLayout), so that a
    file's chunks are one list to both.

    Chunks follow each other from offset 12: an id, a body size in the form's byte order (RF64's
    "data" takes its size from "ds64"), the body, a pad byte after an odd body, and a "Fake" chunk
    directly behind a body (before any pad byte) is passed over. The walk reads headers only and
    checks every size against what the stream holds before it moves on; the visitor reads a body
    when it wants one (the walk positions the stream again afterwards).

    It ends normally only exactly at the stream's end. It ends damaged at an id of 0 or one with a
    byte of 0x80 or more, at fewer bytes than a header where one should start, at a size of 0, at
    a chunk that claims more than the stream holds, at a positioning that fails and after
    maxChunks chunks. "Repairable" names the damage a rebuild of the file mends without losing
    what the walk saw: the audio chunk runs past the end (it is visited with the bytes present),
    the last chunk lacks its pad byte, or bytes that are no chunk header follow the chunks.
*/
class QLChunkWalk
{
public:
    /** How the stream stores its sizes: little-endian for WAVE, big-endian for AIFF and AIFC;
        rf64 takes the "data" size from "ds64". */
    struct Form
    {
        bool bigEndianSizes = false;
        bool rf64 = false;
    };

    struct Chunk
    {
        juce::uint32 id = 0;         // as a big-endian code
        juce::String key;            // the id as text up to a zero byte, a LIST's list type after it
        juce::int64 offset = 0;      // of the id in the stream
        juce::int64 size = 0;        // the body's bytes within the stream
        bool cutShort = false;       // an audio chunk that claims more than the stream holds
    };

    enum class Step { next, stop, fail };
    enum class End { complete, stopped, damaged, repairable };

    /** A walk of a stream of many tiny chunks ends here, damaged; real files hold a few dozen. */
    static constexpr int maxChunks = 1 << 16;

    /** Walks the stream from offset 12, visiting every chunk in order until the visitor stops
        (stopped) or fails (damaged), or the list ends. */
    static End walk (juce::InputStream& stream, Form form, const std::function<Step (const Chunk&)>& visit);

    /** The four characters of an id as a big-endian code. */
    static constexpr juce::uint32 code (const char (&id)[5]) noexcept
    {
        return ((juce::uint32) (juce::uint8) id[0] << 24) | ((juce::uint32) (juce::uint8) id[1] << 16)
               | ((juce::uint32) (juce::uint8) id[2] << 8) | (juce::uint32) (juce::uint8) id[3];
    }
};
