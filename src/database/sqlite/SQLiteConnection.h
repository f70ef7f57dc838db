#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
class SQLiteStatement;
class SQLiteWriteBlob;

/** The connection handle of one QLSQLite, shared by the QLSQLite and every statement and blob
    stream made on it, with the register of those still open.

    Closing the connection finalises the statements and blobs that are still registered and
    clears their handles, so an object that outlives its QLSQLite neither finalises a handle a
    second time nor touches a closed connection: its operations fail cleanly. The handle and
    the register are read and changed only under the SQLite lock.

    It also holds whether the connection's triggers are switched off for a trigger-free write
    (QLSQLite::suspendTriggers): while they are, only the statements let through for that one
    suspension run without them; any other statement, any executed text and any use of the raw
    handle switches them back on first. Switching either way makes SQLite prepare every statement
    of the connection again at its next step. */
struct SQLiteConnection
{
    sqlite3* handle = nullptr;
    std::set<SQLiteStatement*> statements;
    std::set<SQLiteWriteBlob*> blobs;

    bool triggersSuspended = false;
    /** Counts suspensions, so that what was let through for one is not let through for the next. */
    unsigned int suspension = 0;
    /** The CREATE statements of the TEMP triggers lifted for the suspension, to be made again. */
    std::vector<std::string> liftedTriggers;

    /** Switches the triggers off. SQLite's switch leaves TEMP triggers firing, so those on the
        named table are dropped too and made again when the triggers come back on. False, with
        nothing changed, when a statement of the connection is part-way through running (SQLite
        would stop it at its next table open) or SQLite refuses. True at once when they are off
        already. */
    bool suspendTriggers (const std::string& table);
    /** Switches the triggers back on and makes the lifted TEMP triggers again. */
    void restoreTriggers();

    /** How long, in all, one statement step waits for a lock another connection (or a statement
        of this one) holds before it fails: the busy handler's wait and the step's own repeats
        together. */
    static constexpr int defaultBusyTimeoutMs = 20000;
    int busyTimeoutMs = defaultBusyTimeoutMs;

    /** How often SQLite has said the file is damaged (SQLITE_CORRUPT, SQLITE_NOTADB), and who is
        told each time (with SQLite's message; called under the SQLite lock, so it must not block). */
    unsigned int damageCount = 0;
    std::function<void (const std::string& message)> damageHandler;

    /** How often a write to the file failed (SQLITE_IOERR, SQLITE_FULL, SQLITE_CANTOPEN,
        SQLITE_READONLY), with SQLite's message for the last; counted by noteDamage. */
    unsigned int writeFailureCount = 0;
    std::string lastWriteFailure;

    /** How often a statement gave up on a file another connection or program held locked
        (SQLITE_BUSY, SQLITE_LOCKED past the busy bound): a file in use, which is no damage. */
    unsigned int busyFailureCount = 0;

    /** Counts and reports damage when the result code (primary or extended) says so; true then.
        Counts a failed write too (writeFailureCount), and a file held locked (busyFailureCount),
        neither of which is damage. */
    bool noteDamage (int resultCode);
    /** Damage the caller found itself (what SQLite read contradicts the file's own index). */
    void noteDamage (const std::string& message);
};
