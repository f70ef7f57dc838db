/*
 * Runs a music library on a MySQL server: finds, selects, creates and drops its databases and
 * offers the small query helpers other code builds on. Selecting goes through useDatabase, which
 * drops the old statements, then fills the column and facet lists from the server or from a
 * per-name cache. Table names are built from databaseName, so it must be set before a query that
 * uses qualified. Methods hold the connection's lock while they use it and call each other under
 * it, which works because a juce::CriticalSection may be entered again by its own thread.
 */
#include "mysql/controller/QLMySQLController.h"

#include "foundation/values/QLCFDictionary.h"
#include "mysql/controller/QLMySQLWaveformPool.h"
#include "mysql/handler/MySQLFacetValueQuery.h"
#include "mysql/handler/MySQLWideText.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <boost/make_shared.hpp>

namespace
{
juce::String qlNewIdentity()
{
    return juce::Uuid().toString();   // 32 lower-case hexadecimal digits, version 4
}
}

// Registers the two factories through which other code gets these classes without naming them. It
// has to run before the first handler or waveform builder is asked for.
void QLMySQLController::install()
{
    MySQLHandler::setMaker ([] (MySQLConnection::Ptr connection) -> boost::shared_ptr<MySQLHandler>
    {
        if (connection == nullptr)
            return {};
        return boost::make_shared<QLMySQLController> (std::move (connection));
    });

    QLMySQLWaveformBuilder::setMaker ([] (MySQLHandler& handler, int threadCount) -> std::unique_ptr<QLMySQLWaveformBuilder>
    {
        // The pool needs this very class, so a handler of another kind gets no builder.
        if (auto* controller = dynamic_cast<QLMySQLController*> (&handler))
            return std::make_unique<QLMySQLWaveformPool> (*controller, threadCount);
        return {};
    });
}

// The connection must not be null, as the server check locks it without a test; the maker in
// install sees to that. Warnings about the server are only logged and do not stop the
// construction.
QLMySQLController::QLMySQLController (MySQLConnection::Ptr connectionToUse)
    : MySQLHandler (std::move (connectionToUse)),
      databaseList (boost::make_shared<juce::StringArray>()),
      databaseCache (std::make_unique<std::map<juce::String, boost::shared_ptr<DatabaseCacheEntry>>>())
{
    jassert (getConnection() != nullptr);
    refreshDatabaseList();

    const auto warnings = checkServerVariables();
    if (warnings.isNotEmpty())
        juce::Logger::writeToLog ("MySQL Variable Error." + warnings);
}

QLMySQLController::~QLMySQLController()
{
    *alive = false;

    if (auto connection = getConnection())
    {
        // Destroying a statement uses the connection, so the cached ones go while it is locked and
        // still held here.
        const juce::ScopedLock sl (connection->lock);
        statementCache.reset();
    }
}

juce::String QLMySQLController::quoteName (const juce::String& name)
{
    return MySQLFacetValueQuery::quoteName (name);
}

juce::String QLMySQLController::qualified (const juce::String& table) const
{
    return quoteName (databaseName) + "." + quoteName (table);
}

//==================================================================================================
// Errors and the server check.

boost::shared_ptr<QLCFDictionary> QLMySQLController::getServerVariables()
{
    // Gives null, not an empty dictionary, when the query fails or returns no rows;
    // judgeServerVariables turns that into its own message.
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("show variables");
    if (statement == nullptr || statement->execute().isNotEmpty() || statement->getNumRows() == 0)
        return {};

    auto variables = boost::make_shared<QLCFDictionary>();
    while (auto row = statement->fetchRowDictionary (true))
    {
        jassert (row->count() == 2);
        // setString takes the value first and the key second, so the result is keyed by variable
        // name.
        variables->setString (row->getString ("Value"), row->getString ("Variable_name"));
    }

    return variables;
}

// Works only on the dictionary it is given, so it can be tried without a server. Several warnings
// are joined into one line, and an empty text means that nothing was found.
juce::String QLMySQLController::judgeServerVariables (const QLCFDictionary* variables)
{
    if (variables == nullptr)
        return "unable to retrieve server variables";

    juce::String warnings;

    if (variables->getString ("ft_stopword_file") == "(built-in)")
        warnings << "Warning : Using built-in stopword file ";

    // A text without digits reads as 0 and gives no warning; a value of 4 gives "Warning :
    // ft_min_word_len = 4 ".
    const auto minimumWord = variables->getString ("ft_min_word_len").getIntValue();
    if (minimumWord > 2)
        warnings << "Warning : ft_min_word_len = " << minimumWord << " ";

    const auto packet = (juce::uint64) variables->getString ("max_allowed_packet").getLargeIntValue();
    // The lower bound leaves out a value that read as 0. 1048576 still warns, 1048577 does not.
    if (packet >= 1 && packet <= 1048576)
        warnings << "Warning max_allowed_packet is too small ";

    return warnings;
}

