/*
 * Writes usage events to an SQLite file in a given folder, one row per event. A non-null database
 * is the sign of an open queue: the constructor sets it last, close() drops it, and logEvent and
 * isOpen test it under the same lock.
 */
#include "network/services/QLUsageMetrics.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"

#include <boost/make_shared.hpp>

QLUsageMetrics::QLUsageMetrics (const juce::File& folder)
    : file (folder.getChildFile ("analytics.sqlite"))
{
    // The folder must exist already; it is not created here.
    if (! folder.isDirectory())
        return;

    auto opened = boost::make_shared<QLSQLite>();

    if (opened->open (file.getFullPathName(), false).isNotEmpty())
        return;

    opened->execute ("CREATE TABLE IF NOT EXISTS analytics (timestamp INTEGER, value TEXT, type INTEGER)");
    database = opened;
}

QLUsageMetrics::~QLUsageMetrics()
{
    close();
}

bool QLUsageMetrics::isOpen() const
{
    const juce::ScopedLock sl (lock);
    return database != nullptr;
}

void QLUsageMetrics::logEvent (const juce::var& value, int eventType)
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return;

    auto statement = database->prepare ("INSERT INTO analytics (timestamp, value, type) VALUES (?, ?, ?)");

    if (statement == nullptr)
        return;

    // Integer division keeps whole seconds: 1700000000999 ms is stored as 1700000000.
    statement->bind (1, (juce::int64) (juce::Time::currentTimeMillis() / 1000));
    statement->bindString (2, value.toString());
    statement->bindInt (3, eventType);
    statement->run();
}

void QLUsageMetrics::close()
{
    const juce::ScopedLock sl (lock);
    database = nullptr;
}
