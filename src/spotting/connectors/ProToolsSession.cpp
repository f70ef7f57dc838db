/*
 * Reads a Pro Tools session from a file or from memory into a ProToolsSession record. Both entry
 * points empty the record, fill its data and then share one chain: the bytes are unscrambled in
 * place, the version and byte order are found, and the blocks are collected and searched for the
 * session's rate, depth and type code. The order is fixed, because block reads need plain bytes
 * and the byte order that the version step sets. A failed read can leave some fields filled in, so
 * the result code has to be checked before the record is used.
 */
#include "spotting/connectors/ProToolsSession.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

namespace
{
constexpr std::size_t headerBytes = 20;
constexpr std::uint16_t headerContentType = 0x1028;
// Header blocks nest; a damaged file could claim a chain of them as deep as the file is long.
constexpr int maxBlockDepth = 32;

// Every position and size test is made in 64 bits and every read is checked against the
// buffer: a damaged file may claim blocks, texts and numbers beyond its end.
bool fits (const ProToolsSession& session, std::uint64_t position, std::uint64_t count)
{
    // The first test keeps the subtraction from wrapping, and the sum position + count, which
    // could wrap, is never formed. With 100 bytes, position 98 and count 4, only 2 bytes remain
    // and the answer is false.
    return position <= session.data.size() && count <= session.data.size() - position;
}

bool readU16 (const ProToolsSession& session, std::uint64_t position, std::uint16_t& value)
{
    if (! fits (session, position, 2))
        return false;
    const auto* p = session.data.data() + position;
    value = session.bigEndian ? (std::uint16_t) ((p[0] << 8) | p[1]) : (std::uint16_t) (p[0] | (p[1] << 8));
    return true;
}

bool readU32 (const ProToolsSession& session, std::uint64_t position, std::uint32_t& value)
{
    if (! fits (session, position, 4))
        return false;
    const auto* p = session.data.data() + position;
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would
    // overflow a signed int.
    if (session.bigEndian)
        value = ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
    else
        value = ((std::uint32_t) p[3] << 24) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[1] << 8) | p[0];
    return true;
}

bool unscramble (ProToolsSession& session)
{
    // Guards the reads of bytes 18 and 19. The first 20 bytes are not scrambled, so the type and
    // value can be taken as they stand.
    if (session.data.size() < headerBytes)
        return false;

    const auto xorType = session.data[18];
    const auto xorValue = session.data[19];
    unsigned multiplier = 0;
    if (xorType == 1)
        multiplier = 53;
    else if (xorType == 5)
        multiplier = 11;
    else
        return false;

    unsigned step = 0;
    // Finds the step whose product with the multiplier ends in xorValue. Both multipliers are odd,
    // so exactly one i below 256 matches: for type 1, a value of 106 gives step 2, because 2 * 53
    // = 106.
    for (unsigned i = 0; i < 256; ++i)
    {
        if (((i * multiplier) & 0xff) == xorValue)
        {
            step = i;
            break;
        }
    }
    // Type 5 runs the key backwards: step 3 becomes 253, and step 0 stays 0 thanks to the mask.
    if (xorType == 5)
        step = (256 - step) & 0xff;

    std::uint8_t key[256];
    for (unsigned k = 0; k < 256; ++k)
        key[k] = (std::uint8_t) ((k * step) & 0xff);

    for (std::size_t n = headerBytes; n < session.data.size(); ++n)
    {
        // The index counts from the start of the file, not from byte 20. Type 1 takes a new key
        // byte at each position, type 5 one for each 4096 bytes. As key[0] is 0, type 5 leaves the
        // first 4096 bytes unchanged.
        const auto index = xorType == 1 ? (n & 0xff) : ((n >> 12) & 0xff);
        session.data[n] ^= key[index];
    }
    return true;
}

