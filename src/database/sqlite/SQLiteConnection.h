#pragma once

#include <set>

struct sqlite3;
class SQLiteStatement;
class SQLiteWriteBlob;

/** The connection handle of one QLSQLite, shared by the QLSQLite and every statement and blob
    stream made on it, with the register of those still open.

    Closing the connection finalises the statements and blobs that are still registered and
    clears their handles, so an object that outlives its QLSQLite neither finalises a handle a
    second time nor touches a closed connection: its operations fail cleanly. The handle and
    the register are read and changed only under the SQLite lock. */
struct SQLiteConnection
{
    sqlite3* handle = nullptr;
    std::set<SQLiteStatement*> statements;
    std::set<SQLiteWriteBlob*> blobs;
};
