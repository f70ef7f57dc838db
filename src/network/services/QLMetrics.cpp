/*
 * Appends searches and transfers as rows to a SQLite store, through one process-wide object made
 * on first use. getInstance publishes that object in an atomic pointer, so calls that find it take
 * no lock, while making and deleting it are serialised by a creation lock. The store's own lock
 * serialises the writes of both log methods. A store that could not be opened keeps a null
 * database, and both methods then return without writing.
 */
#include "network/services/QLMetrics.h"

#include "app/services/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"

#include <boost/make_shared.hpp>

namespace
{
std::atomic<QLMetrics*> qlMetricsInstance { nullptr };
juce::CriticalSection qlMetricsCreationLock;
bool qlMetricsCreating = false;
std::atomic<int> qlMetricsConstructions { 0 };

// A function-local static is constructed at the first call, so the file is ready even for a caller
// that runs during static initialisation.
juce::File& qlMetricsStoreOverride()
{
    static juce::File file;
    return file;
}
}

QLMetrics* QLMetrics::getInstance()
{
    // The fast path reads the atomic pointer: a thread that sees it set also sees the finished
    // object, because the pointer is stored (release) only after construction.
    if (auto* existing = qlMetricsInstance.load (std::memory_order_acquire))
        return existing;

    const juce::ScopedLock sl (qlMetricsCreationLock);

    // Second look, now under the lock: of two threads that both saw null above, the one that had
    // to wait finds the other's object here.
    if (auto* existing = qlMetricsInstance.load (std::memory_order_acquire))
        return existing;

    // The critical section is re-entrant, so it does not stop the creating thread from coming back
    // in through the constructor. The flag does, and the nested call gets null instead of
    // recursing without end.
    if (qlMetricsCreating)
    {
        jassertfalse; // the store's constructor asked for the store
        return nullptr;
    }

    qlMetricsCreating = true;
    auto* created = new QLMetrics (qlMetricsStoreOverride() != juce::File() ? qlMetricsStoreOverride()
                                                                              : getDefaultStoreFile());
    qlMetricsInstance.store (created, std::memory_order_release);
    qlMetricsCreating = false;
    return created;
}

void QLMetrics::deleteInstance()
{
    const juce::ScopedLock sl (qlMetricsCreationLock);
    // The pointer is nulled before the delete, so the destructor's compare finds nothing left to
    // clear. No caller may still be using a pointer it got from getInstance.
    delete qlMetricsInstance.exchange (nullptr);
}

juce::File QLMetrics::getDefaultStoreFile()
{
    return QLApplication::getApplicationDataFolder().getChildFile ("metrics.sqlite");
}

void QLMetrics::setStoreFileOverride (const juce::File& file)
{
    // Read only while getInstance constructs, so it has no effect on a store that already exists.
    // An empty File brings the default path back.
    qlMetricsStoreOverride() = file;
}

int QLMetrics::getConstructionCount()
{
    return qlMetricsConstructions.load();
}

QLMetrics::QLMetrics (const juce::File& storeFile)
{
    ++qlMetricsConstructions;

    // SQLite creates a missing database file but not a missing folder.
    storeFile.getParentDirectory().createDirectory();
    auto opened = boost::make_shared<QLSQLite>();
    const auto error = opened->open (storeFile.getFullPathName(), false);

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("QLMetrics: unable to open " + storeFile.getFullPathName() + ": " + error);
        return;
    }

    opened->execute ("CREATE TABLE IF NOT EXISTS log_searches (timestamp INTEGER, search TEXT, total INTEGER, locked INTEGER)");
    opened->execute ("CREATE TABLE IF NOT EXISTS log_transfers (timestamp INTEGER, source TEXT, destination TEXT)");
    database = opened;
}

QLMetrics::~QLMetrics()
{
    // A store deleted without deleteInstance (a test's own) must not leave the pointer dangling.
    auto* self = this;
    // Clears the pointer only if it is this object; another installed store stays in place.
    qlMetricsInstance.compare_exchange_strong (self, nullptr);
}

void QLMetrics::logSearch (const juce::String& text, int total, bool locked)
{
    if (text.isEmpty())
        return;

    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return;

    try
    {
        auto statement = database->prepare ("INSERT INTO log_searches (timestamp, search, total, locked) VALUES (?, ?, ?, ?)");
        if (statement == nullptr)
            return;

        // Seconds with the milliseconds as fraction: 1700000000250 ms becomes 1700000000.25, which
        // SQLite keeps as a real although the column is declared INTEGER.
        statement->bindDouble (1, (double) juce::Time::currentTimeMillis() / 1000.0);
        statement->bindString (2, text);
        statement->bindInt (3, total);
        statement->bindInt (4, locked ? 1 : 0);
        statement->run();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("QLMetrics: search log write failed");
    }
}

void QLMetrics::logTransfer (const juce::String& sourcePath, const juce::String& transferFolder)
{
    const juce::ScopedLock sl (lock);

    if (database == nullptr)
        return;

    try
    {
        auto statement = database->prepare ("INSERT INTO log_transfers (timestamp, source, destination) VALUES (?, ?, ?)");
        if (statement == nullptr)
            return;

        statement->bindDouble (1, (double) juce::Time::currentTimeMillis() / 1000.0);
        statement->bindString (2, sourcePath);
        statement->bindString (3, transferFolder);
        statement->run();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("QLMetrics: transfer log write failed");
    }
}
