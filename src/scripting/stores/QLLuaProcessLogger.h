#pragma once

#include "database/sqlite/QLSQLite.h"

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/**
    The SQLite log of a scripted batch run (copies, mirrors, exports): its errors and notes, so a
    whole batch can run unattended and be read afterwards. One instance at a time: the run makes
    it with getOrCreate, the jobs and the Lua globals reach it with getInstance, and the last
    counted reference closes the file.
*/
class QLLuaProcessLogger : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLLuaProcessLogger>;

    /** The instance, made on the given log file when there is none (the path is otherwise
        ignored). */
    static Ptr getOrCreate (const juce::File& logFile);

    /** The existing instance; a JUCE assertion and null when there is none. */
    static Ptr getInstance();

    ~QLLuaProcessLogger() override;

    void logInfo (const juce::String& text, const juce::String& type);
    void logError (int recordId, const juce::String& text, const juce::String& type);

    /** Records that a file was exported with its metadata: the row replaces earlier exports of
        the same source (by _FilePathHash), keeps the metadata as JSON without the scanner's
        file properties and link keys, and stores the picture once per artwork hash. The new
        row id, -1 for a null record or a failed insert. */
    juce::int64 logExport (const juce::String& sourcePath, const juce::String& destinationPath,
                           boost::shared_ptr<QLCFDictionary> record);

    /** Deletes the exports whose metadata names a library and volume that adminpicks marks as
        invalid, then those picks; when no export matches, nothing is deleted. */
    void removeInvalidPicks();

    int getErrorCount();

    /** The error row at the 0-based index as a record with "error" and "type"; null when there
        is none. */
    boost::shared_ptr<QLCFDictionary> getError (int index);

    boost::shared_ptr<QLSQLite> getDatabase() const  { return database; }

private:
    explicit QLLuaProcessLogger (const juce::File& logFile);
    void createSchema();
    void upgradeSchema();

    boost::shared_ptr<QLSQLite> database;
    juce::int64 getOrInsertArtwork (const juce::String& hash, const juce::MemoryBlock& picture);

    boost::shared_ptr<SQLiteStatement> insertError, insertInfo, insertExport, selectArtworkId, insertArtwork;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLLuaProcessLogger)
};
