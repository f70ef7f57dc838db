#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** One 'Z' block of a Pro Tools session file: its type, the byte count of its body (which
    starts at the content-type field), the content type and the position of that field. Only
    header blocks (content type 0x1028) keep their children. */
struct ProToolsBlock
{
    std::uint8_t marker = 0;
    std::uint16_t blockType = 0;
    std::uint32_t blockSize = 0;
    std::uint16_t contentType = 0;
    std::uint32_t offset = 0;
    std::vector<ProToolsBlock> children;
};

/**
    What the session reader takes from a Pro Tools session file (.ptf, .ptx): the unscrambled
    content, the format version and byte order, the top-level blocks, and from the header block
    the session's rate, bit depth and audio file-type code (3 is WAV, every other code AIFF).

    The caller owns the record for one read: initProToolsSession, parseProToolsSession, read the
    fields, resetProToolsSession.
*/
struct ProToolsSession
{
    std::string path;
    std::vector<std::uint8_t> data;
    std::int64_t length = 0;
    std::int64_t sessionRate = 0;
    std::uint8_t fileTypeCode = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t version = 0;
    bool bigEndian = false;
    std::vector<ProToolsBlock> blocks;
};

/** Puts a record in its empty state: no data, numbers 0, empty path and blocks. */
void initProToolsSession (ProToolsSession& session);
/** Frees the data and empties the numbers and blocks; the path stays. */
void clearProToolsSession (ProToolsSession& session);
/** Clears the record and gives its containers' memory back. */
void resetProToolsSession (ProToolsSession& session);

/** Reads the session file: 0 success; -1 the file cannot be read, is shorter than 20 bytes or
    has an unknown XOR type; -2 no signature or version; -3 a version outside 5 to 12; -4 no
    header block or a session rate outside 44100 to 192000 (then "PARSE FAILED -1" or "-2" is
    written to the standard output). */
std::int32_t parseProToolsSession (ProToolsSession& session, const std::string& path);

/** The same over bytes already in memory (the file's whole content, still scrambled). */
std::int32_t parseProToolsSessionBytes (ProToolsSession& session, const std::uint8_t* bytes, std::size_t size);
