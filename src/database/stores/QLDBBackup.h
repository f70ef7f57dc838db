#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <vector>

class DatabaseProvider;
class QLCFDictionary;
class QLSQLite;
class SQLiteStatement;

/** Writes one backup of library records into a self-contained SQLite file (qlbackup.sqlite in
    the support folder): one `assets` row per record with its file identity, its id in the
    library, the library's UUID and its metadata as one line of XML, and each distinct picture
    once in `artwork`.

    One writer serves one run. The file is built under a temporary name beside the backup and
    replaces the previous backup only when the run ends (finish(), or destruction), so a run
    that dies half-way, or is abandoned, leaves the old backup as it was. Records may be written from any one thread;
    backupRecord serialises its bindings under the writer's own lock. */
class QLDBBackup
{
public:
    static constexpr int backupFormat = 2;

    /** Creates the temporary file next to backupFile, lays down the tables and the schema row
        and prepares the record insert. */
    explicit QLDBBackup (const juce::File& backupFile);
    virtual ~QLDBBackup();

    int beginTransaction();
    int endTransaction();

    /** Writes one `assets` row; the metadata is taken over and released. */
    void backupRecord (int recID, const juce::String& dbUUID, boost::shared_ptr<QLCFDictionary> metadata);

    /** The `artwork` id of the picture stored under the hash, storing it on first use; 0 when the
        insert failed. */
    juce::int64 storeArtwork (const juce::String& hash, boost::shared_ptr<juce::MemoryBlock> picture);

    /** Closes the file, syncs it to the disk and moves it over the backup file. False (logged, the
        temporary file removed and the previous backup kept) when any write of the run failed (a
        full disk), or the file could not be synced or moved. Destruction does the same for a run
        that did not call it. */
    bool finish();
    /** Drops what this run wrote; the previous backup stays. */
    void abandon();

    /** Format 4: the record's XML property-list bytes. Format 3: none. Any other: the "MAGIC"
        document as UTF-8 with one terminating zero byte; null for an empty document. */
    static std::unique_ptr<juce::MemoryBlock> serializeMetadata (const QLCFDictionary* metadata, int format);

    const juce::File& getTemporaryFile() const noexcept  { return temporaryFile; }

    /** One whole run as the backup command makes it: the records' metadata (with artwork) read
        from the library, in transactions of 4000, ids below 1 skipped. progress gets index /
        count; shouldStop, asked after every record, ends the run early and keeps what was
        written. The number of records written; -1 when the backup could not be written (the
        previous one then stays). */
    static int backupRecords (DatabaseProvider& library, const std::vector<int>& recIDs, const juce::File& backupFile,
                              const std::function<void (double)>& progress = {},
                              const std::function<bool()>& shouldStop = {});

private:
    void close();

    juce::File backupFile, temporaryFile;
    boost::shared_ptr<QLSQLite> database;
    boost::shared_ptr<SQLiteStatement> insertAsset, findArtwork, insertArtwork;
    juce::CriticalSection writeLock;
    bool finished = false, abandoned = false;

    JUCE_DECLARE_NON_COPYABLE (QLDBBackup)
};
