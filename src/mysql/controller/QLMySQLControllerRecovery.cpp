#include "mysql/controller/QLMySQLController.h"

#include "foundation/values/QLCFDictionary.h"

#include <algorithm>

// What the controller does when the server goes away under it. The client library reconnects
// by itself (the reconnect option), but a new session knows none of the statements prepared in
// the old one, and a write cut off half-way must not leave a record without its links.

namespace
{
double qlMySQLRecoveryNow()  { return juce::Time::getMillisecondCounterHiRes(); }

/** How often a controller that gave up on the server asks it again. */
constexpr double qlMySQLProbeIntervalMs = 1000.0;

/** Where new records are marked while their tag links are written. */
const char* const qlMySQLPendingTable = "pendingwrites";

/** The warning of a table that a client has open or a server left open: by itself no sign of
    damage (another client writing now gets it too). */
bool qlMySQLOnlyLeftOpen (const juce::String& warning)
{
    return warning.contains ("using or hasn't closed") || warning.contains ("using or haven't closed");
}

/** The SQL of "the writer session named by this column holds no session lock": gone. */
juce::String qlMySQLWriterGone (const juce::String& sessionColumn)
{
    return "IS_FREE_LOCK(CONCAT('" + juce::String (MySQLConnection::sessionLockPrefix) + "', " + sessionColumn + "))";
}
}

QLMySQLController::StatementCache* QLMySQLController::currentStatements()
{
    if (statementCache == nullptr)
        return nullptr;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto session = connection->getSessionId();
    if (statementCache->sessionId != session)
    {
        juce::Logger::writeToLog ("MySQL: new server session " + juce::String ((juce::int64) session)
                                  + ", the cached statements are prepared again");
        statementCache->flush();
        statementCache->sessionId = session;
        // The session's first work (checks and repairs of what the last one left) before the
        // statements that live in it.
        beginSession (true);
        statementCache->recordStatement = connection->prepare ("SELECT * from " + qualified ("metadata") + " where `RecID`= ? limit 1");
    }

    return statementCache.get();
}

bool QLMySQLController::lostConnection (MySQLStatement* statement, juce::uint64 session)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (statement != nullptr && MySQLConnection::isLostConnectionError (statement->getErrorNumber()))
        return true;

    if (MySQLConnection::isLostConnectionError (connection->getErrorNumber()) || connection->getSessionId() != session)
        return true;

    // A refused statement leaves a server that answers, in the same session.
    return ! connection->ping() || connection->getSessionId() != session;
}

namespace
{
/** Fires the signal with the message on the message thread (writes run on worker threads
    too), while the controller lives. */
void qlMySQLTellOnMessageThread (boost::signals2::signal<void (const juce::String&)>& signal, std::shared_ptr<bool> alive,
                                 const juce::String& message)
{
    juce::Logger::writeToLog (message);

    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr)
        return;

    if (messages->isThisTheMessageThread())
    {
        signal (message);
        return;
    }

    juce::MessageManager::callAsync ([&signal, guard = std::move (alive), message]
    {
        if (*guard)
            signal (message);
    });
}
}

void QLMySQLController::reportServerError (const juce::String& message)
{
    qlMySQLTellOnMessageThread (serverError, alive, message);
}

void QLMySQLController::reportServerNotice (const juce::String& message)
{
    qlMySQLTellOnMessageThread (serverNotice, alive, message);
}

bool QLMySQLController::removeHalfWrittenRecord()
{
    if (! hasHalfWrittenRecord)
        return true;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    std::vector<int> ids;
    if (halfWrittenRecID > 0)
        ids.push_back (halfWrittenRecID);

    // The row of an insert whose answer was lost is found by the identity it was given.
    if (halfWrittenUMID.isNotEmpty() && columnNames.contains ("_UMID"))
    {
        auto lookup = connection->prepare ("SELECT `RecID` from " + qualified ("metadata") + " where `_UMID`=?");
        if (lookup == nullptr)
            return false;

        lookup->bind (1, halfWrittenUMID);
        if (lookup->execute().isNotEmpty())
            return false;

        while (const auto row = lookup->fetchRowDictionary (true))
        {
            const auto id = row->getInt ("RecID", 0);
            if (id > 0 && std::find (ids.begin(), ids.end(), id) == ids.end())
                ids.push_back (id);
        }
    }

    // The row first: once it is gone the record is absent, whatever happens to its links.
    for (const auto id : ids)
    {
        const auto text = juce::String (id);
        if (connection->execute ("DELETE from " + qualified ("metadata") + " where RecID = " + text) != 0
            || connection->execute ("DELETE from " + qualified ("multitagshash") + " where `ids` = " + text) != 0)
            return false;

        juce::Logger::writeToLog ("MySQL: removed record " + text + ", whose write was interrupted before its links were written");
    }

    if (halfWrittenUMID.isNotEmpty())
        unmarkPendingRecord (halfWrittenUMID);

    hasHalfWrittenRecord = false;
    halfWrittenRecID = 0;
    halfWrittenUMID.clear();
    return true;
}

