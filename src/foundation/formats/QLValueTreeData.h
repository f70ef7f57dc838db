#pragma once

#include "QLJuce.h"

#include <cstddef>

/**
    Value trees in the framework's binary form (ValueTree::writeToStream) read back from bytes that
    come from outside: a preset, a sound's stored state, a file's chunk, a preferences file.

    The framework's own reader trusts the form: it reserves room for whatever child count it reads
    (an overflowing size), allocates a binary value of any claimed length, recurses as deep as the
    bytes nest, loops over array counts past the end of the data, and hands its strings bytes that
    are not UTF-8. So the bytes are walked first, without building anything: every count and size
    is measured against the bytes left, strings must be well-formed UTF-8 ended within the data,
    no property name repeats, nesting is limited, and only bytes that hold one whole tree are then read by the framework.
    Anything else reads as an invalid tree. Bytes after the tree are ignored, as the framework
    does.
*/
class QLValueTreeData
{
public:
    /** Trees and arrays nested deeper than this are refused. */
    static constexpr int maxDepth = 256;

    /** The tree the bytes hold, or an invalid tree. */
    static juce::ValueTree read (const void* data, size_t size);

    /** The tree a zlib-format stream (RFC 1950, as the framework's GZIP compressor writes it with
        window bits 0) holds, inflated within zlibDecompressBytes' limit, or an invalid tree. */
    static juce::ValueTree readZlib (const void* data, size_t size);

    /** The tree an input stream holds from its position to its end (read whole first). */
    static juce::ValueTree read (juce::InputStream& input);

    /** True when the bytes begin with one whole tree that read() takes. */
    static bool holdsTree (const void* data, size_t size);
};