juce::String QLMySQLController::checkServerVariables()
{
    const auto variables = getServerVariables();
    return judgeServerVariables (variables.get());
}

//==================================================================================================
// The database list, identity and permissions.

boost::shared_ptr<juce::StringArray> QLMySQLController::refreshDatabaseList()
{
    // Both results are emptied first, so a failed query leaves no names from an earlier refresh.
    // The list is a new object, so whoever holds the previous one keeps it unchanged.
    databaseByUUID.clear();
    databaseList = boost::make_shared<juce::StringArray>();

    auto connection = getConnection();
    if (connection == nullptr)
        return databaseList;

    const juce::ScopedLock sl (connection->lock);
    auto names = connection->prepare ("SHOW DATABASES");
    if (names == nullptr || names->execute().isNotEmpty())
        return databaseList;

    juce::StringArray all;
    while (auto row = names->fetchRowDictionary (true))
        all.add (row->getString ("Database"));
    names.reset();

    // A database counts as a library only when it has a metadata table and a schema version above
    // 1. One that fails a test or a query is skipped and the search goes on.
    for (const auto& name : all)
    {
        auto tables = connection->prepare ("SHOW TABLES from " + quoteName (name) + " like 'metadata'");
        if (tables == nullptr || tables->execute().isNotEmpty() || tables->getNumRows() != 1)
            continue;
        tables.reset();

        auto version = connection->prepare ("SELECT version from " + quoteName (name) + "." + quoteName ("schema"));
        if (version == nullptr || version->execute().isNotEmpty())
            continue;

        const auto schemaRow = version->fetchRowDictionary (true);
        version.reset();
        if (schemaRow == nullptr || schemaRow->getInt ("version") <= 1)
            continue;

        databaseList->add (name);

        // The identity is optional: a library without one is still listed but cannot be found by
        // getDatabaseNameForUUID.
        if (auto identity = connection->prepare ("select `_UMID` from " + quoteName (name) + ".`uuid`"))
            if (identity->execute().isEmpty())
                if (auto row = identity->fetchRowDictionary (true))
                    if (row->getString ("_UMID").isNotEmpty())
                        databaseByUUID.set (row->getString ("_UMID"), name);
    }

    return databaseList;
}

// Answers from the map filled by the last refreshDatabaseList, without asking the server.
juce::String QLMySQLController::getDatabaseNameForUUID (const juce::String& uuid) const
{
    return databaseByUUID[uuid];
}

// Returns a copy, so a caller can change it without touching the shared list.
juce::StringArray QLMySQLController::getDatabaseNames()
{
    return databaseList != nullptr ? *databaseList : juce::StringArray();
}

// The identity is made once and stored in the database itself, so later sessions read the same
// value. Needs a selected database, because the table name comes from databaseName.
juce::String QLMySQLController::getDatabaseUUID()
{
    jassert (databaseName.isNotEmpty());
    if (databaseName.isEmpty())
        return {};

    if (databaseUUID.isNotEmpty())
        return databaseUUID;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Creating the table first lets the query below run on a library that never had one; it then
    // finds no row and a new identity is written.
    connection->execute ("CREATE TABLE IF NOT EXISTS " + qualified ("uuid") + " (`_UMID` TEXT NOT NULL)ENGINE = MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci");

    juce::String identity;
    if (auto statement = run ("select `_UMID` from " + qualified ("uuid")))
        if (auto row = statement->fetchRowDictionary (true))
            identity = row->getString ("_UMID");

    if (identity.isEmpty())
    {
        identity = qlNewIdentity();
        connection->execute ("INSERT into " + qualified ("uuid") + " (`_UMID`) VALUES(\"" + identity + "\")");
    }

    databaseUUID = identity;
    return databaseUUID;
}

