#pragma once

#include "QLJuce.h"

/** The one recursive lock that serialises every SQLite call of the process, whichever file it
    touches. Nested wrapper calls on one thread take it again without blocking. Only two readers
    call SQLite without it, raw, each on connections of its own that nothing else touches: the
    whole-file check after opening and the library order read in parts by threads of its own.

    Busy waits must let the work that holds a file busy finish, and that work may run on another
    thread of this process and need this lock. Since a wait usually sits several wrapper calls
    deep (execute steps, fetching steps), giving up one level would keep the lock held and the
    two threads would wait for each other for ever; releaseAll gives up every level this thread
    holds and takes them all back afterwards. When a caller also holds a connection's own lock,
    that lock is always taken first. Since any SQLite call may so give this lock up and take it
    again, a lock held across SQLite calls must never be waited for by a thread holding this
    one: hold such a lock only around work that makes no SQLite call. */
class SQLiteLock
{
public:
    void enter() const noexcept;
    bool tryEnter() const noexcept;
    void exit() const noexcept;
    /** True when the calling thread holds the lock (at any depth). */
    bool isHeldByCurrentThread() const noexcept;

    /** Releases every level the calling thread holds for its lifetime. */
    class ScopedReleaseAll
    {
    public:
        explicit ScopedReleaseAll (const SQLiteLock& lockToRelease) noexcept;
        ~ScopedReleaseAll() noexcept;

    private:
        const SQLiteLock& lock;
        int levels;
        JUCE_DECLARE_NON_COPYABLE (ScopedReleaseAll)
    };

    using ScopedLockType = juce::GenericScopedLock<SQLiteLock>;

private:
    juce::CriticalSection section;
};

const SQLiteLock& getSQLiteLock() noexcept;
