/*
 * Provides the parts of a channel between processes: a memory-mapped file, a lock that serialises
 * opening and closing it, and a named event. An endpoint opens the file, which takes a shared lock
 * kept as its sign of use, sizes it with initialise where needed, and then maps it. On close,
 * whichever endpoint can turn its shared lock into an exclusive one is the last and removes the
 * files. The event is a named semaphore that signal keeps from piling up.
 */
#include "platform/shm/SharedFileMapping.h"

#include "platform/sockets/QLLocalSockets.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
               "the channel's 32-bit words are little-endian and accessed in place");

namespace qlshm
{
std::string userTempFolder()
{
    return qlsock::userTempFolder();
}

//==============================================================================
OpeningLock::OpeningLock (const std::string& lockFilePath)
    : path (lockFilePath)
{
    // The last endpoint removes the lock file while it holds the lock; whoever was blocked on
    // the removed file must then start again on the current one, or two could hold "the" lock.
    for (;;)
    {
        // A symbolic link at this path makes the open fail. A negative fd is how the object
        // records that it holds no lock.
        fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;

        int result;
        while ((result = flock (fd, LOCK_EX)) != 0 && errno == EINTR) {}

        // Compares the locked file with the one the path names now. A missing path or a different
        // inode means the lock is on a removed file, so the loop opens the path afresh.
        struct stat held {}, current {};
        if (result == 0 && fstat (fd, &held) == 0 && stat (path.c_str(), &current) == 0
             && held.st_ino == current.st_ino && held.st_dev == current.st_dev)
            return;

        ::close (fd);
        fd = -1;

        // Only a stale file earns another round; a failing flock ends here with fd at -1.
        if (result != 0)
            return;
    }
}

// Call it only while the lock is held. The descriptor stays locked after the name is gone, and
// waiters notice the change through the inode comparison in the constructor.
void OpeningLock::removeLockFile()
{
    if (fd >= 0)
        unlink (path.c_str());
}

OpeningLock::~OpeningLock()
{
    if (fd >= 0)
    {
        flock (fd, LOCK_UN);
        ::close (fd);
    }
}

//==============================================================================
SharedFileMapping::~SharedFileMapping()
{
    if (view != nullptr)
        munmap (view, mappedSize);

    if (fd >= 0)
        ::close (fd);
}

// Endpoints keep a shared lock from openFile on, so the exclusive attempt succeeds only on a file
// none of them has open. Without O_CREAT a missing file is not created just to be probed.
void SharedFileMapping::removeIfUnused (const std::string& path)
{
    const int probe = ::open (path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (probe < 0)
        return;

    if (flock (probe, LOCK_EX | LOCK_NB) == 0)
        unlink (path.c_str());

    ::close (probe);
}

bool SharedFileMapping::openFile (const std::string& filePath)
{
    path = filePath;
    fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    struct stat info {};
    // Checked on the descriptor rather than the path, so the file examined is the file used. The
    // shared lock taken last stays until the descriptor is closed.
    if (fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != getuid()
         || flock (fd, LOCK_SH) != 0)
    {
        ::close (fd);
        fd = -1;
        return false;
    }

    return true;
}

// Gives -1 when there is no file or its size cannot be read, which keeps that apart from 0 for a
// file just created.
long long SharedFileMapping::fileSize() const
{
    struct stat info {};
    if (fd < 0 || fstat (fd, &info) != 0)
        return -1;

    return (long long) info.st_size;
}

bool SharedFileMapping::initialise (size_t size, uint32_t firstWord)
{
    // Cutting to zero first drops old contents, so after growing again every byte reads as zero
    // until firstWord is written.
    if (fd < 0 || ftruncate (fd, 0) != 0 || ftruncate (fd, (off_t) size) != 0)
        return false;

    return pwrite (fd, &firstWord, sizeof (firstWord), 0) == (ssize_t) sizeof (firstWord);
}

bool SharedFileMapping::map()
{
    // An empty file cannot be mapped, so it must have been given its size before this, here or by
    // another endpoint.
    const auto size = fileSize();
    if (size <= 0)
        return false;

    void* address = mmap (nullptr, (size_t) size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED)
        return false;

    view = static_cast<uint8_t*> (address);
    mappedSize = (size_t) size;
    return true;
}

// Returns true only when this endpoint was the last and the data file was removed. With two
// endpoints, the first to close fails the exclusive lock, leaves both files and gets false.
bool SharedFileMapping::close (const std::string& lockFilePath)
{
    if (view != nullptr)
    {
        munmap (view, mappedSize);
        view = nullptr;
        mappedSize = 0;
    }

    if (fd < 0)
        return false;

    bool removed = false;
    {
        // Declared in an inner scope so that the lock outlasts the closing of fd. An endpoint that
        // opens under the same lock cannot slip in between the test and the unlink.
        OpeningLock opening (lockFilePath);

        // Converting to an exclusive lock succeeds only when no other endpoint still holds it.
        if (opening.isLocked() && flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            removed = (unlink (path.c_str()) == 0);
            opening.removeLockFile();
        }

        ::close (fd);
        fd = -1;
    }

    return removed;
}

//==============================================================================
NamedEvent::~NamedEvent()
{
    close (false);
}

// The first opener creates the semaphore with count 0; later ones join it, and its count is left
// as it stands.
bool NamedEvent::open (const std::string& semaphoreName)
{
    name = semaphoreName;
    sem_t* s = sem_open (name.c_str(), O_CREAT, 0600, 0);
    if (s == SEM_FAILED)
        return false;

    semaphore = s;
    return true;
}

void NamedEvent::signal()
{
    if (semaphore == nullptr)
        return;

    auto* s = static_cast<sem_t*> (semaphore);
    int value = 0;

    // An auto-reset event holds at most one signal.
    if (sem_getvalue (s, &value) == 0 && value > 0)
        return;

    sem_post (s);
}

bool NamedEvent::wait (int milliseconds)
{
    if (semaphore == nullptr)
        return false;

    // Measured on the steady clock: a wall clock set back during the wait would stretch it by as
    // much, one set forward would cut it short.
    timespec deadline {};
    clock_gettime (CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += (long) milliseconds * 1000000L;
    // Carries whole seconds out of the nanoseconds, which must stay below one billion. At 10.7 s a
    // 400 ms wait gives 1100000000 ns, which becomes 11 s and 100000000 ns.
    deadline.tv_sec += deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;

    // Success takes the signal with it, so one signal wakes one waiter. False covers a timeout as
    // well as an error or an interrupted wait.
    return sem_clockwait (static_cast<sem_t*> (semaphore), CLOCK_MONOTONIC, &deadline) == 0;
}

void NamedEvent::close (bool unlinkName)
{
    if (semaphore != nullptr)
    {
        sem_close (static_cast<sem_t*> (semaphore));
        semaphore = nullptr;

        // Unlinking removes only the name: processes that have the semaphore open keep using it,
        // while a later open creates a new one. The destructor passes false and leaves the name in
        // place.
        if (unlinkName)
            sem_unlink (name.c_str());
    }
}
}