// Narrows the base class's document to the databases in the current list. A document that is not
// an object is passed on as it is.
juce::var QLMySQLController::readPermissions()
{
    const auto document = MySQLHandler::readPermissions();
    auto* databases = document.getDynamicObject();
    if (databases == nullptr)
        return document;

    const auto onServer = getDatabaseNames();
    auto* kept = new juce::DynamicObject();
    // The var takes ownership of the new object before the loop starts filling it.
    juce::var result (kept);

    for (const auto& entry : databases->getProperties())
    {
        // Case is ignored in the comparison and the server's spelling becomes the key: an entry
        // "Music" is kept as "music" when the server lists "music".
        const auto index = onServer.indexOf (entry.name.toString(), true);
        if (index < 0)
            continue;   // a database this server does not hold

        kept->setProperty (onServer[index], entry.value);
    }

    return result;
}

//==================================================================================================
// Selecting, creating and dropping.

juce::Result QLMySQLController::selectDatabase (const juce::String& name)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    databaseName.clear();

    // useDatabase is not tried on a closed connection. Results of the previous library are cleared
    // only after the switch has worked.
    if (connection->isConnected() && useDatabase (name))
    {
        clearResults();
        ensurePictureLinkIndex();
        return juce::Result::ok();
    }

    return juce::Result::fail ("Unable to selectDatabase");
}

// Makes the named database current and loads everything known about it. False means that the name
// was empty or the server refused it; the lists are then empty and there is no statement cache.
bool QLMySQLController::useDatabase (const juce::String& name)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Statements of the previous database must never run against this one.
    statementCache.reset();

    columnNames.clear();
    textColumnNames.clear();
    searchIndexColumns.clear();
    facetNames.clear();
    fieldDescriptions.clear();
    databaseUUID.clear();
    // Set before the loading below, since qualified builds the table names from it.
    databaseName = name;

    if (name.isEmpty() || ! connection->selectDatabase (name))
        return false;

    // An entry spares the queries and table checks of the other branch when switching back. It
    // stays valid only while the columns and facets do, which is why createDatabase and
    // dropDatabase erase it.
    const auto cached = databaseCache->find (name);
    if (cached != databaseCache->end())
    {
        const auto& entry = *cached->second;
        columnNames = entry.columnNames;
        textColumnNames = entry.textColumnNames;
        searchIndexColumns = entry.searchIndexColumns;
        facetNames = entry.facetNames;
        fieldDescriptions = entry.fieldDescriptions;
        databaseUUID = entry.databaseUUID;
        // The entry has no field for this list, so it is restored from the search index columns.
        fullTextColumns = searchIndexColumns;
    }
    else
    {
        // A library an older build made in utf8mb3 would store every name beyond the Basic
        // Multilingual Plane as "?".
        MySQLWideText::widen (*connection, name);
        // The order matters: the facet names must be loaded before ensureUniqueFacetValues
        // receives them, and the entry is filled last so that it holds the finished lists.
        loadColumnNames();
        loadTextColumns();
        loadFacetNames();
        loadSearchIndexColumns();
        getFieldDescriptionMap (true);
        getDatabaseUUID();
        ensureUniqueFacetValues (facetNames);
        ensureWaveformStore();

        auto entry = boost::make_shared<DatabaseCacheEntry>();
        entry->columnNames = columnNames;
        entry->textColumnNames = textColumnNames;
        entry->searchIndexColumns = searchIndexColumns;
        entry->facetNames = facetNames;
        entry->fieldDescriptions = fieldDescriptions;
        entry->databaseUUID = databaseUUID;
        (*databaseCache)[name] = entry;
    }

    // Needs the column names, so it comes after both branches.
    if (hasVoteColumns())
        createVotesTable();

    // New records are marked here while their links are written (see removeAbandonedRecords).
    connection->execute ("CREATE TABLE IF NOT EXISTS " + qualified ("pendingwrites") + " (`_UMID` varchar(64) NOT NULL, `session` bigint unsigned NOT NULL,"
                         " `links` int unsigned NOT NULL, PRIMARY KEY (`_UMID`)) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci");
    // Read straight after the CREATE, before another statement replaces the error number.
    pendingTableReady = connection->getErrorNumber() == 0;

    statementCache = std::make_unique<StatementCache>();
    // A prepared statement lives only in the server session that made it, so the session is noted
    // beside the statements.
    statementCache->sessionId = connection->getSessionId();
    statementCache->recordStatement = connection->prepare ("SELECT * from " + qualified ("metadata") + " where `RecID`= ? limit 1");

    // Whoever connects next finds what a writer that went away left half-written.
    beginSession (false);
    return true;
}

