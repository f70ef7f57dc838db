#pragma once

#include "QLJuce.h"

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>

#include <vector>

/** Stored as a bound value, binds SQL NULL. */
struct SQLiteNull
{
};

/** Stored as a bound value, binds a zero-filled blob of this many bytes (negative counts as 0);
    the caller fills it in place afterwards through an SQLiteWriteBlob. */
struct SQLiteBlobHolder
{
    juce::int32 length = 0;
};

/** One result row, one element per column, typed by the column's storage class:
    INTEGER juce::int64, FLOAT double, TEXT juce::String, BLOB boost::shared_ptr<juce::MemoryBlock>
    (an empty block for a zero-length blob), NULL a void juce::var. An empty row means no row. */
using SQLiteRow = std::vector<boost::any>;

/** -1 out of range; an integer's low 32 bits; text read like atoi; anything else -1. */
int sqliteRowGetInt (const SQLiteRow& row, int column);

/** Empty out of range; text itself; a blob's bytes as UTF-8; numbers as decimal text;
    a var's text (empty for NULL); anything else empty. */
juce::String sqliteRowGetString (const SQLiteRow& row, int column);

/** Column 0 only: 0 for an empty row; a double itself; else the number its text begins with. */
double sqliteRowGetDouble (const SQLiteRow& row);

/** A blob element itself (shared); text as a new block of its UTF-8 bytes; else an empty pointer. */
boost::shared_ptr<juce::MemoryBlock> sqliteRowGetBlob (const SQLiteRow& row, int column);
