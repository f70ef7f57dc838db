#include "foundation/formats/QLValueTreeData.h"

#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/text/QLUTF8Text.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>

namespace
{
/** One pass over the framework's binary tree form, in the order its reader takes the bytes, that
    only measures. Every step fails rather than read past the end. */
class ValueTreeWalk
{
public:
    ValueTreeWalk (const void* data, size_t size)
        : cursor (static_cast<const std::uint8_t*> (data)), end (cursor + size) {}

    /** A tree; `valid` false for an empty type name, where the framework's reader stops. */
    bool tree (int depth, bool& valid)
    {
        bool empty = false;
        if (! text (empty))
            return false;
        valid = ! empty;
        if (empty)
            return true;

        int numProperties = 0;
        if (! compressedInt (numProperties))
            return false;
        if (numProperties < 0)
            return true;   // the framework's reader takes nothing more of this tree

        // Each property needs a name of one character and its end, and a value's size.
        if ((size_t) numProperties > left() / 3)
            return false;
        // A name twice is none of the framework's writing, and its reader would compare the two
        // values (an empty binary one through memcmp of a null pointer).
        std::set<std::string_view> names;
        for (int i = 0; i < numProperties; ++i)
        {
            const auto* name = reinterpret_cast<const char*> (cursor);
            bool emptyName = false;
            if (! text (emptyName) || emptyName || ! names.emplace (name).second || ! value (depth))
                return false;
        }

        int numChildren = 0;
        if (! compressedInt (numChildren))
            return false;
        if (numChildren <= 0)
            return true;

        // The smallest child: a type of one character and its end, and two zero counts.
        if (depth >= QLValueTreeData::maxDepth || (size_t) numChildren > left() / 4)
            return false;
        for (int i = 0; i < numChildren; ++i)
        {
            bool childValid = false;
            if (! tree (depth + 1, childValid))
                return false;
            if (! childValid)
                return true;
        }
        return true;
    }

private:
    size_t left() const noexcept  { return (size_t) (end - cursor); }

    bool skip (size_t count)
    {
        if (count > left())
            return false;
        cursor += count;
        return true;
    }

    bool compressedInt (int& result)
    {
        if (left() < 1)
            return false;
        const auto sizeByte = *cursor++;
        result = 0;
        if (sizeByte == 0)
            return true;

        const size_t numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || numBytes > left())
            return false;

        std::uint32_t magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= (std::uint32_t) cursor[i] << (8 * i);
        cursor += numBytes;

        if (magnitude > (std::uint32_t) std::numeric_limits<int>::max())
            return false;
        result = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
        return true;
    }

    /** A zero-ended UTF-8 string, the end within the data. */
    bool text (bool& empty)
    {
        const auto* zero = static_cast<const std::uint8_t*> (std::memchr (cursor, 0, left()));
        if (zero == nullptr)
            return false;
        const auto length = (size_t) (zero - cursor);
        if (length > (size_t) std::numeric_limits<int>::max()
            || ! QLUTF8Text::isValid (reinterpret_cast<const char*> (cursor), (int) length))
            return false;
        empty = length == 0;
        cursor = zero + 1;
        return true;
    }

    bool value (int depth)
    {
        int numBytes = 0;
        if (! compressedInt (numBytes))
            return false;
        if (numBytes <= 0)
            return true;
        if (left() < 1)
            return false;

        const auto marker = *cursor++;
        const auto payload = (size_t) numBytes - 1;
        switch (marker)
        {
            case 1:  return skip (4);            // int
            case 2:  case 3:  return true;       // booleans
            case 4:  case 6:  return skip (8);   // double, int64
            case 5:                              // string
                return payload <= left() && payload <= (size_t) std::numeric_limits<int>::max()
                    && QLUTF8Text::isValid (reinterpret_cast<const char*> (cursor), (int) payload) && skip (payload);
            case 7:                              // array
            {
                int count = 0;
                if (depth >= QLValueTreeData::maxDepth || ! compressedInt (count))
                    return false;
                if (count > 0 && (size_t) count > left())
                    return false;
                for (int i = 0; i < count; ++i)
                    if (! value (depth + 1))
                        return false;
                return true;
            }
            default:                             // binary, undefined and kinds to skip
                return skip (payload);
        }
    }

    const std::uint8_t* cursor;
    const std::uint8_t* const end;
};
}

bool QLValueTreeData::holdsTree (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    ValueTreeWalk walk (data, size);
    bool valid = false;
    return walk.tree (0, valid) && valid;
}

juce::ValueTree QLValueTreeData::read (const void* data, size_t size)
{
    if (! holdsTree (data, size))
        return {};
    return juce::ValueTree::readFromData (data, size);
}

juce::ValueTree QLValueTreeData::readZlib (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    const auto inflated = zlibDecompressBytes (data, size);
    if (inflated == nullptr)
        return {};
    return read (inflated->getData(), inflated->getSize());
}

juce::ValueTree QLValueTreeData::read (juce::InputStream& input)
{
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes);
    return read (bytes.getData(), bytes.getSize());
}
