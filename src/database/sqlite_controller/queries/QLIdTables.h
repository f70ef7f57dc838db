#pragma once

#include "database/sqlite_controller/QLLibraryAccess.h"

/** The temporary id tables a search joins against: one per saved list, per multi-tag answer and
    (at most one at a time) per id vector handed in with a request, plus the process-wide
    temporary record-id table that the ordering and set operations fill from a list of ids.

    A list, multi-tag or vector table is reused by name until something drops it (the orphan
    clean-up drops every temporary table), so a saved list changed after its table was made is
    seen once that table has gone. Table names are derived so that two different lists or
    multi-tag values never share a table. */
class QLIdTables
{
public:
    explicit QLIdTables (QLLibraryAccess& libraryToUse) : library (libraryToUse) {}

    /** The table of the saved list, made when missing; empty when the list is missing or empty. */
    juce::String getListTable (const juce::String& listName);
    juce::String makeListTable (const juce::String& listName);
    /** The stored id set of the saved list, or null. */
    std::unique_ptr<juce::BigInteger> loadListIDs (const juce::String& listName);

    /** The table of the records the multi-tag database finds for the value; empty for no match. */
    juce::String getMultiTagTable (const juce::var& value);
    juce::String makeMultiTagTable (const juce::var& value, const juce::String& tableName);

    /** The table of a request's id vector ("umid", "items"); any other vector table is dropped
        first. Empty when the object has no items. */
    juce::String getVectorTable (const juce::var& vector);
    juce::String makeVectorTable (const juce::var& vector);

    /** Replaces the temporary record-id table with these ids; false for a null or empty list
        (the previous table stays) and when an insert fails (the table is left empty). */
    bool createTempRecIDTable (const std::vector<int>* recIDs);

    /** The name of the temporary record-id table: 32 hexadecimal digits, fixed for the life of
        the process once first asked for. */
    static juce::String getTempRecIDTableName();

    static juce::String listTableName (const juce::String& listName);
    static juce::String multiTagTableName (const juce::var& value);
    static juce::String vectorTableName (const juce::var& vector);

private:
    template <typename Ids, typename Bind>
    juce::String fillTable (const juce::String& name, bool dropFirst, const Ids& ids, Bind bind);

    QLLibraryAccess& library;
};
