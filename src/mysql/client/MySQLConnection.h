#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <vector>

struct st_mysql;
class MySQLResult;
class MySQLStatement;

/**
    The one connection to a MySQL server that the program shares (the server database
    controllers, the keep-alive timer, the directory daemon). Counted: getInstance makes it on
    first use and hands out references. It holds one MariaDB client handle; every use of the
    handle goes through `lock` (the mysql lock, re-entrant), because the client library
    serialises nothing itself. Results and statements made here take the same lock.
*/
class MySQLConnection : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MySQLConnection>;
    using SharedResult = boost::shared_ptr<MySQLResult>;
    using SharedStatement = boost::shared_ptr<MySQLStatement>;

    static Ptr getInstance();
    /** Forgets the process's connection (tests); holders keep theirs. */
    static void resetInstance();
    /** Makes this the process's connection (tests put a double in place). */
    static void setInstance (Ptr connection);

    virtual ~MySQLConnection();

    virtual bool isConnected() const;
    /** True when the server answered (mysql_ping under the lock); the reconnect option makes a
        ping re-establish a lost link. False, after an assertion, without a handle. */
    virtual bool ping();
    /** Closes the handle and forgets it. */
    virtual void close();

    /** (Re)initialises the client handle and connects to the host's port 3306 with compression,
        character set "utf8mb4", automatic reconnection and no default database (the socket name,
        when set, names the local socket), within the time-outs below; every session, the
        first and each one the client reconnects, starts with sessionSetup. Answers the
        client's error text, empty on success, "Unable to init connection" when no handle can
        be made. After a failure no handle is kept. The password goes to the client library
        alone, never to the log. */
    virtual juce::String connect (const juce::String& host, const juce::String& user,
                                  const juce::String& password, const juce::String& socketName);

    /** How long a call waits on the server, in seconds: to connect (the server's greeting
        included), for each answer read and for each statement sent. A wait that runs out is a
        lost link. The read bound covers the longest statement the program sends (a browse
        store grouping a whole library on the server), so it is longer than a lookup needs.
        Applied at the next connect. */
    struct Timeouts
    {
        int connectSeconds = 5, readSeconds = 30, writeSeconds = 30;
        /** The read bound inside a MaintenanceScope: a table check, a repair or a merge of a
            large library takes minutes of the server's work before its one answer. */
        int maintenanceSeconds = 3600;
    };

    void setTimeouts (Timeouts bounds);
    Timeouts getTimeouts() const;

    /** Holds the connection's lock; for its lifetime every answer is awaited for the
        maintenance bound instead of the read bound (a link that the client reconnects meanwhile
        included), so that a long check, repair or merge is not ended as a lost link half-way.
        Nested scopes keep the bound until the outer one ends. */
    class MaintenanceScope
    {
    public:
        explicit MaintenanceScope (MySQLConnection& connection);
        ~MaintenanceScope();

    private:
        MySQLConnection& owner;
        const juce::ScopedLock hold;

        JUCE_DECLARE_NON_COPYABLE (MaintenanceScope)
    };

    /** The read bound in force now, in seconds: the maintenance bound inside a scope. */
    int getCurrentReadSeconds();

    /** After a call ran into a time-out (the server took the connection and stopped
        answering), calls fail at once, without a word to the server, for this long (10 s);
        the first call after it asks the server again. */
    void setUnansweredHoldOff (int milliseconds);
    /** False while a server that stopped answering is left alone (see setUnansweredHoldOff);
        the statements made here ask before they reach the server. */
    bool mayReachServer();
    /** Records how a call that reached the server ended (its client error number, 0 on
        success, and when it started, in milliseconds of getMillisecondCounterHiRes); an error
        that says the link was lost is noted as noteLostConnection does. */
    void noteCallEnded (double startedAt, int errorNumber);
    /** True while the server is known to have stopped answering. */
    bool isServerUnanswering() const;
    /** True for the first report of a lost link since the server last answered: a server
        that went away is shown to the user once, not once per statement. */
    bool takeOutageReport();

    /** The statements every session starts with, because the program's statements rely on
        them: group_concat lists that are never cut (the browse store and the launch pads list
        whole groups) and the session's writer lock (sessionLockPrefix followed by the
        connection id), by which another client tells a live writer from one that is gone. */
    static juce::StringArray sessionSetup();
    static constexpr const char* sessionLockPrefix = "qlhq_session_";

    /** Runs a statement, dropping any result set; the client's code (0 on success). A failure
        logs the text and the error. Without a handle nothing is sent and 0 comes back
        (getErrorNumber then says 1000). */
    int execute (const juce::String& sql);
    /** The whole result set of a query, null when the statement yields no columns or fails
        ("Problem in queryString error code is : <code>" logged). */
    SharedResult query (const juce::String& sql);
    /** A prepared statement, null on failure (logged). */
    SharedStatement prepare (const juce::String& sql);

    /** Streams the first column of every row into the vector (cleared first); the row count,
        0 when the query fails. */
    int selectIntColumn (const juce::String& sql, std::vector<int>& values);
    /** Streams the first column of every row into the set (cleared first) as bit numbers;
        negative numbers are skipped. The row count. */
    int selectIdBits (const juce::String& sql, juce::BigInteger& bits);

    /** The text escaped for use inside an SQL string literal (all of its UTF-8 bytes). */
    juce::String escapeString (const juce::String& text);

    /** The rows the last statement changed (mysql_affected_rows); 0 without a handle. */
    juce::uint64 getAffectedRows();

    /** The client's last error number; 1000 without a handle; 2013 (lost) after a call
        refused while the server is left alone. */
    int getErrorNumber();
    /** The client's last error text; "No Connection initialized. mConnection is still NULL"
        without a handle. */
    juce::String getErrorText();

    /** Makes the database current; false for an empty name, without a connection or when the
        server refuses. */
    bool selectDatabase (const juce::String& name);

    juce::uint32 getInsertId();
    /** A number that changes whenever the connection may have entered a new server session: a
        connect, a new server thread id, or a lost link seen by any call (the client's reconnect
        option reconnects inside the next call, and a restarted server can hand out the old
        thread id again). The statements prepared in an earlier session are gone on the server. */
    juce::uint64 getSessionId();
    /** Records that a call found the link lost (statements report theirs here). */
    void noteLostConnection();
    /** Whether a client or server error code says the link to the server was lost (gone,
        lost, refused, killed, shutting down) or a statement outlived its session. */
    static bool isLostConnectionError (int errorNumber) noexcept;
    unsigned int getServerVersion();
    juce::String getHostInfo();
    static unsigned int getClientVersion();
    static juce::String getClientInfo();
    /** The character set the client reported at the last connect. */
    juce::String getCharacterSetName() const;

    /** Called with the text of every statement sent through execute, query, prepare and the
        two id streams (tests count what reaches the server); null for none. */
    void setStatementObserver (std::function<void (const juce::String&)> observer);

    /** The client handle, null while not connected; use it only while holding `lock`. */
    st_mysql* getHandle() const noexcept  { return handle; }

    /** Held while the client handle is used. */
    juce::CriticalSection lock;

protected:
    MySQLConnection() = default;

private:
    void noteStatement (const juce::String& sql);
    /** mayReachServer for a call of this connection: false marks the call as refused. */
    bool beginCall();
    /** Sends a plain statement (unless the call is refused: lastCallRefused), noting when it
        started and how it ended; the client's code, CR_SERVER_LOST when refused. */
    int sendQuery (const juce::String& sql, double& started);
    int streamFirstColumn (const juce::String& sql, const std::function<void (const char*)>& onValue);

    st_mysql* handle = nullptr;
    bool connected = false;
    juce::String characterSetName;
    bool opened = false;
    juce::uint64 sessionGeneration = 1;
    unsigned long lastThreadId = 0;
    std::function<void (const juce::String&)> statementObserver;

    /** Sets the read bound of the handle's open link and of the links it reconnects. */
    void applyReadBound (int seconds);

    Timeouts timeouts;
    int maintenanceDepth = 0;
    int holdOffMs = 10000;
    double unansweredUntil = 0.0;
    bool unanswering = false, lastCallRefused = false, outageReported = false;

    JUCE_DECLARE_NON_COPYABLE (MySQLConnection)
};
