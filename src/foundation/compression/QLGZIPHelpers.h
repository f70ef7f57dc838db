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

/** Inflates one zlib stream; null when nothing comes out (for example bytes that are no zlib stream). */
std::unique_ptr<juce::MemoryBlock> zlibDecompressBytes (const void* bytes, size_t length);
