/*
 * Runs the program's statements over one shared MariaDB client handle and keeps track of whether
 * the server still answers. A call takes the connection's lock, passes beginCall, talks to the
 * server and reports its start time and error number to noteCallEnded. That report decides whether
 * later calls are refused for a while and whether the session generation moves on, which tells
 * holders of prepared statements that theirs are gone. Maintenance scopes lengthen the read
 * time-out for long jobs. Connect must succeed first: without a handle the calls return their
 * empty or failure values, or 0 from execute.
 */
#include "mysql/client/MySQLConnection.h"

#include "mysql/client/MySQLResult.h"
#include "mysql/client/MySQLStatement.h"
#include "platform/text/QLUTF8Text.h"

#include <errmsg.h>
#include <mysql.h>
#include <ma_pvio.h>   // after mysql.h, whose types it uses

#include <cstdlib>
#include <cstring>

namespace
{
// Guards only the shared pointer, not the client handle, which has the connection's own lock.
juce::CriticalSection qlMySQLConnectionLock;
MySQLConnection::Ptr& qlMySQLConnectionInstance()
{
    static MySQLConnection::Ptr instance;
    return instance;
}

// The base class has a protected constructor, so the shared instance needs a concrete type.
class QLPlainMySQLConnection final : public MySQLConnection {};

double qlMySQLNow()  { return juce::Time::getMillisecondCounterHiRes(); }

/** A lost link after this long a wait was a time-out: the server took the call and said nothing. */
constexpr double qlMySQLTimedOutAfterMs = 1000.0;
}

MySQLConnection::Ptr MySQLConnection::getInstance()
{
    // Check and creation happen under one lock, so two threads asking for the first time get the
    // same connection.
    const juce::ScopedLock sl (qlMySQLConnectionLock);
    auto& instance = qlMySQLConnectionInstance();

    if (instance == nullptr)
        instance = new QLPlainMySQLConnection();

    return instance;
}

void MySQLConnection::resetInstance()
{
    const juce::ScopedLock sl (qlMySQLConnectionLock);
    qlMySQLConnectionInstance() = nullptr;
}

void MySQLConnection::setInstance (Ptr connection)
{
    const juce::ScopedLock sl (qlMySQLConnectionLock);
    qlMySQLConnectionInstance() = std::move (connection);
}

MySQLConnection::~MySQLConnection()
{
    close();
}

bool MySQLConnection::isConnected() const
{
    const juce::ScopedLock sl (lock);
    // Reads the remembered state without asking the server: a link that dropped still counts as
    // connected until close or a new connect. ping is the call that finds out.
    return handle != nullptr && connected;
}

bool MySQLConnection::ping()
{
    // The keep-alive timer pings whether or not a link is up: no handle is no assertion here.
    const juce::ScopedLock sl (lock);

    // The handle is tested first because beginCall has side effects: it sets lastCallRefused and
    // may use up the one call let through after a hold-off.
    if (handle == nullptr || ! beginCall())
        return false;

    const auto started = qlMySQLNow();
    if (mysql_ping (handle) == 0)
    {
        noteCallEnded (started, 0);
        return true;
    }

    // A failed ping is a lost link whatever its error number says; noteCallEnded notes the
    // numbers that say so themselves.
    const auto error = (int) mysql_errno (handle);
    noteCallEnded (started, error);
    // Only numbers that noteCallEnded did not count as lost are noted here, so one failed ping
    // moves the session generation once, not twice.
    if (! isLostConnectionError (error))
        noteLostConnection();
    return false;
}

void MySQLConnection::close()
{
    const juce::ScopedLock sl (lock);

    if (handle != nullptr)
        mysql_close (handle);

    handle = nullptr;
    connected = false;
}