// Empties the cache but keeps the object and its sessionId. The hash is reset together with the
// statement it goes with.
void QLMySQLController::StatementCache::flush()
{
    lastWriteHash = -1;
    statements.clear();
    recordStatement.reset();
    lastWriteStatement.reset();
}

// Equal texts share one statement object, so asking again discards rows an earlier caller has not
// fetched yet. The result can be null, and without a current cache the statement is prepared but
// not kept.
MySQLConnection::SharedStatement QLMySQLController::getCachedStatement (const juce::String& sql)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto* cache = currentStatements();
    if (cache != nullptr && cache->statements.contains (sql))
    {
        auto statement = cache->statements[sql];
        // Clears leftover rows and parameters; a parameter still stored from a failed execution
        // would make the next bind throw "duplicate index".
        if (statement != nullptr)
            statement->reset();
        return statement;
    }

    // A text that cannot be prepared is remembered too (asking again would fail again), until
    // the next session: a statement refused because the server was away is asked for again.
    auto statement = connection->prepare (sql);
    if (cache != nullptr)
        cache->statements.set (sql, statement);
    return statement;
}

// Creates the database, or empties an existing one after asking, then builds its tables, records
// version and identity and selects it. Runs on the message thread because it may show an alert.
juce::Result QLMySQLController::createDatabase (const juce::String& name, const juce::String& templateName, bool inMemory)
{
    juce::ignoreUnused (inMemory);
    JUCE_ASSERT_MESSAGE_THREAD

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    databaseName.clear();
    juce::Logger::writeToLog ("Create MySQL Database:" + name + " Template:" + templateName);

    connection->execute ("CREATE DATABASE " + quoteName (name) + " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");

    // 1007 is the server's code for a database that already exists.
    if (connection->getErrorNumber() == 1007)
    {
        QLAlert alert;
        alert.title = TRANS ("Database Exists");
        alert.text = TRANS ("The database already exists. If you continue, the data in the database will be erased.  Are you sure you want to continue?");
        alert.buttons = { TRANS ("OK"), TRANS ("Cancel") };
        alert.icon = QLAlert::Icon::warning;

        // Any answer but 0 returns here, before a table has been dropped.
        if (QLAlertPresenter::current().ask (alert) != 0)
            return juce::Result::fail ("database already exists");

        // Loads the facet names and sets databaseName, both needed to name the tables to drop: a
        // facet "genre" becomes rdb_genre.
        useDatabase (name);

        for (const auto& facet : facetNames)
            connection->execute ("DROP TABLE IF EXISTS " + qualified ("rdb_" + facet));

        for (auto* table : { "metadata", "multitags", "multitagshash", "playlists", "links", "artwork" })
            connection->execute ("DROP TABLE IF EXISTS " + qualified (table));
    }

    checkError ({});

    // Only the connection is switched here. useDatabase would try to load lists from tables that
    // do not exist yet.
    connection->selectDatabase (name);
    databaseName = name;

    // The lists describe the tables about to be made, never those of an earlier selection.
    columnNames.clear();
    textColumnNames.clear();
    searchIndexColumns.clear();
    facetNames.clear();
    fieldDescriptions.clear();
    // The useDatabase call above may have cached the old lists; without this the final
    // selectDatabase would bring them back.
    databaseCache->erase (name);

    buildMetadataTable (templateName);
    createLibraryTables();

    if (checkError (name).isEmpty())
    {
        auto* app = juce::JUCEApplicationBase::getInstance();
        const auto version = app != nullptr ? app->getApplicationVersion() : juce::String ("1.0");
        // Written only when the tables were made without an error. The version 2.0 is what lets
        // refreshDatabaseList accept the database, and the unqualified table name relies on the
        // connection having been switched above.
        connection->execute ("INSERT INTO `schema` (`schema`,`version`,`version_min`,`UMID`,`ql_version`)values('quillonHQ',2.0,2.0,'"
                             + qlNewIdentity() + "','" + connection->escapeString (version) + "')");
        checkError (name);
    }

    // Otherwise getDatabaseUUID would return the identity of an earlier selection. The refresh
    // comes after it, so that the new identity gets into the map.
    databaseUUID.clear();
    getDatabaseUUID();
    refreshDatabaseList();

    // The name as given: it is an identifier here, not an SQL string.
    return selectDatabase (name);
}