/** A block at the position whose body must end by the limit; false when none parses there. */
bool readBlock (const ProToolsSession& session, std::uint64_t position, std::uint64_t limit, bool withChildren,
                ProToolsBlock& block, int depth = 0)
{
    // Nine bytes are the marker, the 2-byte type, the 4-byte size and the 2-byte content type.
    if (! fits (session, position, 9) || session.data[position] != 'Z')
        return false;

    block = {};
    block.marker = 'Z';
    if (! readU16 (session, position + 1, block.blockType) || ! readU32 (session, position + 3, block.blockSize)
        || ! readU16 (session, position + 7, block.contentType))
        return false;

    // The size counts from the content type, so a block ends at position + 7 + blockSize. That end
    // and the zero high byte of the type are what tell a real block from a stray 'Z' in other
    // data.
    const std::uint64_t offset = position + 7;
    if (offset + block.blockSize > limit || (block.blockType & 0xff00) != 0)
        return false;
    block.offset = (std::uint32_t) offset;

    // At the depth limit the block still counts as found, just without children.
    if (! withChildren || block.contentType != headerContentType || depth >= maxBlockDepth)
        return true;

    // The header's children: tried at every byte of its body, skipping over each one found.
    const std::uint64_t childLimit = offset + block.blockSize;
    std::uint64_t i = 1, jump = 0;
    while (i < block.blockSize && position + i + jump < limit)
    {
        ProToolsBlock child;
        if (readBlock (session, position + i, childLimit, true, child, depth + 1))
        {
            // The skip covers the whole child, its 7 leading bytes included: a child at i = 9 with
            // size 30 moves i on to 46.
            jump = (std::uint64_t) child.blockSize + 7;
            block.children.push_back (std::move (child));
        }
        else
        {
            jump = 0;
        }
        i += jump != 0 ? jump : 1;
    }
    return true;
}

bool parseVersion (ProToolsSession& session)
{
    const auto& data = session.data;
    static const char signature[] = "0010111100101011";
    const bool signed3 = ! data.empty() && data[0] == 3;
    const bool signedText = fits (session, 1, 16) && std::memcmp (data.data() + 1, signature, 16) == 0;
    if (! signed3 && ! signedText)
        return false;

    if (! fits (session, 17, 1))
        return false;
    // Has to be set before the first readBlock, since the multi-byte reads below follow it.
    session.bigEndian = data[17] != 0;

    ProToolsBlock block;
    if (readBlock (session, 0x1F, data.size(), false, block))
    {
        std::uint32_t number = 0;
        if (block.contentType == 3)
        {
            std::uint32_t textLength = 0;
            if (! readU32 (session, (std::uint64_t) block.offset + 3, textLength))
                return false;
            // Passes the 4-byte length, the text and 4 more bytes, so a text of 9 bytes puts the
            // number at offset + 20. The sum is made in 64 bits because the length may be near the
            // 32-bit maximum.
            const std::uint64_t skip = ((std::uint64_t) textLength + 8) % 65536;
            if (! readU32 (session, (std::uint64_t) block.offset + 3 + skip, number))
                return false;
            session.version = (std::uint8_t) (number & 0xff);
        }
        else if (block.contentType == 0x2067)
        {
            if (! readU32 (session, (std::uint64_t) block.offset + 20, number))
                return false;
            session.version = (std::uint8_t) ((number + 2) & 0xff);
        }
        else
        {
            return false;
        }
    }
    else
    {
        // Without a block at 0x1F the version comes from fixed positions. Those past the end read
        // as 0, so a very short file ends up with 0 + 2 = 2, which passes here and is then refused
        // by parseLoaded with -3.
        const auto byteAt = [&session] (std::uint64_t position) -> std::uint8_t
        {
            return fits (session, position, 1) ? session.data[position] : 0;
        };
        session.version = byteAt (0x40);
        if (session.version == 0)
            session.version = byteAt (0x3D);
        if (session.version == 0)
            session.version = (std::uint8_t) (byteAt (0x3A) + 2);
    }

    return session.version != 0;
}

