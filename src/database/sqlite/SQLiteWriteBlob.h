#pragma once

#include "database/sqlite/SQLiteConnection.h"

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

struct sqlite3_blob;

/** A stream that writes into one blob cell in place, so that a large picture or waveform is
    stored in page-sized chunks after its row was inserted with a zero-filled blob of the final
    length. Writes are clipped to the blob's length. Made by QLSQLite::openWriteBlob; the caller
    deletes it, which closes the blob. */
class SQLiteWriteBlob : public juce::OutputStream
{
public:
    SQLiteWriteBlob (boost::shared_ptr<SQLiteConnection> connection, sqlite3_blob* blob);
    ~SQLiteWriteBlob() override;

    bool write (const void* data, size_t numBytes) override;
    juce::int64 getPosition() override                    { return position; }
    bool setPosition (juce::int64 newPosition) override   { position = newPosition; return true; }
    void flush() override {}

    juce::int32 getTotalLength() const noexcept           { return totalLength; }

private:
    friend class QLSQLite;
    void releaseOnClose();

    boost::shared_ptr<SQLiteConnection> connection;
    sqlite3_blob* blob = nullptr;
    juce::int64 position = 0;
    juce::int32 totalLength = 0;

    JUCE_DECLARE_NON_COPYABLE (SQLiteWriteBlob)
};
