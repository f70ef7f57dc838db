#pragma once

#include "scanning/text/QLBaseTextImport.h"

/** Writes an edited text export back into the records it came from: every row carries the RecID
    of its record, which is updated in place; a changed Filename first renames the file and its
    split-set siblings. Jobs update the database directly; nothing goes through the adder. */
class QLRemergeTextDialog : public QLBaseTextImport
{
public:
    QLRemergeTextDialog (QLDatabaseController* database, const juce::File& textFile, bool logScans);
    ~QLRemergeTextDialog() override;

    void run() override;

    /** A file name a row may rename a file to: not empty, "." or "..", and without control
        characters. The renamer itself strips separators and never replaces a file. */
    static bool isAcceptableNewName (const juce::String& name);
    /** The RecID the row's column gives: a whole number above 0, else 0 (the row is skipped). */
    static int recIDOfRow (const juce::StringArray& row, int recIDColumn);
};
