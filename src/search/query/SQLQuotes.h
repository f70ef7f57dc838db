#pragma once

#include "QLJuce.h"

/** Doubles every apostrophe, then every double quote, so the text can sit inside a quoted
    literal of a server dialect that treats both characters as quotes. No quotes are added.

    SQLite treats a double quote inside a single-quoted literal as an ordinary character, so
    SQLite callers must use sqliteEscapeString (database/sqlite/SQLiteQuoting.h) instead:
    doubling it there changes the value. */
juce::String escapeSQLQuotes (const juce::String& text);
