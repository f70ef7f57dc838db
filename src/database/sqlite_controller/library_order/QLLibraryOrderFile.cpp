/*
 * Turns a library listing into one little-endian, checksummed block of bytes and back, and takes
 * the stamp that ties a listing to one state of the library file. On the way out, write checks the
 * limits, encode lays out the block and writeFileWhole stores it; on the way in, read bounds the
 * size and loads the block, and decode takes it apart. encode and decode must agree field by
 * field, so a change to one needs the same change in the other and in headerSize. Neither read nor
 * write calls stateOf: a stored stamp comes back uncompared, and holding it against a fresh one is
 * left to the caller.
 */
#include "database/sqlite_controller/library_order/QLLibraryOrderFile.h"
#include "platform/files/FileReplacement.h"

#include "foundation/crypto/Adler32Checksum.h"
#include "platform/text/QLUTF8Text.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>

namespace
{
// Eight characters without a closing zero, so sizeof (magic) is exactly the bytes written and
// compared.
const char magic[8] = { 'Q', 'L', 'O', 'R', 'D', 'E', 'R', 'S' };
// decode refuses every other number, so a changed layout needs a new one, or older files would be
// misread.
constexpr juce::uint32 formatVersion = 1;
constexpr size_t longestPrefix = 256;

/** The bytes in front of the ids, for a prefix of that many bytes. */
size_t headerSize (size_t prefixBytes)
{
    // In order: magic, version, prefix length, prefix, three 32-bit and four 64-bit state fields,
    // id count. An empty prefix gives 8 + 4 + 4 + 0 + 12 + 32 + 8 = 68 bytes, so with its checksum
    // the smallest file has 72.
    return sizeof (magic) + 4 + 4 + prefixBytes + 3 * 4 + 4 * 8 + 8;
}

// Fills a block that must already have its full size: copyFrom clips what falls outside the block
// and never enlarges it.
struct Writer
{
    juce::MemoryBlock& block;
    size_t at = 0;

    void bytes (const void* data, size_t size)
    {
        block.copyFrom (data, (int) at, size);
        at += size;
    }

    void u32 (juce::uint32 value)
    {
        const auto little = juce::ByteOrder::swapIfBigEndian (value);
        bytes (&little, 4);
    }

    void i64 (juce::int64 value)
    {
        const auto little = juce::ByteOrder::swapIfBigEndian ((juce::uint64) value);
        bytes (&little, 8);
    }
};

struct Reader
{
    const juce::uint8* data;
    size_t size, at = 0;

    // Compares with what is left instead of adding count to at, which could wrap round; this
    // relies on at never passing size.
    bool has (size_t count) const noexcept  { return count <= size - at; }

    bool u32 (juce::uint32& value) noexcept
    {
        if (! has (4))
            return false;
        value = juce::ByteOrder::littleEndianInt (data + at);
        at += 4;
        return true;
    }

    bool i64 (juce::int64& value) noexcept
    {
        if (! has (8))
            return false;
        value = (juce::int64) juce::ByteOrder::littleEndianInt64 (data + at);
        at += 8;
        return true;
    }
};

juce::uint32 checksumOf (const void* data, size_t size)
{
    Adler32Checksum sum;
    sum.update (data, size);
    return sum.getValue();
}
}

bool QLLibraryOrderFile::FileState::operator== (const FileState& other) const noexcept
{
    // Inode numbers are unique only within one device, so identity and device count together.
    return changeCounter == other.changeCounter && pageCount == other.pageCount && schemaCookie == other.schemaCookie
           && size == other.size && modified == other.modified && identity == other.identity && device == other.device;
}

