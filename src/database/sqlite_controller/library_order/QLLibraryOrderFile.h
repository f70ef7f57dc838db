#pragma once

#include "QLJuce.h"

#include <optional>
#include <vector>

struct sqlite3;

/** The listing of a library in library order, kept in a file beside the library file
    ("<library file>-order") from one closing to the next opening, so that opening a large
    library takes its listing from one read of that file instead of reading the whole order index
    again while the first searches wait for the SQLite lock.

    The file says which state of the library it is true for: the library file's own stamp
    (FileState), taken while a read transaction kept every writer out. SQLite moves the change
    counter of a file in rollback-journal mode with every commit, whichever program or version
    commits; a file in WAL mode (whose counter stays put), or one that does not show a plain
    SQLite header (an enciphered one), has no stamp, and no side file is used for it. Size,
    modification time and file identity are part of the stamp too, so that a file copied or
    restored over the library does not pass for it.

    The side file is outside input: every size in it is bounded and the whole is checksummed, and
    whoever loads it checks the listing against the library before trusting it
    (QLLibraryOrderCache::loadBeside). A missing, damaged, foreign or stale file only means that
    the order is read from the library as before. Written under a temporary name and renamed
    when whole. */
class QLLibraryOrderFile
{
public:
    /** One state of a library file as the file itself shows it. */
    struct FileState
    {
        juce::uint32 changeCounter = 0, pageCount = 0, schemaCookie = 0;
        juce::int64 size = 0, modified = 0, identity = 0, device = 0;

        bool operator== (const FileState& other) const noexcept;
        bool operator!= (const FileState& other) const noexcept  { return ! operator== (other); }
    };

    /** The side file's content. */
    struct Contents
    {
        juce::String tablePrefix;
        FileState state;
        std::vector<int> ids;
    };

    /** The most ids a side file may hold (a listing the kept order could index at all). */
    static constexpr size_t maximumIds = (size_t) 1 << 28;

    /** The present state of the library file that the connection has open; nothing when the
        file cannot vouch for its own changes (not a plain SQLite file in rollback-journal mode) or
        cannot be read. Only meaningful while the connection holds a read transaction. The header
        is read through the connection's own file handle: opening and closing another handle on
        the file would drop the locks SQLite holds on it. */
    static std::optional<FileState> stateOf (sqlite3* connection, const juce::File& library);

    static juce::File sideFileOf (const juce::File& library);

    /** The bytes of a side file. */
    static juce::MemoryBlock encode (const Contents& contents);
    /** Reads the bytes of a side file; false for anything but one whole side file of this
        version (contents is then unspecified). */
    static bool decode (const void* data, size_t size, Contents& contents);

    /** Reads the side file of the library; false when there is none or it is not whole. */
    static bool read (const juce::File& library, Contents& contents);
    /** Writes the side file of the library under a temporary name and renames it into place;
        false (leaving any earlier file as it was) when a step fails. */
    static bool write (const juce::File& library, const Contents& contents);
};
