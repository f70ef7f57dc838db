/*
 * Writes into an open SQLite blob at a moving position and enters itself in its connection's set
 * of blobs while it exists; construction, writing and destruction each take the SQLite lock.
 */
#include "database/sqlite/SQLiteWriteBlob.h"

#include "database/sqlite/SQLiteLock.h"

#include <sqlite3.h>

SQLiteWriteBlob::SQLiteWriteBlob (boost::shared_ptr<SQLiteConnection> connectionToUse, sqlite3_blob* blobToUse)
    : connection (std::move (connectionToUse)), blob (blobToUse)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (blob != nullptr)
        totalLength = (juce::int32) sqlite3_blob_bytes (blob);

    if (connection != nullptr)
        connection->blobs.insert (this);
}

SQLiteWriteBlob::~SQLiteWriteBlob()
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    releaseOnClose();

    if (connection != nullptr)
        connection->blobs.erase (this);
}

// Takes no lock itself; the destructor calls it with the lock held. SQLite frees the handle even
// when closing reports an error, so the pointer is cleared either way and a second call does
// nothing.
void SQLiteWriteBlob::releaseOnClose()
{
    if (blob != nullptr)
    {
        if (sqlite3_blob_close (blob) != SQLITE_OK)
            jassertfalse;

        blob = nullptr;
    }
}

bool SQLiteWriteBlob::write (const void* data, size_t numBytes)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());

    if (blob == nullptr || position < 0)
    {
        jassertfalse;
        return false;
    }

    // Clips to the room left: with length 100 and position 90, 25 bytes become 10; at or past the
    // end the count is 0 and the call still succeeds.
    const auto count = (int) juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, (juce::int64) totalLength - position),
                                           (juce::int64) numBytes);

    if (count > 0 && sqlite3_blob_write (blob, data, count, (int) position) != SQLITE_OK)
    {
        jassertfalse;
        return false;
    }

    position += count;
    return true;
}
