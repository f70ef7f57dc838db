#pragma once

#include "QLJuce.h"

#include <cstring>

namespace qltest
{
/** Writes WAV, RF64, AIFF and AIFC files byte by byte, so that a test says exactly which chunks,
    sizes and pad bytes its file holds. Sizes are little-endian for RIFF and RF64, big-endian for
    FORM files. The header's length field is filled in by finish(). */
class ChunkFileBuilder
{
public:
    static ChunkFileBuilder wave (const char* head = "RIFF")  { return ChunkFileBuilder (head, "WAVE", false); }
    static ChunkFileBuilder aiff (const char* form = "AIFF")  { return ChunkFileBuilder ("FORM", form, true); }

    /** A chunk with its body and, for an odd body, the pad byte. */
    ChunkFileBuilder& chunk (const char* id, const juce::MemoryBlock& body)
    {
        return chunkWithSize (id, (juce::uint32) body.getSize(), body, true);
    }

    ChunkFileBuilder& chunk (const char* id, const juce::String& text)
    {
        return chunk (id, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    /** A chunk whose size field claims sizeField whatever the body holds. */
    ChunkFileBuilder& chunkWithSize (const char* id, juce::uint32 sizeField, const juce::MemoryBlock& body, bool pad)
    {
        bytes.append (id, 4);
        writeSize (sizeField);
        bytes.append (body.getData(), body.getSize());
        if (pad && (body.getSize() & 1) != 0)
            bytes.append ("", 1);
        return *this;
    }

    ChunkFileBuilder& raw (const juce::MemoryBlock& bytes)
    {
        this->bytes.append (bytes.getData(), bytes.getSize());
        return *this;
    }

    ChunkFileBuilder& zeros (size_t count)
    {
        bytes.append (juce::MemoryBlock (count, true).getData(), count);
        return *this;
    }

    juce::int64 position() const  { return (juce::int64) bytes.getSize(); }

    juce::MemoryBlock finish() const
    {
        auto block = bytes;
        const auto length = (juce::uint32) (block.getSize() - 8);
        auto* b = static_cast<juce::uint8*> (block.getData());
        if (bigEndian)
        {
            b[4] = (juce::uint8) (length >> 24); b[5] = (juce::uint8) (length >> 16);
            b[6] = (juce::uint8) (length >> 8);  b[7] = (juce::uint8) length;
        }
        else
        {
            b[4] = (juce::uint8) length;         b[5] = (juce::uint8) (length >> 8);
            b[6] = (juce::uint8) (length >> 16); b[7] = (juce::uint8) (length >> 24);
        }
        return block;
    }

    juce::File writeTo (const juce::File& file) const
    {
        const auto block = finish();
        file.replaceWithData (block.getData(), block.getSize());
        return file;
    }

private:
    ChunkFileBuilder (const char* head, const char* form, bool bigEndianSizes) : bigEndian (bigEndianSizes)
    {
        bytes.append (head, 4);
        bytes.append ("\0\0\0\0", 4);
        bytes.append (form, 4);
    }

    void writeSize (juce::uint32 size)
    {
        const juce::uint8 b[4] = { (juce::uint8) size, (juce::uint8) (size >> 8), (juce::uint8) (size >> 16), (juce::uint8) (size >> 24) };
        const juce::uint8 be[4] = { b[3], b[2], b[1], b[0] };
        bytes.append (bigEndian ? be : b, 4);
    }

    juce::MemoryBlock bytes;
    bool bigEndian;
};

/** Bytes of a text, with no terminator. */
inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** Little-endian helpers for chunk bodies. */
inline void putLE32 (juce::MemoryOutputStream& out, juce::uint32 v)  { out.writeInt ((int) v); }
inline void putLE16 (juce::MemoryOutputStream& out, juce::uint16 v)  { out.writeShort ((short) v); }

/** A PCM "fmt " body (16 bytes). */
inline juce::MemoryBlock pcmFormat (int channels, int sampleRate, int bits)
{
    juce::MemoryOutputStream out;
    putLE16 (out, 1);
    putLE16 (out, (juce::uint16) channels);
    putLE32 (out, (juce::uint32) sampleRate);
    putLE32 (out, (juce::uint32) ((juce::int64) sampleRate * channels * bits / 8));
    putLE16 (out, (juce::uint16) (channels * bits / 8));
    putLE16 (out, (juce::uint16) bits);
    return out.getMemoryBlock();
}

/** A WAVE_FORMAT_EXTENSIBLE "fmt " body (40 bytes) with a speaker mask and PCM sub-format. */
inline juce::MemoryBlock extensibleFormat (int channels, int sampleRate, int bits, juce::uint32 mask)
{
    juce::MemoryOutputStream out;
    putLE16 (out, 0xFFFE);
    putLE16 (out, (juce::uint16) channels);
    putLE32 (out, (juce::uint32) sampleRate);
    putLE32 (out, (juce::uint32) ((juce::int64) sampleRate * channels * bits / 8));
    putLE16 (out, (juce::uint16) (channels * bits / 8));
    putLE16 (out, (juce::uint16) bits);
    putLE16 (out, 22);
    putLE16 (out, (juce::uint16) bits);
    putLE32 (out, mask);
    const juce::uint8 pcmGuid[16] = { 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                      0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    out.write (pcmGuid, 16);
    return out.getMemoryBlock();
}

/** The "COMM" body of an AIFF file (18 bytes; 80-bit extended sample rate). */
inline juce::MemoryBlock aiffCommon (int channels, juce::uint32 frames, int bits, int sampleRate)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian ((short) bits);
    // 80-bit IEEE extended: exponent, then a 64-bit mantissa with its top bit set.
    int exponent = 0;
    juce::uint64 value = (juce::uint64) sampleRate;
    while ((value >> exponent) > 1)
        ++exponent;
    out.writeShortBigEndian ((short) (16383 + exponent));
    out.writeInt64BigEndian ((juce::int64) (value << (63 - exponent)));
    return out.getMemoryBlock();
}

/** Silence of n bytes. */
inline juce::MemoryBlock silence (size_t n)  { return juce::MemoryBlock (n, true); }
}