bool QLMySQLController::recoverConnection (const juce::String& caption)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The mysql lock stays held: every other user of the connection would fail the same way
    // meanwhile, and the wait is bounded by the window.
    const auto deadline = qlMySQLRecoveryNow() + reconnectWindowMs;

    for (;;)
    {
        if (connection->ping())
        {
            currentStatements();

            if (removeHalfWrittenRecord())
            {
                juce::Logger::writeToLog ("MySQL: the server answers again (" + caption + ")");
                return true;
            }
        }

        if (qlMySQLRecoveryNow() >= deadline)
            break;

        juce::Thread::sleep (100);
    }

    serverLostAt = lastProbeAt = qlMySQLRecoveryNow();

    // Shown once: a read may have shown this outage already.
    if (connection->takeOutageReport())
        reportServerError ("Error Number:" + juce::String (connection->getErrorNumber()) + " Error String:" + connection->getErrorText()
                           + " Passed String:" + caption.substring (0, 100));
    juce::Logger::writeToLog ("MySQL: the server did not answer within " + juce::String (reconnectWindowMs)
                              + " ms; records are refused until it answers again");
    return false;
}

bool QLMySQLController::serverReachable()
{
    if (serverLostAt <= 0.0)
        return true;

    const auto now = qlMySQLRecoveryNow();
    if (now - lastProbeAt < qlMySQLProbeIntervalMs)
        return false;

    lastProbeAt = now;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (! connection->ping())
        return false;

    currentStatements();
    if (! removeHalfWrittenRecord())
        return false;

    serverLostAt = 0.0;
    juce::Logger::writeToLog ("MySQL: the server answers again; records are written again");
    return true;
}

//==================================================================================================
// A new session: what the last one may have left.

void QLMySQLController::beginSession (bool afterLostLink)
{
    if (startingSession || databaseName.isEmpty())
        return;

    const juce::ScopedValueSetter<bool> starting (startingSession, true);

    if (afterLostLink)
        repairCrashedTables();

    removeAbandonedRecords();
}

void QLMySQLController::repairCrashedTables()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto tables = readColumn ("SELECT `table_name` from information_schema.tables where `table_schema` = ? and `engine` in ('MyISAM','Aria')",
                                    { databaseName });
    if (tables == nullptr || tables->isEmpty())
        return;

    juce::StringArray names;
    for (const auto& table : *tables)
        names.add (qualified (table));

    // Rows of one table that say it is damaged, or (with warnings) may be.
    auto judge = [this] (MySQLConnection::SharedResult result, juce::StringArray& damaged, juce::StringArray* doubtful)
    {
        if (result == nullptr)
            return;

        while (const auto row = result->fetchRowDictionary())
        {
            const auto table = row->getString ("Table").substring (databaseName.length() + 1);
            const auto type = row->getString ("Msg_type").toLowerCase();
            const auto text = row->getString ("Msg_text");

            if (type == "error" || (type == "status" && text != "OK" && text != "Table is already up to date"))
                damaged.addIfNotAlreadyThere (table);
            else if (type == "warning" && doubtful != nullptr && ! qlMySQLOnlyLeftOpen (text))
                doubtful->addIfNotAlreadyThere (table);
        }
    };

    // A check read through and a repair rebuild whole tables: on a large library they take
    // minutes, which the read bound must not end as a lost link (and start all over at the
    // next connect).
    const MySQLConnection::MaintenanceScope maintenance (*connection);

    // FAST reads only the tables a server that went away left open, and looks no further than
    // their headers; those it has doubts about are read through.
    juce::StringArray crashed, doubtful;
    judge (connection->query ("CHECK TABLE " + names.joinIntoString (",") + " FAST"), crashed, &doubtful);

    for (const auto& table : doubtful)
        if (! crashed.contains (table))
            judge (connection->query ("CHECK TABLE " + qualified (table) + " MEDIUM"), crashed, nullptr);

    if (crashed.isEmpty())
        return;

    reportServerNotice ("The server marked " + juce::String (crashed.size() == 1 ? "the table " : "the tables ") + crashed.joinIntoString (", ")
                        + " of the library \"" + databaseName + "\" as crashed after it went away. " + (crashed.size() == 1 ? "It is" : "They are")
                        + " being repaired now; on a large library this can take several minutes, and the library answers once it is done.");

    juce::StringArray unrepaired;
    for (const auto& table : crashed)
    {
        bool repaired = false;
        if (auto repair = connection->query ("REPAIR TABLE " + qualified (table)))
            while (const auto row = repair->fetchRowDictionary())
            {
                if (! row->hasKey ("Table"))
                    break;

                if (row->getString ("Msg_type").toLowerCase() == "status")
                    repaired = row->getString ("Msg_text") == "OK";
            }

        juce::Logger::writeToLog ("MySQL: table " + table + " of library " + databaseName + ", which the server marked as crashed, "
                                  + (repaired ? "repaired" : "could not be repaired"));
        if (! repaired)
            unrepaired.add (table);
    }

    if (! unrepaired.isEmpty())
        reportServerError ("The server marks these tables of the library \"" + databaseName + "\" as crashed: " + unrepaired.joinIntoString (", ")
                           + ". Records may be missing or wrong until they are repaired by an account that may repair them"
                             " (REPAIR TABLE, or mariadb-check --auto-repair " + databaseName + ").");
}

