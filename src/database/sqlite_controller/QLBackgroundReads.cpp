#include "database/sqlite_controller/QLBackgroundReads.h"
#include "database/sqlite_controller/maintenance/QLLibraryFileCheck.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteLock.h"

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <unistd.h>
#endif

QLBackgroundReads::QLBackgroundReads (const juce::File& libraryFile, Pace readingPace)
    : juce::Thread (readingPace == Pace::leftover ? "Library check" : "Library reads"), file (libraryFile), pace (readingPace)
{
}

QLBackgroundReads::~QLBackgroundReads()
{
    {
        const juce::ScopedLock sl (queueLock);
        queue.clear();
    }

    signalThreadShouldExit();
    queued.signal();
    released.signal();
    stopThread (-1);

    // The connection is closed on this thread once the reading thread has gone.
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    connection.reset();
}

void QLBackgroundReads::add (Step step, std::function<void()> finished)
{
    {
        const juce::ScopedLock sl (queueLock);
        queue.push_back ({ std::move (step), std::move (finished) });
    }

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);

    queued.signal();
}

QLBackgroundReads::Hold::Hold (QLBackgroundReads* r) : reads (r)
{
    if (reads != nullptr)
        ++reads->holds;
}

QLBackgroundReads::Hold::~Hold()
{
    if (reads != nullptr && --reads->holds == 0)
        reads->released.signal();
}

bool QLBackgroundReads::outsideTheLock (const std::function<void()>& work)
{
    auto& lock = getSQLiteLock();
    int levels = 0;
    for (; lock.isHeldByCurrentThread(); ++levels)
        lock.exit();

    work();
    if (levels == 0)
        return true;

    // Taken back as lockUnlessEnding takes it: never blocking, so that an owner holding the lock
    // while it ends the reads is not waited for in turn.
    while (! lock.tryEnter())
    {
        if (juce::Thread::currentThreadShouldExit())
            return false;
        juce::Thread::sleep (1);
    }
    for (int i = 1; i < levels; ++i)
        lock.enter();
    return true;
}

bool QLBackgroundReads::lockUnlessEnding()
{
    // The owner may end the reads while it holds the SQLite lock itself (a library reopened
    // inside a held lock) and then waits for this thread: a thread blocked on the lock would
    // never see that it is to end.
    while (! threadShouldExit())
    {
        if (getSQLiteLock().tryEnter())
            return true;
        juce::Thread::sleep (1);
    }
    return false;
}

bool QLBackgroundReads::openConnection()
{
    if (connection != nullptr)
        return connection->isOpen();

    if (! lockUnlessEnding())
        return false;
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    getSQLiteLock().exit();   // held once, by sl
    connection = std::make_unique<QLSQLite>();

    // A read nobody waits for gives way to the program's searches at every page it reads.
    if (! file.existsAsFile()
        || (pace == Pace::leftover ? connection->openYielding (file.getFullPathName()) : connection->open (file.getFullPathName(), false)).isNotEmpty())
        return false;

    // Damage it meets is the user's to know, as on the library's own connection.
    QLLibraryFileCheck::reportDamageOf (*connection, file);

    // The steps' scratch tables stay in memory. The file is not mapped a second time: the
    // library's own connection maps it, and this one reads its pages through its small cache
    // (the system's cache holds them once for both), so the check of a large library does not
    // double what the program holds in memory.
    connection->execute ("PRAGMA temp_store=2");
    connection->execute ("PRAGMA mmap_size=0");
    return true;
}

void QLBackgroundReads::run()
{
    // The framework's lowest priority changes nothing on Linux (its threads all stay at the
    // process's nice value), so the thread's own nice value is set here: a thread's, not the
    // process's, as Linux keeps one for each thread. Still scheduled now and then on a busy
    // machine, the thread sees a writer waiting for the file and ends when told to.
   #if JUCE_LINUX
    if (pace == Pace::leftover)
        ::setpriority (PRIO_PROCESS, (id_t) ::gettid(), 19);
   #endif

    while (! threadShouldExit())
    {
        Read read;
        {
            const juce::ScopedLock sl (queueLock);

            if (! queue.empty())
            {
                read = std::move (queue.front());
                queue.pop_front();
            }
        }

        if (read.step == nullptr)
        {
            queued.wait (-1);
            continue;
        }

        const bool opened = openConnection();

        for (bool more = opened; more && ! threadShouldExit();)
        {
            // The time-out only guards against a signal missed between the test and the wait.
            while (holds.load() > 0 && ! threadShouldExit())
                released.wait (20);

            if (! lockUnlessEnding())
                break;

            try
            {
                more = read.step (*connection);
            }
            catch (...)
            {
                more = false;
            }
            // A step that ended outside the lock (outsideTheLock) holds it no more.
            if (getSQLiteLock().isHeldByCurrentThread())
                getSQLiteLock().exit();

            // The lock is no fair one: a thread waiting for it gets it only if this one lets the
            // scheduler run it before taking the lock for the next step.
            juce::Thread::yield();
        }

        if (! threadShouldExit() && read.finished != nullptr)
            read.finished();
    }
}
