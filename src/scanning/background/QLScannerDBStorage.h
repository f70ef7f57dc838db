#pragma once

#include "QLJuce.h"

#include <atomic>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDictionary;
class QLSQLite;
class SQLiteStatement;

/**
    The scratch database of one background scan of a watched folder. The scanner's pool jobs put
    the record of every new or changed file here (as BSON) and note the library records whose
    files are gone, instead of touching the library; afterwards the controller reads the records
    back folder by folder and writes the ones the user ticked into the library.

    Owned by the background scanner (QLAbstractScannerThread), which makes it when it is made and
    names it `current` for the jobs; the file starts empty and is deleted with the store. It is
    tuned for speed, not safety: no journal, no syncing, exclusive locking. Without a database
    (opening failed) every operation does nothing.
*/
class QLScannerDBStorage
{
public:
    /** (progress 0..1, record or empty, existing library RecID or -1) -> false stops the read. */
    using RecordCallback = boost::function<bool (float, boost::shared_ptr<QLCFDictionary>, int)>;
    using SharedStrings = boost::shared_ptr<juce::StringArray>;

    /** Rows are read back in pages of this many. */
    static constexpr int pageSize = 5000;

    /** The file is name + ".sqlite" in folder; an existing one is deleted first. */
    QLScannerDBStorage (const juce::String& name, const juce::File& folder);
    ~QLScannerDBStorage();

    /** The store of the running background scan, for the jobs' static inserts; null when none. */
    static QLScannerDBStorage* current;

    /** The inserts of the jobs. False once the store takes no more rows (a full disk): the first
        such failure is logged, with the file and SQLite's reason, and the scan should stop. A
        second row for a path already there is no failure (the first one stays). */
    static bool addScanRecord (const juce::File& file, boost::shared_ptr<juce::MemoryBlock> metadata,
                               const juce::String& persistentID, juce::int64 existingRecID);
    static bool addDeletedFile (const juce::String& filePath, juce::int64 existingRecID);

    /** True once an insert failed for another reason than a repeated path. */
    bool hasFailed() const noexcept              { return failed.load(); }

    /** One node (type "1", property "name") per folder level of the scanned files' folders, under
        a root with an empty name; the node of a folder that holds scanned files itself also has
        "hasFiles" true. An invalid tree when the store cannot be queried. */
    juce::ValueTree getFolderTree();

    /** Delivers the records of every folder that is one of the prefixes or lies inside one. */
    void getRecordsUnder (SharedStrings prefixes, RecordCallback callback);

    /** Replaces the list of library folders the walk did not find. */
    void storeOrphanFolders (SharedStrings folders);

    /** What the store holds of the two tables nothing else reads back, for the log and the
        tests: "FilePath|Pathname|RecID" per deleted file, and the orphan folders, in row order. */
    juce::StringArray getDeletedFiles();
    juce::StringArray getStoredOrphanFolders();

    const juce::File& getFile() const noexcept  { return file; }
    bool hasDatabase() const noexcept            { return database != nullptr; }

private:
    bool insertScan (const juce::File& file, boost::shared_ptr<juce::MemoryBlock> metadata,
                     const juce::String& persistentID, juce::int64 existingRecID);
    bool insertDeleted (const juce::String& filePath, juce::int64 existingRecID);
    /** Runs a bound insert; false (logged the first time) when it failed for another reason than
        its primary key. */
    bool runInsert (SQLiteStatement& statement);
    int countRecordsUnder (const juce::String& prefix);
    juce::StringArray readRows (const char* sql);

    juce::File file;
    juce::CriticalSection lock;
    std::unique_ptr<QLSQLite> database;
    boost::shared_ptr<SQLiteStatement> insertScanStatement, insertDeleteStatement;
    std::atomic<bool> failed { false };

    JUCE_DECLARE_NON_COPYABLE (QLScannerDBStorage)
};
