#include "database/sqlite/SQLiteLock.h"

namespace
{
// Constructed during static initialisation so that no thread can race to create it.
SQLiteLock sqliteLock;

// The lock is process-wide, so one count per thread is that thread's recursion depth.
thread_local int levelsHeld = 0;
}

const SQLiteLock& getSQLiteLock() noexcept
{
    return sqliteLock;
}

void SQLiteLock::enter() const noexcept
{
    section.enter();
    ++levelsHeld;
}

bool SQLiteLock::tryEnter() const noexcept
{
    if (! section.tryEnter())
        return false;

    ++levelsHeld;
    return true;
}

void SQLiteLock::exit() const noexcept
{
    jassert (levelsHeld > 0);
    --levelsHeld;
    section.exit();
}

bool SQLiteLock::isHeldByCurrentThread() const noexcept
{
    return levelsHeld > 0;
}

SQLiteLock::ScopedReleaseAll::ScopedReleaseAll (const SQLiteLock& lockToRelease) noexcept
    : lock (lockToRelease), levels (levelsHeld)
{
    for (int i = 0; i < levels; ++i)
        lock.exit();
}

SQLiteLock::ScopedReleaseAll::~ScopedReleaseAll() noexcept
{
    for (int i = 0; i < levels; ++i)
        lock.enter();
}
