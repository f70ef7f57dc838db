#pragma once

#include "QLJuce.h"

#include "metadata/id3/QLReadOnlyTagStream.h"
#include "platform/files/QLFileReadStream.h"

#include <memory>

/** A file as TagLib reads it for a tag, opened for reading only: each block one read at the
    stream's position. TagLib's own file stream opens a file for writing when it may (its close
    then tells the folder's watchers the file was written) and seeks the system's position before
    each read. Its length is the file's when it was opened: TagLib asks for it at every step, and
    what it reads is one file as it was. */
class QLFileTagStream : public QLReadOnlyTagStream
{
public:
    /** Over a file that was opened, read from its start (the stream is shared). */
    explicit QLFileTagStream (std::shared_ptr<QLFileReadStream> opened);
    ~QLFileTagStream() override;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock (unsigned long length) override;
    void seek (long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;

private:
    std::shared_ptr<QLFileReadStream> shared;
    QLFileReadStream& input;
    const juce::int64 fileLength;
    const std::string path;
};
