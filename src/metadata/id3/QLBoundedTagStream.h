#pragma once

#include "QLJuce.h"

#include "metadata/id3/QLReadOnlyTagStream.h"
#include "platform/files/QLFileReadStream.h"

#include <memory>
#include <vector>

/** An MP3 file as TagLib is let read it when its ID3v2 tag declares more than the program reads
    of a tag (maxTagBytes): a read-only TagLib stream over the file in which the tag holds only
    the frames kept within the bounds. A frame over maxFrameBytes (a picture of hundreds of
    megabytes) is passed over by seeking, as is every frame once the kept ones reach maxTagBytes,
    and each one passed over gives a note. The header's size is the kept frames', the footer
    goes, and the rest of the file follows unchanged, so the audio lies as far behind the tag's
    end as it did. A tag whose frames cannot be walked without reading it whole (a v2.3 or v2.2
    tag unsynchronised as a whole) is left out entirely, with a note.

    The reader of an MP3 (TagLibID3Reader) makes one per file through open(), which gives null
    for a file whose tag is within the bound (TagLib then reads the file itself). */
class QLBoundedTagStream : public QLReadOnlyTagStream
{
public:
    static constexpr juce::int64 maxTagBytes = (juce::int64) 64 << 20;
    static constexpr juce::int64 maxFrameBytes = (juce::int64) 64 << 20;

    /** The stream for a file whose ID3v2 tag declares more than maxTagBytes; null when it
        declares no more, has no tag, or cannot be opened. */
    static std::unique_ptr<QLBoundedTagStream> open (const juce::File& file);
    /** open() of a file already opened (read from its start; the stream is shared). */
    static std::unique_ptr<QLBoundedTagStream> open (std::shared_ptr<QLFileReadStream> opened);
    ~QLBoundedTagStream() override;

    /** What was left out of the tag, a line each, naming the file. */
    const juce::StringArray& getNotes() const noexcept  { return notes; }

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock (unsigned long length) override;
    void seek (long offset, Position p = Beginning) override;
    long tell() const override;
    long length() override;

private:
    /** A run of the stream: the header bytes of its own, or a range of the file. */
    struct Span
    {
        juce::int64 start = 0, size = 0;   // in the stream
        juce::int64 fileOffset = -1;       // -1: the bytes are `own`
        juce::MemoryBlock own;
    };

    QLBoundedTagStream (const juce::File& file, std::shared_ptr<QLFileReadStream> input);
    bool build();

    juce::File file;
    std::shared_ptr<QLFileReadStream> input;
    std::vector<Span> spans;
    juce::int64 total = 0, position = 0;
    juce::StringArray notes;
    std::string path;
};