std::optional<QLLibraryOrderFile::FileState> QLLibraryOrderFile::stateOf (sqlite3* connection, const juce::File& library)
{
    sqlite3_file* handle = nullptr;
    unsigned char header[100] = {};

    // A file shorter than the 100-byte header, such as a new empty database, gives a short-read
    // error here and so has no stamp.
    if (connection == nullptr || sqlite3_file_control (connection, "main", SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK
        || handle == nullptr || handle->pMethods == nullptr || handle->pMethods->xRead (handle, header, (int) sizeof (header), 0) != SQLITE_OK)
        return std::nullopt;

    // Bytes 18 and 19 are the write and read versions: 1 is the rollback journal, 2 is WAL, where
    // commits leave the change counter as it was.
    if (std::memcmp (header, "SQLite format 3", 16) != 0 || header[18] != 1 || header[19] != 1)
        return std::nullopt;

    struct stat info {};

    if (::stat (library.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    FileState state;
    // SQLite stores its header numbers big-endian, unlike the side file's own fields.
    state.changeCounter = juce::ByteOrder::bigEndianInt (header + 24);
    state.pageCount = juce::ByteOrder::bigEndianInt (header + 28);
    state.schemaCookie = juce::ByteOrder::bigEndianInt (header + 40);
    state.size = (juce::int64) info.st_size;
   #if JUCE_MAC
    state.modified = (juce::int64) info.st_mtimespec.tv_sec * 1000000000 + info.st_mtimespec.tv_nsec;
   #else
    state.modified = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
   #endif
    state.identity = (juce::int64) info.st_ino;
    state.device = (juce::int64) info.st_dev;
    return state;
}

juce::File QLLibraryOrderFile::sideFileOf (const juce::File& library)
{
    return juce::File (library.getFullPathName() + "-order");
}

juce::MemoryBlock QLLibraryOrderFile::encode (const Contents& contents)
{
    // UTF-8 bytes, so the length stored is in bytes, not characters.
    const auto prefix = contents.tablePrefix.toStdString();
    jassert (prefix.size() <= longestPrefix && contents.ids.size() <= maximumIds);

    const auto idBytes = contents.ids.size() * 4;
    juce::MemoryBlock block (headerSize (prefix.size()) + idBytes + 4);
    Writer out { block };
    out.bytes (magic, sizeof (magic));
    out.u32 (formatVersion);
    out.u32 ((juce::uint32) prefix.size());
    out.bytes (prefix.data(), prefix.size());
    out.u32 (contents.state.changeCounter);
    out.u32 (contents.state.pageCount);
    out.u32 (contents.state.schemaCookie);
    out.i64 (contents.state.size);
    out.i64 (contents.state.modified);
    out.i64 (contents.state.identity);
    out.i64 (contents.state.device);
    out.i64 ((juce::int64) contents.ids.size());

    // The ids bypass Writer, so out.at stays at their start until it is moved on below; the
    // checksum would otherwise overwrite the first id.
    auto* ids = static_cast<char*> (block.getData()) + out.at;

    for (size_t i = 0; i < contents.ids.size(); ++i)
    {
        const auto little = juce::ByteOrder::swapIfBigEndian ((juce::uint32) contents.ids[i]);
        std::memcpy (ids + i * 4, &little, 4);
    }

    out.at += idBytes;
    out.u32 (checksumOf (block.getData(), out.at));
    jassert (out.at == block.getSize());
    return block;
}

bool QLLibraryOrderFile::decode (const void* data, size_t size, Contents& contents)
{
    // Also keeps size - 4 from wrapping and the magic comparison inside the data.
    if (data == nullptr || size < headerSize (0) + 4)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    // The checksum first: nothing of a damaged file is looked at.
    if (juce::ByteOrder::littleEndianInt (bytes + size - 4) != checksumOf (bytes, size - 4))
        return false;

    // Leaves the checksum out of the readable size, so that the bytes left after the header are
    // the ids alone.
    Reader in { bytes, size - 4 };
    juce::uint32 version = 0, prefixBytes = 0;

    if (std::memcmp (bytes, magic, sizeof (magic)) != 0)
        return false;

    in.at = sizeof (magic);

    if (! in.u32 (version) || version != formatVersion || ! in.u32 (prefixBytes) || prefixBytes > longestPrefix || ! in.has (prefixBytes))
        return false;

    contents.tablePrefix = QLUTF8Text::toString (reinterpret_cast<const char*> (bytes + in.at), (int) prefixBytes);
    in.at += prefixBytes;

    juce::int64 count = 0;
    auto& state = contents.state;

    if (! in.u32 (state.changeCounter) || ! in.u32 (state.pageCount) || ! in.u32 (state.schemaCookie) || ! in.i64 (state.size)
        || ! in.i64 (state.modified) || ! in.i64 (state.identity) || ! in.i64 (state.device) || ! in.i64 (count))
        return false;

    // The count must account for every byte left, exactly.
    if (count < 0 || (juce::uint64) count > maximumIds || (size_t) count * 4 != in.size - in.at)
        return false;

    contents.ids.resize ((size_t) count);

    for (size_t i = 0; i < (size_t) count; ++i)
        contents.ids[i] = (int) juce::ByteOrder::littleEndianInt (bytes + in.at + i * 4);

    return true;
}

bool QLLibraryOrderFile::read (const juce::File& library, Contents& contents)
{
    const auto side = sideFileOf (library);
    const auto size = side.getSize();

    // A missing file has size 0 and ends here. The upper bound, 324 + 1073741824 + 4 bytes, limits
    // the allocation and keeps the int casts below in range.
    if (size <= 0 || (juce::uint64) size > headerSize (longestPrefix) + maximumIds * 4 + 4)
        return false;

    juce::FileInputStream in (side);
    juce::MemoryBlock block ((size_t) size);

    // isExhausted refuses a file that has grown since its size was taken.
    if (! in.openedOk() || in.read (block.getData(), (int) size) != (int) size || ! in.isExhausted())
        return false;

    return decode (block.getData(), block.getSize(), contents);
}

bool QLLibraryOrderFile::write (const juce::File& library, const Contents& contents)
{
    // encode only asserts these limits, which release builds skip, so they are enforced here.
    if (contents.ids.size() > maximumIds || contents.tablePrefix.getNumBytesAsUTF8() > longestPrefix)
        return false;

    const auto block = encode (contents);
    return writeFileWhole (sideFileOf (library), [&block] (juce::OutputStream& out)
    {
        return out.write (block.getData(), block.getSize());
    }).wasOk();
}