juce::String MySQLConnection::connect (const juce::String& host, const juce::String& user,
                                       const juce::String& password, const juce::String& socketName)
{
    const juce::ScopedLock sl (lock);

    close();
    // What was learnt about the earlier link must not refuse or silence calls on the new one.
    unanswering = lastCallRefused = outageReported = false;
    handle = mysql_init (nullptr);

    if (handle == nullptr)
        return TRANS ("Unable to init connection");

    jassert (host.isNotEmpty() && user.isNotEmpty());

    my_bool reconnect = 1;
    // utf8mb4: "utf8" is the three-byte form, which turns every character beyond the Basic
    // Multilingual Plane (emoji, rarer CJK) into "?".
    mysql_options (handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options (handle, MYSQL_OPT_RECONNECT, &reconnect);

    // Without bounds a server that takes the connection and never answers holds the caller,
    // and everyone waiting on the mysql lock, until the peer goes away.
    const auto connectSeconds = (unsigned int) juce::jmax (1, timeouts.connectSeconds);
    // Taken through getCurrentReadSeconds so that a connect made inside a MaintenanceScope starts
    // with the longer bound.
    const auto readSeconds = (unsigned int) getCurrentReadSeconds();
    const auto writeSeconds = (unsigned int) juce::jmax (1, timeouts.writeSeconds);
    mysql_options (handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectSeconds);
    mysql_options (handle, MYSQL_OPT_READ_TIMEOUT, &readSeconds);
    mysql_options (handle, MYSQL_OPT_WRITE_TIMEOUT, &writeSeconds);

    // The client runs these again in every session it reconnects.
    for (const auto& statement : sessionSetup())
        mysql_options (handle, MYSQL_INIT_COMMAND, statement.toRawUTF8());

    // Kept in a local because the pointer passed below must stay valid during the connect call; an
    // empty name becomes a null pointer.
    const auto socket = socketName.toStdString();

    if (mysql_real_connect (handle, host.toRawUTF8(), user.toRawUTF8(), password.toRawUTF8(), nullptr, 3306,
                            socket.empty() ? nullptr : socket.c_str(), CLIENT_COMPRESS) == nullptr)
    {
        // The error text belongs to the handle, so it is copied before the handle is closed.
        const auto error = QLUTF8Text::toString (mysql_error (handle));
        mysql_close (handle);
        handle = nullptr;
        return error.isNotEmpty() ? error : juce::String ("Unable to connect");
    }

    // mysql_real_connect may reset the option; a dropped link must come back by itself.
    mysql_options (handle, MYSQL_OPT_RECONNECT, &reconnect);
    connected = true;
    opened = true;
    // Statements prepared before this connect do not exist in the new session.
    ++sessionGeneration;

    const char* charset = mysql_character_set_name (handle);
    characterSetName = QLUTF8Text::toString (charset != nullptr ? charset : "");
    juce::Logger::writeToLog ("MySQL Server: " + QLUTF8Text::toString (mysql_get_server_info (handle)) + " "
                              + getClientInfo() + " Version:" + juce::String (getClientVersion())
                              + " Host Info:" + QLUTF8Text::toString (mysql_get_host_info (handle))
                              + " charset " + characterSetName);
    return {};
}

void MySQLConnection::setStatementObserver (std::function<void (const juce::String&)> observer)
{
    const juce::ScopedLock sl (lock);
    statementObserver = std::move (observer);
}

void MySQLConnection::noteStatement (const juce::String& sql)
{
    if (statementObserver)
        statementObserver (sql);
}

// Shared by execute, query and streamFirstColumn, which hold the lock and have checked the handle.
// A refused call leaves started untouched and returns a non-zero code, so callers that must tell
// refusal from failure look at lastCallRefused.
int MySQLConnection::sendQuery (const juce::String& sql, double& started)
{
    noteStatement (sql);
    if (! beginCall())
        return CR_SERVER_LOST;

    started = qlMySQLNow();
    // The length is counted in bytes, not characters: "é" is one character but two bytes in UTF-8.
    const auto code = mysql_real_query (handle, sql.toRawUTF8(), (unsigned long) sql.getNumBytesAsUTF8());
    const auto error = code != 0 ? (int) mysql_errno (handle) : 0;
    noteCallEnded (started, error);
    return code;
}

int MySQLConnection::execute (const juce::String& sql)
{
    const juce::ScopedLock sl (lock);

    if (handle == nullptr)
        return 0;

    double started = 0.0;
    const auto code = sendQuery (sql, started);
    // Refusals leave before the error logging and the assertion, so a silent server does not fill
    // the log with every statement tried during the hold-off.
    if (lastCallRefused)
        return code;

    if (code != 0)
    {
        juce::Logger::writeToLog (sql);
        juce::Logger::writeToLog (getErrorText());
        jassertfalse;
        return code;
    }

    // A result set has to be fetched and freed even when nobody wants it; otherwise the client
    // rejects the next statement as out of sync.
    if (auto* result = mysql_store_result (handle))
        mysql_free_result (result);

    return 0;
}

MySQLConnection::SharedResult MySQLConnection::query (const juce::String& sql)
{
    const juce::ScopedLock sl (lock);

    if (handle == nullptr)
        return {};

    double started = 0.0;
    const auto code = sendQuery (sql, started);
    if (lastCallRefused)
        return {};

    if (code != 0)
    {
        juce::Logger::writeToLog ("Problem in queryString error code is : " + juce::String (code));
        return {};
    }

    // No columns means the statement yields no result set, as with an UPDATE; that is not an
    // error, but there is nothing to return.
    if (mysql_field_count (handle) == 0)
        return {};

    auto* result = mysql_store_result (handle);
    if (result == nullptr)
        return {};

    return SharedResult (new MySQLResult (this, result));
}

MySQLConnection::SharedStatement MySQLConnection::prepare (const juce::String& sql)
{
    const juce::ScopedLock sl (lock);

    if (handle == nullptr)
    {
        juce::Logger::writeToLog ("NO MYSQL Connection:" + sql);
        return {};
    }

    noteStatement (sql);
    if (! beginCall())
    {
        juce::Logger::writeToLog ("MySQL: not prepared while the server does not answer: " + sql.substring (0, 100));
        return {};
    }

    auto* statement = mysql_stmt_init (handle);
    if (statement == nullptr)
        return {};

    // Timing starts after mysql_stmt_init, which only allocates on the client side; the prepare is
    // the part that waits on the server.
    const auto started = qlMySQLNow();
    const auto failed = mysql_stmt_prepare (statement, sql.toRawUTF8(), (unsigned long) sql.getNumBytesAsUTF8()) != 0;
    // Errors of a prepare are read from the statement, not the connection handle, and the text
    // below must be read before the statement is closed.
    noteCallEnded (started, failed ? (int) mysql_stmt_errno (statement) : 0);

    if (failed)
    {
        juce::Logger::writeToLog (sql + " - MYSQL ERROR:" + juce::String ((int) mysql_stmt_errno (statement)) + "-"
                                  + QLUTF8Text::toString (mysql_stmt_error (statement)));
        mysql_stmt_close (statement);
        return {};
    }

    return SharedStatement (new MySQLStatement (this, handle, statement));
}

// Fetches rows one at a time instead of storing the whole result, so long id lists need little
// memory. onValue runs with the lock held while rows are still pending, so it must not send
// another statement on this connection. It gets a null pointer for an SQL NULL, and the text is
// valid only during the call.
int MySQLConnection::streamFirstColumn (const juce::String& sql, const std::function<void (const char*)>& onValue)
{
    const juce::ScopedLock sl (lock);

    if (handle == nullptr)
        return 0;

    double started = 0.0;
    if (sendQuery (sql, started) != 0 || mysql_field_count (handle) == 0)
        return 0;

    auto* result = mysql_use_result (handle);
    if (result == nullptr)
        return 0;

    int rows = 0;
    while (auto row = mysql_fetch_row (result))
    {
        onValue (row[0]);
        ++rows;
    }

    // Rows are read as they come: a stream cut off by a lost link or a time-out is a failure.
    const auto streamError = (int) mysql_errno (handle);
    // The time is measured from the start of the statement, so a stream that breaks after more
    // than a second counts as a time-out. Rows delivered before the break stay delivered and
    // counted.
    if (streamError != 0)
        noteCallEnded (started, streamError);

    mysql_free_result (result);
    return rows;
}

int MySQLConnection::selectIntColumn (const juce::String& sql, std::vector<int>& values)
{
    values.clear();
    // NULL is stored as 0 so that the vector keeps one entry per row.
    return streamFirstColumn (sql, [&values] (const char* text) { values.push_back (text != nullptr ? (int) std::atol (text) : 0); });
}

int MySQLConnection::selectIdBits (const juce::String& sql, juce::BigInteger& bits)
{
    bits.clear();
    // The result counts rows, not bits: the values 3, 3, NULL and -1 set only bit 3 but return 4.
    return streamFirstColumn (sql, [&bits] (const char* text)
    {
        // A NULL id names no record.
        if (text == nullptr)
            return;

        const auto id = std::atol (text);
        if (id >= 0)
            bits.setBit ((int) id);
    });
}

juce::String MySQLConnection::escapeString (const juce::String& text)
{
    const juce::ScopedLock sl (lock);

    const auto bytes = text.getNumBytesAsUTF8();
    // In the worst case every byte gains a backslash, plus one byte for the terminator: three
    // quotes need 3 * 2 + 1 = 7 bytes.
    juce::HeapBlock<char> escaped (bytes * 2 + 1, true);

    unsigned long length = 0;
    // With a handle the escaping follows the connection's character set; without one the plain
    // variant still gives a usable text.
    if (handle != nullptr)
        length = mysql_real_escape_string (handle, escaped.get(), text.toRawUTF8(), (unsigned long) bytes);
    else
        length = mysql_escape_string (escaped.get(), text.toRawUTF8(), (unsigned long) bytes);

    return QLUTF8Text::toString (escaped.get(), (int) length);
}

int MySQLConnection::getErrorNumber()
{
    const juce::ScopedLock sl (lock);

    if (handle == nullptr)
        return 1000;

    // A refused call never touched the handle, whose own number would still describe an earlier
    // call.
    return lastCallRefused ? CR_SERVER_LOST : (int) mysql_errno (handle);
}

juce::String MySQLConnection::getErrorText()
{
    const juce::ScopedLock sl (lock);

    if (handle == nullptr)
        return TRANS ("No Connection initialized. mConnection is still NULL");

    if (lastCallRefused)
        return TRANS ("The server stopped answering; it is asked again in a few seconds");

    return QLUTF8Text::toString (mysql_error (handle));
}

juce::uint64 MySQLConnection::getAffectedRows()
{
    const juce::ScopedLock sl (lock);
    return handle != nullptr ? (juce::uint64) mysql_affected_rows (handle) : 0;
}

bool MySQLConnection::selectDatabase (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    // beginCall comes last so that an empty name or a missing connection does not use up the one
    // call let through after a hold-off.
    if (name.isEmpty() || handle == nullptr || ! connected || ! beginCall())
        return false;

    const auto started = qlMySQLNow();
    const auto code = mysql_select_db (handle, name.toRawUTF8());
    noteCallEnded (started, code != 0 ? (int) mysql_errno (handle) : 0);
    return code == 0;
}

//==================================================================================================
// Time-outs and a server that stopped answering.

void MySQLConnection::setTimeouts (Timeouts bounds)
{
    const juce::ScopedLock sl (lock);
    timeouts = bounds;
}

MySQLConnection::Timeouts MySQLConnection::getTimeouts() const
{
    const juce::ScopedLock sl (lock);
    return timeouts;
}

// The lock is taken by the hold member before the body runs, so the depth changes only under it.
// Only the step from 0 to 1 sets the bound; nested scopes just count.
MySQLConnection::MaintenanceScope::MaintenanceScope (MySQLConnection& connection)
    : owner (connection), hold (connection.lock)
{
    if (owner.maintenanceDepth++ == 0)
        owner.applyReadBound (owner.getCurrentReadSeconds());
}

MySQLConnection::MaintenanceScope::~MaintenanceScope()
{
    // The hold member is released after this body, so the normal bound is back before another
    // thread can use the connection.
    if (--owner.maintenanceDepth == 0)
        owner.applyReadBound (owner.getCurrentReadSeconds());
}

int MySQLConnection::getCurrentReadSeconds()
{
    const juce::ScopedLock sl (lock);
    // With a read bound of 30 and a maintenance bound of 3600 this gives 30 outside a scope and
    // 3600 inside. A maintenance bound of 10 would still give 30, and the result never falls below
    // 1.
    return juce::jmax (1, maintenanceDepth > 0 ? juce::jmax (timeouts.readSeconds, timeouts.maintenanceSeconds) : timeouts.readSeconds);
}

void MySQLConnection::applyReadBound (int seconds)
{
    const juce::ScopedLock sl (lock);
    if (handle == nullptr)
        return;

    // The option is what a reconnect applies; the open link keeps the bound it was made with
    // unless its transport is told as well.
    const auto bound = (unsigned int) juce::jmax (1, seconds);
    mysql_options (handle, MYSQL_OPT_READ_TIMEOUT, &bound);

    // Without an open transport only the option is set, and the next link picks it up.
    auto* pvio = handle->net.pvio;
    if (pvio != nullptr && pvio->methods != nullptr && pvio->methods->set_timeout != nullptr)
        pvio->methods->set_timeout (pvio, PVIO_READ_TIMEOUT, (int) bound);
}

void MySQLConnection::setUnansweredHoldOff (int milliseconds)
{
    const juce::ScopedLock sl (lock);
    // With 0 no call is held back. A hold-off already running keeps its old end.
    holdOffMs = juce::jmax (0, milliseconds);
}

// Asking is not free of effects: once the hold-off is over, the caller that gets true is the one
// expected to try the server. With 10000 ms and an end at 60000, a call at 59000 is refused, one
// at 60500 passes and moves the end to 70500, and the next at 61000 is refused again.
bool MySQLConnection::mayReachServer()
{
    const juce::ScopedLock sl (lock);

    if (! unanswering)
        return true;

    const auto now = qlMySQLNow();
    if (now < unansweredUntil)
        return false;

    // This call asks again; until it has an answer the others keep failing at once.
    unansweredUntil = now + holdOffMs;
    return true;
}

bool MySQLConnection::beginCall()
{
    // Written on each call, so the flag describes the latest one; getErrorNumber and getErrorText
    // rely on that.
    lastCallRefused = ! mayReachServer();
    return ! lastCallRefused;
}

// Sorts a finished call into three outcomes. 0 or 1062 is an answer and ends an outage; 1243 does
// too, but also moves the session generation. 2013 after 200 ms is a dead link that starts no
// hold-off. 2013 after 30 s is a time-out: calls are refused from then on until the hold-off ends.
void MySQLConnection::noteCallEnded (double startedAt, int errorNumber)
{
    const juce::ScopedLock sl (lock);

    if (isLostConnectionError (errorNumber))
        ++sessionGeneration;   // as noteLostConnection

    // Any answer of the server, a refusal included, ends an outage: the server's own codes (below
    // 2000) are answers, "a statement of an earlier session" among them, however long the
    // reconnect before it took.
    if (errorNumber == 0 || ! isLostConnectionError (errorNumber) || errorNumber < 2000)
    {
        if (unanswering)
            juce::Logger::writeToLog ("MySQL: the server answers again");

        unanswering = false;
        outageReported = false;
        return;
    }

    const auto now = qlMySQLNow();
    if (now - startedAt < qlMySQLTimedOutAfterMs)
    {
        // Refused or closed at once: a server that is down, which costs nothing to ask.
        unanswering = false;
        // outageReported stays as it is, since the server has not answered and the user may
        // already have been told.
        return;
    }

    if (! unanswering)
        juce::Logger::writeToLog ("MySQL: the server did not answer within " + juce::String ((now - startedAt) / 1000.0, 1)
                                  + " s; calls fail at once for " + juce::String (holdOffMs / 1000.0, 1) + " s before it is asked again");

    unanswering = true;
    // Counted from the end of the wait, so the time spent waiting does not shorten the hold-off.
    unansweredUntil = now + holdOffMs;
}

bool MySQLConnection::isServerUnanswering() const
{
    const juce::ScopedLock sl (lock);
    return unanswering;
}

bool MySQLConnection::takeOutageReport()
{
    const juce::ScopedLock sl (lock);

    // Test and set happen under one lock, so of several threads that lose the link together only
    // one reports it. An answer from the server or a new connect arms the report again.
    if (outageReported)
        return false;

    outageReported = true;
    return true;
}

// CONNECTION_ID() is evaluated by the server in each session, so a reconnected link takes a lock
// of its own name: session 42 holds qlhq_session_42. The server frees the lock when the session
// ends. The time-out of 0 keeps GET_LOCK from waiting, and DO discards its result so no result set
// is left over.
juce::StringArray MySQLConnection::sessionSetup()
{
    return { "SET SESSION group_concat_max_len = 4294967295",
             juce::String ("DO GET_LOCK(CONCAT('") + sessionLockPrefix + "', CONNECTION_ID()), 0)" };
}

juce::uint32 MySQLConnection::getInsertId()
{
    const juce::ScopedLock sl (lock);
    return handle != nullptr ? (juce::uint32) mysql_insert_id (handle) : 0;
}

// Compare the number for equality only; its steps mean nothing. On a fresh object connect moves it
// from 1 to 2, and the first call here sees thread id 42 instead of 0 and returns 3; further calls
// return 3 until the session may have changed.
juce::uint64 MySQLConnection::getSessionId()
{
    const juce::ScopedLock sl (lock);

    if (handle != nullptr)
    {
        const auto thread = mysql_thread_id (handle);
        if (thread != lastThreadId)
        {
            lastThreadId = thread;
            ++sessionGeneration;
        }
    }

    return sessionGeneration;
}

void MySQLConnection::noteLostConnection()
{
    const juce::ScopedLock sl (lock);
    ++sessionGeneration;
}

// Each code listed here makes noteCallEnded move the session generation, but only those from 2000
// up can also start a hold-off, because lower ones come from a server that did answer.
bool MySQLConnection::isLostConnectionError (int errorNumber) noexcept
{
    switch (errorNumber)
    {
        case 1053:   // the server is shutting down
        case 1243:   // a statement of an earlier session (the server restarted, the client reconnected)
        case 1927:   // the connection was killed
        case 2002:   // no server at the socket
        case 2003:   // no server at the host
        case 2006:   // gone between statements
        case 2013:   // lost during a statement
        case 2055:   // lost, extended form
        case 2056:   // statement closed by a reconnection
            return true;
        default:
            return false;
    }
}

unsigned int MySQLConnection::getServerVersion()
{
    const juce::ScopedLock sl (lock);
    // The client packs the version into one number, major * 10000 + minor * 100 + patch, so
    // versions compare as plain integers.
    return handle != nullptr ? (unsigned int) mysql_get_server_version (handle) : 0;
}

juce::String MySQLConnection::getHostInfo()
{
    const juce::ScopedLock sl (lock);
    return handle != nullptr ? QLUTF8Text::toString (mysql_get_host_info (handle)) : juce::String();
}

unsigned int MySQLConnection::getClientVersion()
{
    // Concerns the linked client library alone, so it needs neither a handle nor the lock.
    return (unsigned int) mysql_get_client_version();
}

juce::String MySQLConnection::getClientInfo()
{
    return QLUTF8Text::toString (mysql_get_client_info());
}

juce::String MySQLConnection::getCharacterSetName() const
{
    const juce::ScopedLock sl (lock);
    // The name noted at the last successful connect; close does not clear it.
    return characterSetName;
}