/** 0, or the internal codes -1 (no header block) and -2 (rate out of range). */
int parseBlocks (ProToolsSession& session)
{
    const std::uint64_t length = session.data.size();
    for (std::uint64_t position = headerBytes; position < length;)
    {
        ProToolsBlock block;
        if (readBlock (session, position, length, true, block))
        {
            // Nested blocks are passed over along with their parent, so session.blocks holds the
            // top level alone. A block at 31 with size 100 is followed by a try at 138; where
            // nothing parses, the scan moves on by one byte.
            position += (std::uint64_t) block.blockSize + 7;
            session.blocks.push_back (std::move (block));
        }
        else
        {
            ++position;
        }
    }

    bool found = false;
    for (const auto& block : session.blocks)
    {
        if (block.contentType != headerContentType)
            continue;

        // The two 16-bit numbers overlap: their low bytes are the type code and the depth.
        std::uint16_t type = 0, depth = 0;
        std::uint32_t rate = 0;
        if (! readU16 (session, (std::uint64_t) block.offset + 2, type) || ! readU16 (session, (std::uint64_t) block.offset + 3, depth)
            || ! readU32 (session, (std::uint64_t) block.offset + 4, rate))
            continue;

        // If several header blocks are readable, the last one wins. In little-endian order the
        // bytes 03 18 44 AC 00 00 from offset + 2 give type code 3, depth 24 and rate 44100.
        session.fileTypeCode = (std::uint8_t) (type & 0xff);
        session.bitDepth = (std::uint8_t) (depth & 0xff);
        session.sessionRate = (std::int64_t) rate;
        found = true;
    }

    if (! found)
        return -1;
    if (session.sessionRate < 44100 || session.sessionRate > 192000)
        return -2;
    return 0;
}

std::int32_t parseLoaded (ProToolsSession& session)
{
    if (! unscramble (session))
        return -1;
    if (! parseVersion (session))
        return -2;
    if (session.version < 5 || session.version > 12)
        return -3;

    if (const int failure = parseBlocks (session); failure != 0)
    {
        std::printf ("PARSE FAILED %d\n", failure);
        std::fflush (stdout);
        return -4;
    }
    return 0;
}
}

void initProToolsSession (ProToolsSession& session)
{
    session = ProToolsSession();
}

// The vectors keep their capacity here, which suits a record that is about to be filled again.
void clearProToolsSession (ProToolsSession& session)
{
    session.data.clear();
    session.length = 0;
    session.sessionRate = 0;
    session.fileTypeCode = 0;
    session.bitDepth = 0;
    session.version = 0;
    session.bigEndian = false;
    session.blocks.clear();
}

void resetProToolsSession (ProToolsSession& session)
{
    clearProToolsSession (session);
    // clear() does not release a vector's memory; swapping with an empty temporary does.
    std::vector<std::uint8_t>().swap (session.data);
    std::vector<ProToolsBlock>().swap (session.blocks);
}

std::int32_t parseProToolsSession (ProToolsSession& session, const std::string& path)
{
    clearProToolsSession (session);
    session.path = path;

    std::ifstream file (path, std::ios::binary | std::ios::ate);
    if (! file)
        return -1;

    // The file was opened at its end, so the position is its size. A failing tellg gives -1, which
    // the size test below also turns away.
    const auto size = (std::int64_t) file.tellg();
    if (size < (std::int64_t) headerBytes)
        return -1;

    try
    {
        session.data.resize ((std::size_t) size);
    }
    catch (const std::exception&)
    {
        return -1;
    }

    file.seekg (0);
    if (! file.read (reinterpret_cast<char*> (session.data.data()), (std::streamsize) size))
    {
        session.data.clear();
        return -1;
    }

    session.length = size;
    return parseLoaded (session);
}

// The bytes must not point into session.data, which is emptied before they are copied. The path of
// an earlier read stays in the record.
std::int32_t parseProToolsSessionBytes (ProToolsSession& session, const std::uint8_t* bytes, std::size_t size)
{
    clearProToolsSession (session);
    if (bytes == nullptr || size < headerBytes)
        return -1;

    session.data.assign (bytes, bytes + size);
    session.length = (std::int64_t) size;
    return parseLoaded (session);
}
