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
    boost::shared_ptr<SQLiteStatement> insertError, insertInfo;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLLuaProcessLogger)
};