void QLMySQLController::dropDatabase (const juce::String& name)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Undo steps and the tree describe the selected library, so they go only when that one is
    // dropped.
    if (name == databaseName && name.isNotEmpty())
    {
        historyUndoManager.clearUndoHistory();
        stateTree.removeAllChildren (nullptr);
    }

    connection->execute ("DROP DATABASE " + quoteName (name));
    checkError ("DROP DATABASE ");
    // A database made later under the same name must not receive the lists of the dropped one.
    databaseCache->erase (name);
    refreshDatabaseList();
}

//==================================================================================================
// Small operations.

QLDatabaseController::SharedBits QLMySQLController::selectRecIDSet (const juce::String& sql)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Never null: an empty text gives an empty set without a query.
    auto bits = boost::make_shared<juce::BigInteger>();
    if (sql.isNotEmpty())
        connection->selectIdBits (sql, *bits);
    return bits;
}

// These getters wrap a fresh copy at each call, so a caller's list does not change when another
// database is selected.
QLDatabaseController::SharedStrings QLMySQLController::getColumnNames()      { return boost::make_shared<juce::StringArray> (columnNames); }
QLDatabaseController::SharedStrings QLMySQLController::getTextColumnNames()  { return boost::make_shared<juce::StringArray> (textColumnNames); }
juce::StringArray QLMySQLController::getCachedFacetNames()                    { return facetNames; }
QLDatabaseController::SharedStrings QLMySQLController::getFacetTableNames()  { return boost::make_shared<juce::StringArray> (facetNames); }
void QLMySQLController::refreshFullTextColumns()                              { loadSearchIndexColumns(); }
void QLMySQLController::buildTreeTable (const juce::String&, const juce::String&)  { jassertfalse; }
bool QLMySQLController::hasVoteColumns()                                      { return columnNames.contains ("_UpVotes"); }

juce::StringArray QLMySQLController::fieldsMissingFromLibrary (const juce::StringArray& fields)
{
    juce::StringArray missing;
    auto connection = getConnection();
    if (connection == nullptr)
        return missing;

    // The writer's own test, under the writer's lock: a key that is not a column, in its
    // spelling, is left out.
    const juce::ScopedLock sl (connection->lock);
    // With no columns loaded nothing is reported, since every field would otherwise look missing.
    // Case counts: "genre" is missing when the column is "Genre".
    if (! columnNames.isEmpty())
        for (const auto& key : fields)
            if (! isWriterKey (key) && ! columnNames.contains (key))
                missing.add (key);

    return missing;
}

// Adds backticks only where they are not there yet: both genre and `genre` give `genre`. The
// length test keeps a lone backtick from passing as a quoted name.
juce::String QLMySQLController::quoteIdentifier (const juce::String& name)
{
    if (name.startsWith ("`") && name.endsWith ("`") && name.length() > 1)
        return name;
    return "`" + name + "`";
}

juce::String QLMySQLController::escapeString (const juce::String& text)
{
    return getConnection()->escapeString (text);
}

//==================================================================================================

MySQLConnection::SharedStatement QLMySQLController::run (const juce::String& sql, const juce::StringArray& values)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare (sql);
    if (statement == nullptr)
        return {};

    // Placeholders count from 1 and the array from 0, so values[0] goes to the first "?".
    for (int i = 0; i < values.size(); ++i)
        statement->bind (i + 1, values[i]);

    if (statement->execute().isNotEmpty())
        return {};

    return statement;
}

QLDatabaseController::SharedStrings QLMySQLController::readColumn (const juce::String& sql, const juce::StringArray& values,
                                                                    const juce::String& emptyAs)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = run (sql, values);
    // No rows also gives null, so a caller must test the pointer before using the list.
    if (statement == nullptr || statement->getNumRows() == 0)
        return {};

    auto list = boost::make_shared<juce::StringArray>();
    while (auto row = statement->fetchRowDictionary (false))
    {
        // Rows fetched without names are keyed by position, so "0" is the first column whatever
        // the query calls it. With emptyAs "None", the values "Rock" and "" become "Rock" and
        // "None".
        const auto value = row->getString ("0");
        list->add (value.isEmpty() && emptyAs.isNotEmpty() ? emptyAs : value);
    }

    return list;
}
