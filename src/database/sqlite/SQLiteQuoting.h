#pragma once

#include "QLJuce.h"

/** Quoting for text that must go into SQLite statement text rather than be bound.

    Inside an SQLite string literal only the apostrophe is special; a double quote stands for
    itself, so doubling it (as escapeSQLQuotes does) would change the value. */

/** The text with every apostrophe doubled, ready to sit between apostrophes. */
juce::String sqliteEscapeString (const juce::String& text);

/** The text as a complete SQLite string literal: apostrophes around the escaped text. */
juce::String sqliteQuoteString (const juce::String& text);

/** The name as a double-quoted SQLite identifier, inner double quotes doubled. */
juce::String sqliteQuoteIdentifier (const juce::String& name);
