#pragma once

#include "QLJuce.h"

#include "metadata/id3/QLReadOnlyTagStream.h"

/** Lets TagLib parse a tag held in memory: a read-only TagLib stream over a memory block that it
    reads in place (the creator keeps the block alive while the stream exists). Made and deleted by readID3TagFromMemory within one call. */
class QLTagStream : public QLReadOnlyTagStream
{
public:
    explicit QLTagStream (const juce::MemoryBlock& block);
    ~QLTagStream() override;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock (unsigned long length) override;
    void seek (long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;

private:
    juce::MemoryInputStream input;
};
