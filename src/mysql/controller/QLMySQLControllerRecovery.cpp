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

void QLMySQLController::reportServerError (const juce::String& message)
{
    juce::Logger::writeToLog (message);

    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr)
        return;

    if (messages->isThisTheMessageThread())
    {
        serverError (message);
        return;
    }

    // Writes run on worker threads too; the owner shows the error on the message thread.
    juce::MessageManager::callAsync ([this, guard = alive, message]
    {
        if (*guard)
            serverError (message);
    });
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
