/*
 * Reads single values out of a fetched row, whose elements are boost::any. An any_cast succeeds
 * only for the exact type held, so each getter tries the types one by one and falls back to a
 * default when none fits or the column is out of range.
 */
#include "database/sqlite/SQLiteValues.h"

#include "foundation/text/QLUTF8Text.h"
#include <cstdlib>

namespace
{
const boost::any* elementAt (const SQLiteRow& row, int column)
{
    if (column < 0 || column >= (int) row.size())
        return nullptr;

    return &row[(size_t) column];
}

using BlobPtr = boost::shared_ptr<juce::MemoryBlock>;
}

int sqliteRowGetInt (const SQLiteRow& row, int column)
{
    auto* element = elementAt (row, column);

    if (element == nullptr)
        return -1;

    // Keeps the low 32 bits: 4294967297 gives 1.
    if (auto* value = boost::any_cast<juce::int64> (element))
        return (int) (juce::uint32) (juce::uint64) *value;

    if (auto* value = boost::any_cast<int> (element))
        return *value;

    if (auto* text = boost::any_cast<juce::String> (element))
        return std::atoi (text->toRawUTF8());

    // A NULL, double or blob ends here, so -1 may be a stored value or the lack of one.
    return -1;
}

juce::String sqliteRowGetString (const SQLiteRow& row, int column)
{
    auto* element = elementAt (row, column);

    if (element == nullptr)
        return {};

    if (auto* text = boost::any_cast<juce::String> (element))
        return *text;

    if (auto* blob = boost::any_cast<BlobPtr> (element))
        return *blob != nullptr ? QLUTF8Text::toString ((const char*) (*blob)->getData(), (int) (*blob)->getSize())
                                : juce::String();

    if (auto* value = boost::any_cast<int> (element))
        return juce::String (*value);

    if (auto* value = boost::any_cast<juce::int64> (element))
        return juce::String (*value);

    if (auto* value = boost::any_cast<double> (element))
        return juce::String (*value);

    if (auto* value = boost::any_cast<juce::var> (element))
        return value->toString();

    return {};
}

double sqliteRowGetDouble (const SQLiteRow& row)
{
    if (row.empty())
        return 0.0;

    if (auto* value = boost::any_cast<double> (&row.front()))
        return *value;

    // Other types go by way of their text, so a NULL, held as an empty var, gives 0.0.
    return sqliteRowGetString (row, 0).getDoubleValue();
}

BlobPtr sqliteRowGetBlob (const SQLiteRow& row, int column)
{
    auto* element = elementAt (row, column);

    if (element == nullptr)
        return {};

    // The block is shared with the row, not copied: a change to it shows in the row too.
    if (auto* blob = boost::any_cast<BlobPtr> (element))
        return *blob;

    if (auto* text = boost::any_cast<juce::String> (element))
    {
        auto block = boost::make_shared<juce::MemoryBlock>();
        block->append (text->toRawUTF8(), text->getNumBytesAsUTF8());
        return block;
    }

    return {};
}
