#pragma once

#include "QLJuce.h"

#include <cstddef>
#include <memory>

/** Snappy compression of byte ranges into new memory blocks, for the plug-in states that the
    rack recalls. Every failure gives null, which callers treat as no data. */

/** Null for no bytes or when nothing is produced. */
std::unique_ptr<juce::MemoryBlock> compressBlock (const void* data, std::size_t size);
std::unique_ptr<juce::MemoryBlock> compressBlock (const juce::MemoryBlock& block);

/** Null when the bytes are no complete snappy block; the length the block claims is checked
    against its content before anything is allocated. */
std::unique_ptr<juce::MemoryBlock> uncompressBlock (const void* data, std::size_t size);
std::unique_ptr<juce::MemoryBlock> uncompressBlock (const juce::MemoryBlock& block);
