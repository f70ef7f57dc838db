#pragma once

#include "database/sqlite/SQLiteValues.h"

#include "QLJuce.h"

#include <boost/any.hpp>

#include <vector>

class QLSQLite;

/** Runs one statement on a library connection and hands back what it read.

    A statement that does not prepare, or whose step SQLite rejects, gives ok = false and no rows;
    the wrapper has logged why. Exceptions of the wrapper end here, so a failed query never
    unwinds through a controller operation. Binds go to positions 1, 2, ... in order. */
struct QLControllerQuery
{
    bool ok = false;
    std::vector<SQLiteRow> rows;

    /** Reads every row (at most maxRows when that is not negative). */
    static QLControllerQuery run (QLSQLite* database, const juce::String& sql,
                                  const std::vector<boost::any>& binds = {}, int maxRows = -1);

    /** Column 0 of every row as ints, read straight into ids without making rows: for the long
        id lists of selections. False, with ids empty, when the statement fails. */
    static bool readIds (QLSQLite* database, const juce::String& sql, std::vector<int>& ids);

    /** Column 0 of every row as text (as sqliteRowGetString reads it), appended to texts straight
        from the statement without making rows: for long value lists. False, with texts as they
        were, when the statement fails. */
    static bool readTexts (QLSQLite* database, const juce::String& sql, const std::vector<boost::any>& binds,
                           juce::StringArray& texts);

    /** The first row, or an empty row. */
    const SQLiteRow& firstRow() const;
    int firstInt (int fallback) const;
    /** Column 0 of every row as text. */
    juce::StringArray columnTexts() const;
};
