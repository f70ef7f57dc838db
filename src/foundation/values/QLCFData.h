#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

#include <memory>

/** Owns one runtime byte block. */
class QLCFData
{
public:
    /** The text's UTF-8 bytes, without a terminating zero. */
    explicit QLCFData (const juce::String& text);
    QLCFData (const void* bytes, size_t size);
    /** Retains the given data. */
    explicit QLCFData (CFDataRef data);
    /** With copy, a copy of the block; without, data that refers to the block's memory without
        owning it, so the block must outlive this wrapper and stay unchanged. */
    QLCFData (const juce::MemoryBlock& block, bool copy);
    QLCFData (const QLCFData& other);
    QLCFData& operator= (const QLCFData& other);
    virtual ~QLCFData();

    size_t getSize() const;
    const void* getData() const;
    /** A copy of the bytes; null when the wrapper holds nothing or the data is empty. */
    std::unique_ptr<juce::MemoryBlock> getMemoryBlock() const;
    /** SHA-1 of the bytes as 40 lower-case hex digits; empty when there are no bytes. */
    juce::String sha1() const;

    CFDataRef getDataRef() const noexcept  { return data; }

private:
    CFDataRef data = nullptr;
};
