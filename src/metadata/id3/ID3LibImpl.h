#pragma once

#include "QLJuce.h"

#include <memory>

class ID3_Tag;

/** The process-wide recursive lock around every use of id3lib, which is not safe for concurrent use. */
juce::CriticalSection& getID3LibLock();

/** One id3lib tag and the tag operations the program needs, with its text rules. Linked to an
    MP3 file, it holds the file's tag from construction (a v2.4 tag as the v2.3 tag of the same
    frames) and writes it back with update (or on destruction once requestUpdate was called); a
    file whose tag isSafeToParse refuses is not linked: it is neither read nor written, and the
    update fails. Unlinked, it is a scratch tag to
    parse, read, build and render (the "ID3 " chunk of other files). Owned by the MP3 writer or by
    the parser's ID3 operations. */
class ID3LibImpl
{
public:
    ID3LibImpl();
    explicit ID3LibImpl (const juce::File& file);
    virtual ~ID3LibImpl();

    void requestUpdate() noexcept  { updateRequested = true; }
    /** True when a write to the file failed (or had no file to go to). */
    bool didUpdateFail() const noexcept  { return updateFailed; }
    /** Writes the tag to the linked file now (what the destructor does after requestUpdate):
        the ID3v2 tag (v2.3, as id3lib renders it, every UTF-16 text with its byte order mark) in
        front and an ID3v1 tag (ISO-8859-1) at the end, around the file's audio, which stays byte
        for byte. The new file is written beside the old one and replaces it (keeping its mode,
        owner and group) only once it is complete, so a write that fails (a full disk, a file
        that went away) leaves the file as it was; so does a write refused: a read-only file, or
        one whose tag claims more bytes than it holds. The failure is logged and false returned. */
    bool update();

    /** Replaces the tag by the one at the start of the block; a block that isSafeToParse refuses
        leaves the tag empty (logged). */
    void parseTag (const juce::MemoryBlock& block);
    /** Whether id3lib may be given the bytes: an ID3v2.2 to v2.4 tag whose header, extended header
        and frames lie inside both the tag and the bytes, with no compressed or encrypted frame
        and no people list (IPLS, IPL) in a two-byte encoding whose text has an odd number of bytes.
        id3lib trusts the sizes it reads and crashes on compressed frames that lie about theirs,
        and reads such a list for ever, adding an empty name each time; bytes that do not start
        with a tag are safe (it reads nothing from them). */
    static bool isSafeToParse (const void* data, size_t size);
    /** The tag as ID3v2 bytes; empty for an empty tag or one later than v2.3. */
    std::shared_ptr<juce::MemoryBlock> renderTag();
    /** "ID3Tags": the first text of each frame identifier, iTunes bookkeeping left out. */
    juce::ValueTree toValueTree();
    juce::String getGenre();
    std::shared_ptr<juce::MemoryBlock> getFrontCover();

    /** Replaces every frame of the kind by one holding the text (none for an empty text).
        Without unicode, typographic quotes, dashes and the ellipsis become plain characters and the
        text is written as ISO-8859-1. */
    void setTextFrame (int kind, const juce::String& text, bool unicode);
    /** An ID3v1 genre name is written as "(n)"; any other text as it is. */
    void setGenre (const juce::String& text, bool unicode);
    /** Replaces the front cover; bytes no image format recognises just remove it. */
    void setFrontCover (const juce::MemoryBlock& block);
    void setBinaryFrame (int kind, const void* data, size_t size, const char* description);
    void setOwnMetadataObject (int kind, const juce::MemoryBlock& block);

    /** The text field of the first frame of the kind as the tag holds it (tests and callers that
        need the raw value); empty without one. */
    juce::String getFrameText (int kind);
    int countFrames (int kind);

private:
    /** The work of update: empty on success, else what went wrong. */
    juce::String writeLinkedFile();
    /** The ID3v1 tag of the frames: title, artist, album, year, comment, track and genre. */
    juce::MemoryBlock renderVersion1Tag();

    std::unique_ptr<ID3_Tag> id3Tag;
    bool updateRequested = false;
    bool updateFailed = false;
    bool linked = false;
    juce::String path, linkProblem;

    JUCE_DECLARE_NON_COPYABLE (ID3LibImpl)
};
