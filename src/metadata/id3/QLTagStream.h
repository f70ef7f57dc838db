#pragma once

#include "QLJuce.h"

#include "metadata/id3/QLReadOnlyTagStream.h"
#include "platform/files/QLFileReadStream.h"

#include <memory>
#include <string>

/** Lets TagLib read a tag through a read-only TagLib stream: a tag held in memory (read in place;
    the creator keeps the block alive while the stream exists), or a file opened for reading only.
    TagLib's own file stream opens a file for writing when it may (its close then tells the
    folder's watchers the file was written) and seeks the system's position before each read.

    Each block is one read at the stream's position, never more than the source holds from there,
    and the length is the source's when the stream was made: TagLib asks for it at every step, and
    what it reads is one file as it was. Seeks count from the end by negative offsets, as TagLib's
    own streams do; a block keeps its place within itself, a file refuses a place before its start
    and takes one past its end (reads there give nothing). */
class QLTagStream : public QLReadOnlyTagStream
{
public:
    explicit QLTagStream (const juce::MemoryBlock& block);
    /** Over a file that was opened, read from its start (the stream is shared). */
    explicit QLTagStream (std::shared_ptr<QLFileReadStream> opened);
    ~QLTagStream() override;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock (unsigned long length) override;
    void seek (long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;

private:
    QLTagStream (std::shared_ptr<juce::InputStream> source, std::string name);

    std::shared_ptr<juce::InputStream> source;
    juce::InputStream& input;
    const juce::int64 sourceLength;
    const std::string streamName;
};
