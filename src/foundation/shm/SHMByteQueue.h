#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/** A byte FIFO with a read offset: appended at the back, consumed from the front; consumed
    bytes are dropped once they fill more than half of the buffer. Grows in 4096-byte steps. */
class SHMByteQueue
{
public:
    size_t available() const noexcept  { return bytes.size() - readOffset; }
    const uint8_t* data() const noexcept  { return bytes.data() + readOffset; }

    void append (const void* source, size_t length)
    {
        if (length == 0)
            return;

        reserveFor (bytes.size() + length);
        const auto* p = static_cast<const uint8_t*> (source);
        bytes.insert (bytes.end(), p, p + length);
    }

    /** Appends length bytes and returns where to write them. */
    uint8_t* appendSpace (size_t length)
    {
        reserveFor (bytes.size() + length);
        const auto oldSize = bytes.size();
        bytes.resize (oldSize + length);
        return bytes.data() + oldSize;
    }

    void appendWord (uint32_t value)  { append (&value, sizeof (value)); }   // little-endian host

    void consume (size_t length) noexcept
    {
        readOffset += (length < available() ? length : available());

        if (readOffset == bytes.size())
        {
            bytes.clear();
            readOffset = 0;
        }
        else
        {
            compact();
        }
    }

    void compact()
    {
        if (readOffset > 0 && readOffset * 2 > bytes.size())
        {
            bytes.erase (bytes.begin(), bytes.begin() + (std::ptrdiff_t) readOffset);
            readOffset = 0;
        }
    }

    /** Reads the 32-bit little-endian word at the given offset from the front. */
    uint32_t wordAt (size_t offset) const noexcept
    {
        uint32_t value = 0;
        std::memcpy (&value, data() + offset, sizeof (value));
        return value;
    }

private:
    void reserveFor (size_t needed)
    {
        if (needed > bytes.capacity())
            bytes.reserve ((needed + 4095) & ~size_t (4095));
    }

    std::vector<uint8_t> bytes;
    size_t readOffset = 0;
};
