#pragma once

#include "QLJuce.h"

#include <memory>

/** Compression of memory blocks for database columns.

    The LZ4 form is a 12-byte header ("bv41", then the uncompressed and the compressed size as
    little-endian uint32) followed by one LZ4 block; it is written for stored artwork usage sets
    and never read back. The zlib form (RFC 1950) is both written and read, for the spectrum cache. */

/** Null when LZ4 reports a failure (including inputs above LZ4's size limit). */
std::unique_ptr<juce::MemoryBlock> lz4CompressMemoryBlock (const juce::MemoryBlock& data);

/** The set's bytes (juce::BigInteger::toMemoryBlock) through lz4CompressMemoryBlock. */
std::unique_ptr<juce::MemoryBlock> lz4CompressBigInteger (const juce::BigInteger& set);

/** One zlib stream of the bytes at the default level. */
std::unique_ptr<juce::MemoryBlock> zlibCompressBytes (const void* bytes, size_t length);

/** One zlib stream of the set's little-endian bytes up to its highest set byte (no bytes for an
    empty set): what zlibCompressBytes makes of them, without copying them out first. */
std::unique_ptr<juce::MemoryBlock> zlibCompressBigInteger (const juce::BigInteger& set);

/** The most a stored or received zlib stream may inflate to; a few hundred bytes of zeros can
    otherwise claim gigabytes. */
constexpr size_t zlibMaxInflatedSize = 256 * 1024 * 1024;

/** Inflates one zlib stream; null when nothing comes out (for example bytes that are no zlib
    stream) or when the output would pass maxOutput, which passedMax, when given, tells apart. */
std::unique_ptr<juce::MemoryBlock> zlibDecompressBytes (const void* bytes, size_t length,
                                                        size_t maxOutput = zlibMaxInflatedSize,
                                                        bool* passedMax = nullptr);
