#pragma once

#include "QLJuce.h"

#include <taglib/tiostream.h>

/** Lets TagLib parse a tag held in memory: a read-only TagLib stream over a memory block that it
    reads in place (the creator keeps the block alive while the stream exists). Writes are refused
    with an assertion. Made and deleted by readID3TagFromMemory within one call. */
class QLTagStream : public TagLib::IOStream
{
public:
    explicit QLTagStream (const juce::MemoryBlock& block);
    ~QLTagStream() override;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock (unsigned long length) override;
    void writeBlock (const TagLib::ByteVector& data) override;
    void insert (const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock (unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek (long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;
    void truncate (long length) override;

private:
    juce::MemoryInputStream input;
};
