#pragma once

#include "QLJuce.h"

#include <memory>

class KeyedMemoryBlock;

namespace TagLib { class File; class IOStream; namespace ID3v2 { class Tag; } }

/** Owns one TagLib file. Shared by the readers that use it. */
struct TagLibID3Impl
{
    ~TagLibID3Impl();
    TagLib::File* tagFile = nullptr;
    /** The stream tagFile reads: the file opened for reading (QLTagStream), or a view of it
        that holds only the frames the bounds let in when its tag is over the bound
        (QLBoundedTagStream). */
    std::unique_ptr<TagLib::IOStream> stream;
};

/** Reads an MP3 file's ID3v2 tag and audio properties through TagLib: the frame texts as a tree,
    the genre, the front cover, and the program's own metadata carried in the tag. Owned by the
    MP3 reader (ID3Reader); one thread at a time.

    Readers of different files (and of the same file) run side by side without a lock: each read
    has TagLib objects of its own, and what TagLib shares between them (its frame factory, its
    type resolvers, the genre table, the strings' and byte vectors' shared data, counted
    atomically) is only read. The program never changes TagLib's process-wide settings (the frame
    factory's text encoding, the string handlers, the file type resolvers), and takes texts out
    with to8Bit, which writes nothing. */
class TagLibID3Reader
{
public:
    explicit TagLibID3Reader (const juce::File& file);
    virtual ~TagLibID3Reader();

    /** frameTreeFromTag of the file's tag; invalid when TagLib could not open the file. */
    juce::ValueTree getFrameTree();
    juce::String getGenre();
    std::shared_ptr<juce::MemoryBlock> getFrontCover();
    /** "MetadataValues" with SampleRate, BitDepth (the bit rate), Channels, _Time and TotalFrames. */
    juce::ValueTree getAudioProperties();
    /** "QLED" from the GEOB frame described "Quillon Metadata", else "QLXL" from TPE4. */
    void loadOwnChunks (KeyedMemoryBlock& chunks);
    /** What was left out of a tag over the program's bound, a line each (QLBoundedTagStream). */
    const juce::StringArray& getReadNotes() const noexcept  { return readNotes; }

private:
    TagLib::ID3v2::Tag* id3v2Tag() const;

    std::shared_ptr<TagLibID3Impl> handle;
    juce::File file;
    juce::StringArray readNotes;
};

/** The frame tree ("ID3Tags") of a tag (null gives an empty tree). */
juce::ValueTree frameTreeFromTag (TagLib::ID3v2::Tag* tag);
/** The front cover's bytes (type 3, else the first picture); empty without one. */
std::shared_ptr<juce::MemoryBlock> frontCoverFromTag (TagLib::ID3v2::Tag* tag);
/** The frame tree of an ID3v2 tag at the start of the block, with "Picture"; invalid for null. */
juce::ValueTree readID3TagFromMemory (std::shared_ptr<juce::MemoryBlock> block);
/** A text in the layout of the "QLXL" chunk: FF FE, UTF-16LE code units, a zero unit. */
juce::MemoryBlock qlxlBodyFromText (const juce::String& text);
/** An ID3v2.4 tag at the start of the block rendered as an ID3v2.3 tag that holds every one of its
    frames (texts in encodings v2.3 has, the recording date as year, date and time; the frames
    v2.3 does not define kept under their own names), so that id3lib, which reads no v2.4 tag,
    can carry them; empty when the block starts with no v2.4 tag. */
juce::MemoryBlock id3TagAsVersion3 (const juce::MemoryBlock& block);
