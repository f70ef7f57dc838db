#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

class QLCFDictionary;
class QLSQLite;

/** The small in-memory databases that the browser views query for themselves: the column
    browser over up to four facet fields and the launch pads by volume, library and
    manufacturer; and the walk over a library's tag fields that feeds a multi-tag database.

    Each builder groups the records on the library connection in one statement and copies the
    groups into a new ":memory:" connection that the caller owns; the summary does not follow
    later changes of the library. The SQLite controller calls them under its controller lock,
    passing its connection and table prefix. */
class QLLibrarySummaries
{
public:
    using SharedDatabase = boost::shared_ptr<QLSQLite>;

    /** `browse`, `columns`, and `browse0`..`browse2` with `hash0`..`hash2`. resultsTable is the
        temporary record-id table filled from the current results, or empty for the whole
        library. Null when the result list is empty (resultCount, whole-library mode too), without
        a connection or fields, or when the build failed. */
    static SharedDatabase buildBrowseTable (QLSQLite* library, const juce::String& tablePrefix, int resultCount,
                                            const juce::String& resultsTable, const juce::StringArray& fields);

    /** The browse store's start, for a builder that groups the records elsewhere (the server
        library): a new in-memory store inside "BEGIN;" with the empty `browse` table and the
        `columns` table listing the fields; null when no store opens. */
    static SharedDatabase beginBrowseStore (const juce::StringArray& fields);
    /** The roll-up levels `browse0`..`browse2` and `hash0`..`hash2` over the filled `browse`
        table, then "END;". */
    static void finishBrowseStore (QLSQLite& summary);

    /** `launchPad`, one row per group of the whole library; empty without a connection. */
    static SharedDatabase buildLaunchPadByVolume (QLSQLite* library, const juce::String& tablePrefix);
    static SharedDatabase buildLaunchPadByLibrary (QLSQLite* library, const juce::String& tablePrefix);
    static SharedDatabase buildLaunchPadByManufacturer (QLSQLite* library, const juce::String& tablePrefix);

    /** The fields a multi-tag database is built from, in the order they are read. */
    static const juce::StringArray& multiTagFieldNames();

    using TagDeriver = boost::function<boost::shared_ptr<QLCFDictionary> (boost::shared_ptr<QLCFDictionary>)>;
    using TagSink = boost::function<void (const juce::String& family, const juce::String& tag, int recID)>;
    using Progress = boost::function<void (double)>;

    /** Reads the tag fields that are columns of the library (columns: the metadata table's),
        derives each record's tags ("_Tags" + family -> tags joined by "|") and hands every tag to
        the sink. Stops after the current record when the calling juce::Thread is asked to exit. */
    static void exportMultiTags (QLSQLite* library, const juce::String& tablePrefix, const juce::StringArray& columns,
                                 int recordCount, const TagDeriver& derive, const TagSink& sink, const Progress& progress);

    /** exportMultiTags with the tag derivation of a fresh maketags Lua state (module from
        scriptFolder, default the program's Helpers folder), closed afterwards. */
    static void exportMultiTagsWithScript (QLSQLite* library, const juce::String& tablePrefix, const juce::StringArray& columns,
                                           int recordCount, const TagSink& sink, const Progress& progress,
                                           const juce::File& scriptFolder = {});

    /** The tags of one derived value: split at "|" (double quotes group), trimmed, empty and
        repeated tokens dropped, lower-cased, only those longer than one character. */
    static juce::StringArray tagsOfValue (const juce::String& value);
};
