#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <vector>

class QLSQLite;
class SQLiteStatement;

/** The per-user marks and play history of every library, kept outside the library files in
    "dboptions.sqlite" in the support folder: tables Mark_<library> and Play_<library>, each
    holding a record id once (Play_ with the time of its latest play).

    One store per process (getInstance), used on the message thread; it follows the open library
    through createTables. Without a connection every operation does nothing and the queries
    answer 0, false or empty; without a current library the list operations do nothing. */
class QLDatabaseOptions
{
public:
    using SharedIds = boost::shared_ptr<std::vector<int>>;

    /** The store in the support folder, made on first use. */
    static QLDatabaseOptions* getInstance();
    static void deleteInstance();

    /** Opens (or creates) the store file; tests and tools give their own. */
    explicit QLDatabaseOptions (const juce::File& storeFile);
    ~QLDatabaseOptions();

    bool isConnected() const noexcept  { return database != nullptr; }
    const juce::String& getCurrentName() const noexcept  { return currentName; }

    /** Switches every list operation to the library's tables, creating them when missing. */
    void createTables (const juce::String& databaseName);
    /** Empties both lists of the current library (the tables are dropped and made again). */
    void dropTables();
    juce::StringArray getTableNames();
    void dropTable (const juce::String& tableName);

    void mark (int recID);
    void unmark (int recID);
    void toggleMark (int recID);
    bool isMarked (int recID);
    SharedIds getMarkedIDs();
    int getMarkCount();
    bool hasMarks()  { return getMarkCount() > 0; }
    void clearMarks();

    void addPlay (int recID);
    void removePlay (int recID);
    bool isPlayed (int recID);
    /** Oldest play first. */
    SharedIds getPlayedIDs();
    int getPlayCount();
    bool hasAnyPlays()  { return getPlayCount() > 0; }
    void clearPlays();

    /** Unmarks and forgets the plays of a record that was deleted. */
    void forgetRecord (int recID);
    void clearAll();

    /** The launch-time clearing: drops the play tables and/or the mark tables of every library. */
    void clearHistoriesOfAllLibraries (bool plays, bool marks);

private:
    bool canUseLists() const noexcept  { return database != nullptr && currentName.isNotEmpty(); }
    juce::String markTable() const;
    juce::String playTable() const;
    void run (const juce::String& sql);
    bool returnsRow (const juce::String& sql);
    int count (const juce::String& sql);
    SharedIds ids (const juce::String& sql);

    boost::shared_ptr<QLSQLite> database;
    boost::shared_ptr<SQLiteStatement> isPlayedStatement;
    juce::String currentName;

    JUCE_DECLARE_NON_COPYABLE (QLDatabaseOptions)
};
