/*
 * Puts a thin layer over SQLite's default file layer that holds back page reads while a search is
 * running. Opening a file through it gives SQLite a wrapper whose methods forward to the system's
 * file; reads and fetches first pass through waitWhileSearching, while writes, locks and the rest
 * go straight on. Search objects raise and lower a shared counter, and the one that brings it to
 * zero wakes the waiting readers. The layer serves only connections opened with the name from
 * layerName, which also sets the systemLayer pointer that the forwarding calls rely on.
 */
#include "database/sqlite/SQLiteYieldingReads.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteLock.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
std::atomic<int> searches { 0 };
std::atomic<int> waits { 0 };
// Guards no data, since the counters are atomic; it only orders a waiter's check of the count
// against the wake-up.
std::mutex searchLock;
std::condition_variable searchEnded;

/** The system's own file layer, which every call goes on to. */
sqlite3_vfs* systemLayer = nullptr;

/** An open file of the layer: the system layer's file follows it in the same allocation. */
struct YieldingFile
{
    // Must stay the first member: SQLite knows the file only by the address of this base, and
    // realOf casts that address back to the whole struct.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf (sqlite3_file* file) noexcept
{
    return reinterpret_cast<YieldingFile*> (file)->real;
}

// Each forwarder passes on the system's file, not the wrapper, because the system's methods expect
// their own structure behind the pointer.
int yieldingClose (sqlite3_file* f)                                          { auto* r = realOf (f); return r->pMethods->xClose (r); }
int yieldingWrite (sqlite3_file* f, const void* data, int amount, sqlite3_int64 at) { auto* r = realOf (f); return r->pMethods->xWrite (r, data, amount, at); }
int yieldingTruncate (sqlite3_file* f, sqlite3_int64 size)                   { auto* r = realOf (f); return r->pMethods->xTruncate (r, size); }
int yieldingSync (sqlite3_file* f, int flags)                                { auto* r = realOf (f); return r->pMethods->xSync (r, flags); }
int yieldingFileSize (sqlite3_file* f, sqlite3_int64* size)                  { auto* r = realOf (f); return r->pMethods->xFileSize (r, size); }
int yieldingLock (sqlite3_file* f, int level)                                { auto* r = realOf (f); return r->pMethods->xLock (r, level); }
int yieldingUnlock (sqlite3_file* f, int level)                              { auto* r = realOf (f); return r->pMethods->xUnlock (r, level); }
int yieldingCheckReservedLock (sqlite3_file* f, int* out)                    { auto* r = realOf (f); return r->pMethods->xCheckReservedLock (r, out); }
int yieldingFileControl (sqlite3_file* f, int op, void* arg)                 { auto* r = realOf (f); return r->pMethods->xFileControl (r, op, arg); }
int yieldingSectorSize (sqlite3_file* f)                                     { auto* r = realOf (f); return r->pMethods->xSectorSize (r); }
int yieldingDeviceCharacteristics (sqlite3_file* f)                          { auto* r = realOf (f); return r->pMethods->xDeviceCharacteristics (r); }
int yieldingShmMap (sqlite3_file* f, int page, int size, int extend, void volatile** at) { auto* r = realOf (f); return r->pMethods->xShmMap (r, page, size, extend, at); }
int yieldingShmLock (sqlite3_file* f, int offset, int n, int flags)          { auto* r = realOf (f); return r->pMethods->xShmLock (r, offset, n, flags); }
void yieldingShmBarrier (sqlite3_file* f)                                    { auto* r = realOf (f); r->pMethods->xShmBarrier (r); }
int yieldingShmUnmap (sqlite3_file* f, int deleteFlag)                       { auto* r = realOf (f); return r->pMethods->xShmUnmap (r, deleteFlag); }
int yieldingUnfetch (sqlite3_file* f, sqlite3_int64 at, void* p)             { auto* r = realOf (f); return r->pMethods->xUnfetch (r, at, p); }

// The result of the wait is ignored: the read goes ahead whether the search ended or the wait ran
// out, so a search can delay a read but not fail it.
int yieldingRead (sqlite3_file* f, void* buffer, int amount, sqlite3_int64 at)
{
    SQLiteYieldingReads::waitWhileSearching();
    auto* r = realOf (f);
    return r->pMethods->xRead (r, buffer, amount, at);
}

// Memory-mapped pages are obtained here instead of through xRead, so they need the same wait.
int yieldingFetch (sqlite3_file* f, sqlite3_int64 at, int amount, void** p)
{
    SQLiteYieldingReads::waitWhileSearching();
    auto* r = realOf (f);
    return r->pMethods->xFetch (r, at, amount, p);
}

/** The methods of an open file, of the version of the system layer's file: SQLite calls only the
    methods its version has. */
const sqlite3_io_methods* methodsOfVersion (int version)
{
    // Methods that a version lacks are null. Offering a higher version than the system's file has
    // would let SQLite reach a forwarder with no target behind it.
    static const sqlite3_io_methods versions[3] = {
        { 1, yieldingClose, yieldingRead, yieldingWrite, yieldingTruncate, yieldingSync, yieldingFileSize, yieldingLock,
          yieldingUnlock, yieldingCheckReservedLock, yieldingFileControl, yieldingSectorSize, yieldingDeviceCharacteristics,
          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
        { 2, yieldingClose, yieldingRead, yieldingWrite, yieldingTruncate, yieldingSync, yieldingFileSize, yieldingLock,
          yieldingUnlock, yieldingCheckReservedLock, yieldingFileControl, yieldingSectorSize, yieldingDeviceCharacteristics,
          yieldingShmMap, yieldingShmLock, yieldingShmBarrier, yieldingShmUnmap, nullptr, nullptr },
        { 3, yieldingClose, yieldingRead, yieldingWrite, yieldingTruncate, yieldingSync, yieldingFileSize, yieldingLock,
          yieldingUnlock, yieldingCheckReservedLock, yieldingFileControl, yieldingSectorSize, yieldingDeviceCharacteristics,
          yieldingShmMap, yieldingShmLock, yieldingShmBarrier, yieldingShmUnmap, yieldingFetch, yieldingUnfetch },
    };
    // Versions count from 1 and the array from 0: version 2 gives index 1, and a version 4 would
    // be held to 3, index 2.
    return &versions[juce::jlimit (1, 3, version) - 1];
}

int yieldingOpen (sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* yielding = reinterpret_cast<YieldingFile*> (file);
    // Both method pointers are cleared before the open, so that a system open which fails without
    // setting methods leaves null in the wrapper too and SQLite calls no close.
    yielding->base.pMethods = nullptr;
    yielding->real = reinterpret_cast<sqlite3_file*> (yielding + 1);
    yielding->real->pMethods = nullptr;
    const int rc = systemLayer->xOpen (systemLayer, name, yielding->real, flags, outFlags);

    // SQLite closes a file whose methods are set even when the open failed: the system layer's
    // file then gets its close as it would without this layer.
    if (yielding->real->pMethods != nullptr)
        yielding->base.pMethods = methodsOfVersion (yielding->real->pMethods->iVersion);
    return rc;
}

// Everything but opening a file goes to the system layer as it is, with its own object.
int yieldingDelete (sqlite3_vfs*, const char* name, int syncDir)             { return systemLayer->xDelete (systemLayer, name, syncDir); }
int yieldingAccess (sqlite3_vfs*, const char* name, int flags, int* out)     { return systemLayer->xAccess (systemLayer, name, flags, out); }
int yieldingFullPathname (sqlite3_vfs*, const char* name, int size, char* out) { return systemLayer->xFullPathname (systemLayer, name, size, out); }
void* yieldingDlOpen (sqlite3_vfs*, const char* name)                        { return systemLayer->xDlOpen (systemLayer, name); }
void yieldingDlError (sqlite3_vfs*, int size, char* out)                     { systemLayer->xDlError (systemLayer, size, out); }
void (*yieldingDlSym (sqlite3_vfs*, void* library, const char* symbol)) (void) { return systemLayer->xDlSym (systemLayer, library, symbol); }
void yieldingDlClose (sqlite3_vfs*, void* library)                           { systemLayer->xDlClose (systemLayer, library); }
int yieldingRandomness (sqlite3_vfs*, int size, char* out)                   { return systemLayer->xRandomness (systemLayer, size, out); }
int yieldingSleep (sqlite3_vfs*, int microseconds)                           { return systemLayer->xSleep (systemLayer, microseconds); }
int yieldingCurrentTime (sqlite3_vfs*, double* out)                          { return systemLayer->xCurrentTime (systemLayer, out); }
int yieldingGetLastError (sqlite3_vfs*, int size, char* out)                 { return systemLayer->xGetLastError (systemLayer, size, out); }
int yieldingCurrentTimeInt64 (sqlite3_vfs*, sqlite3_int64* out)              { return systemLayer->xCurrentTimeInt64 (systemLayer, out); }
}

const char* SQLiteYieldingReads::layerName()
{
    // The initialiser of a static local runs once even when several threads arrive together, so
    // the layer is registered once, and a null result is kept for later calls as well.
    static const char* const name = []
    {
        // Static because SQLite keeps the pointer after registration; zeroed so that the fields
        // not set below stay null.
        static sqlite3_vfs layer {};
        // Has to be set before the layer is registered, since the forwarders use it without a
        // check.
        systemLayer = sqlite3_vfs_find (nullptr);

        if (systemLayer == nullptr)
            return (const char*) nullptr;

        // Version 3 would promise system-call methods that are not filled in here, so a version 3
        // system layer is offered as 2, while version 1 stays 1.
        layer.iVersion = juce::jmin (2, systemLayer->iVersion);
        // SQLite allocates this many bytes per open file. If the wrapper takes 16 and the system's
        // file 120, that is 136, with the system's file starting at byte 16, where yieldingOpen
        // places it.
        layer.szOsFile = (int) sizeof (YieldingFile) + systemLayer->szOsFile;
        layer.mxPathname = systemLayer->mxPathname;
        layer.zName = "ql-yielding";
        layer.xOpen = yieldingOpen;
        layer.xDelete = yieldingDelete;
        layer.xAccess = yieldingAccess;
        layer.xFullPathname = yieldingFullPathname;
        layer.xDlOpen = yieldingDlOpen;
        layer.xDlError = yieldingDlError;
        layer.xDlSym = yieldingDlSym;
        layer.xDlClose = yieldingDlClose;
        layer.xRandomness = yieldingRandomness;
        layer.xSleep = yieldingSleep;
        layer.xCurrentTime = yieldingCurrentTime;
        layer.xGetLastError = yieldingGetLastError;

        if (layer.iVersion >= 2)
            layer.xCurrentTimeInt64 = yieldingCurrentTimeInt64;

        // The 0 leaves the default layer as it was, so connections that do not ask for this name
        // are unaffected.
        return sqlite3_vfs_register (&layer, 0) == SQLITE_OK ? layer.zName : (const char*) nullptr;
    }();
    return name;
}

SQLiteYieldingReads::Search::Search() noexcept
{
    ++searches;
}

// Overlapping searches add up: with two running, the first to end leaves the count at 1 and wakes
// nobody, and the second reaches 0.
SQLiteYieldingReads::Search::~Search() noexcept
{
    if (--searches == 0)
    {
        // A reader that has just seen the old count holds this mutex until it is waiting, so the
        // wake-up cannot fall between its check and its wait.
        const std::lock_guard<std::mutex> l (searchLock);
        searchEnded.notify_all();
    }
}

bool SQLiteYieldingReads::isSearchUnderWay() noexcept
{
    return searches.load() > 0;
}

// True means that the caller paused, not that the search is over; false means that it went
// straight on.
bool SQLiteYieldingReads::waitWhileSearching()
{
    // A reader that holds the SQLite lock would hold up the search it waits for.
    if (searches.load() == 0 || getSQLiteLock().isHeldByCurrentThread())
        return false;

    // Counts once per pause, not once per 5 ms round of the loop.
    ++waits;
    const auto began = juce::Time::getMillisecondCounter();
    std::unique_lock<std::mutex> l (searchLock);

    // The unsigned subtraction survives the counter's wrap: from 4294967290 to 10 gives 16 ms.
    // Only the end of the last search signals the condition, so the 5 ms limit on each round is
    // what gets the time limit, a thread asked to exit and a recent busy wait noticed. The last
    // matters because a paused reader may still hold a file lock that a writer needs.
    while (searches.load() > 0 && juce::Time::getMillisecondCounter() - began < (juce::uint32) maxWaitMs
           && ! juce::Thread::currentThreadShouldExit() && ! QLSQLite::wasBusyWaitedForWithin (writerWaitMs))
        searchEnded.wait_for (l, std::chrono::milliseconds (5));

    return true;
}

int SQLiteYieldingReads::waitsBegun() noexcept
{
    return waits.load();
}
