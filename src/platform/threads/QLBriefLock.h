#pragma once

#include <pthread.h>

/** A mutex for a hold of a few steps that several busy threads take many times a second: a
    thread that finds it taken spins a moment before it sleeps (the C library's adaptive kind).
    Putting a waiter to sleep and waking it again costs far more than such a hold, and most on a
    virtual machine, whose idle processor must itself be woken first. For std::lock_guard and
    std::unique_lock. */
class QLBriefLock
{
public:
    QLBriefLock() noexcept = default;
    ~QLBriefLock() { pthread_mutex_destroy (&mutex); }
    QLBriefLock (const QLBriefLock&) = delete;
    QLBriefLock& operator= (const QLBriefLock&) = delete;

    void lock() noexcept        { pthread_mutex_lock (&mutex); }
    bool try_lock() noexcept    { return pthread_mutex_trylock (&mutex) == 0; }
    void unlock() noexcept      { pthread_mutex_unlock (&mutex); }

private:
    pthread_mutex_t mutex = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
};