void QLMySQLController::removeAbandonedRecords()
{
    if (! pendingTableReady)
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto pending = qualified (qlMySQLPendingTable);
    auto abandoned = run ("SELECT `_UMID`, `session`, `links` from " + pending + " where " + qlMySQLWriterGone ("`session`"));
    if (abandoned == nullptr)
        return;

    struct Entry { juce::String umid, session, links; };
    std::vector<Entry> entries;
    while (const auto row = abandoned->fetchRowDictionary (true))
        entries.push_back ({ row->getString ("_UMID"), juce::String (row->getInt64 ("session")), juce::String (row->getInt ("links", 0)) });

    for (const auto& entry : entries)
    {
        // Only a record that lacks some of its links goes: one whose writer died after the
        // last link stays whole.
        const auto ids = readColumn ("SELECT m.`RecID` from " + qualified ("metadata") + " m where m.`_UMID` = ? and (select count(*) from "
                                         + qualified ("multitagshash") + " h where h.`ids` = m.`RecID`) < ?",
                                     { entry.umid, entry.links });

        if (ids != nullptr)
        {
            for (const auto& id : *ids)
            {
                // In one statement with the test of the mark: a writer that came back and marked
                // the record again keeps it.
                auto removed = run ("DELETE m from " + qualified ("metadata") + " m join " + pending + " p on p.`_UMID` = m.`_UMID` where m.`RecID` = ?"
                                        " and p.`_UMID` = ? and p.`session` = ? and " + qlMySQLWriterGone ("p.`session`"),
                                    { id, entry.umid, entry.session });

                if (removed != nullptr && removed->getAffectedRows() > 0)
                {
                    run ("DELETE from " + qualified ("multitagshash") + " where `ids` = ?", { id });
                    juce::Logger::writeToLog ("MySQL: removed record " + id + ", whose writer went away before its links were written");
                }
            }
        }

        run ("DELETE from " + pending + " where `_UMID` = ? and `session` = ? and " + qlMySQLWriterGone ("`session`"), { entry.umid, entry.session });
    }
}

bool QLMySQLController::markPendingRecord (const juce::String& umid, int links, juce::uint64 session)
{
    if (! pendingTableReady || umid.isEmpty() || links <= 0)
        return true;

    auto mark = getCachedStatement ("REPLACE into " + qualified (qlMySQLPendingTable) + " (`_UMID`,`session`,`links`) VALUES (?, CONNECTION_ID(), ?)");
    if (mark == nullptr)
        return ! lostConnection (nullptr, session);

    mark->bind (1, umid);
    mark->bind (2, links);
    if (mark->execute().isEmpty())
        return true;

    // A library whose mark cannot be written is written unmarked, as before.
    return ! lostConnection (mark.get(), session);
}

void QLMySQLController::unmarkPendingRecord (const juce::String& umid)
{
    if (! pendingTableReady || umid.isEmpty())
        return;

    if (auto unmark = getCachedStatement ("DELETE from " + qualified (qlMySQLPendingTable) + " where `_UMID` = ?"))
    {
        unmark->bind (1, umid);
        unmark->execute();
    }
}
