#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/**
    The operating-system side of the shared-memory channel on Linux: the per-user folder that holds
    the channel files, the opening lock, the shared file with its mapping, and the two wake-up
    events. The channel's byte layout lives above this layer; here is only what Windows gives the
    channel through its temporary folder, named mutex, file mapping and named events.

    Deletion follows the Windows rule that a file is removed only when nobody has it open: every
    endpoint holds a shared flock on the file for its lifetime, and the file is unlinked only
    while an exclusive non-blocking flock succeeds, always under the opening lock.
*/
namespace qlshm
{
/** The per-user folder for channel files: qlsock::userTempFolder ($TMPDIR or /tmp, then
    "qlshm-<uid>", or the next numbered name when that one is someone else's), with a trailing
    "/". Empty when no such folder can be had safely. */
std::string userTempFolder();

/** The cross-process opening lock: an exclusive flock on a lock file next to the channel file. */
class OpeningLock
{
public:
    explicit OpeningLock (const std::string& lockFilePath);
    ~OpeningLock();

    bool isLocked() const noexcept  { return fd >= 0; }

    /** Unlinks the lock file while holding it; for the endpoint that removes the channel. */
    void removeLockFile();

private:
    std::string path;
    int fd = -1;
    OpeningLock (const OpeningLock&) = delete;
    OpeningLock& operator= (const OpeningLock&) = delete;
};

/** The shared file, held with a shared flock, and its read-write mapping. */
class SharedFileMapping
{
public:
    SharedFileMapping() = default;
    ~SharedFileMapping();

    /** Removes the file at path when no endpoint holds it. Call under the opening lock. */
    static void removeIfUnused (const std::string& path);

    /** Creates or opens the file (mode 0600, never through a symbolic link) and takes the shared
        flock. Call under the opening lock. */
    bool openFile (const std::string& path);

    /** Current size of the open file, or -1. */
    long long fileSize() const;

    /** Sets the file to size zero bytes, then writes the first 32-bit word. */
    bool initialise (size_t size, uint32_t firstWord);

    /** Maps the whole file read-write, shared with the other processes. */
    bool map();

    /** Unmaps, then under the opening lock unlinks the file when this is its last holder, and
        closes it. Returns true when the file was unlinked. */
    bool close (const std::string& lockFilePath);

    uint8_t* data() const noexcept  { return view; }
    size_t size() const noexcept  { return mappedSize; }
    int descriptor() const noexcept  { return fd; }

private:
    std::string path;
    int fd = -1;
    uint8_t* view = nullptr;
    size_t mappedSize = 0;

    SharedFileMapping (const SharedFileMapping&) = delete;
    SharedFileMapping& operator= (const SharedFileMapping&) = delete;
};

/** An auto-reset wake-up event over a POSIX named semaphore (mode 0600). */
class NamedEvent
{
public:
    NamedEvent() = default;
    ~NamedEvent();

    bool open (const std::string& name);
    bool isOpen() const noexcept  { return semaphore != nullptr; }

    /** Signals the event; a signal nobody has consumed yet is not counted twice. */
    void signal();

    /** Waits for a signal at most the given time; true when signalled. */
    bool wait (int milliseconds);

    /** Closes the semaphore and, when unlinkName is set, removes its name. */
    void close (bool unlinkName);

private:
    std::string name;
    void* semaphore = nullptr;

    NamedEvent (const NamedEvent&) = delete;
    NamedEvent& operator= (const NamedEvent&) = delete;
};

/** Stores and loads of the mapped position words and flags; each word has one writer, which
    stores after copying its bytes, and readers load before copying theirs. */
inline uint32_t loadWord (const uint8_t* at) noexcept
{
    return __atomic_load_n (reinterpret_cast<const uint32_t*> (at), __ATOMIC_ACQUIRE);
}

inline void storeWord (uint8_t* at, uint32_t value) noexcept
{
    __atomic_store_n (reinterpret_cast<uint32_t*> (at), value, __ATOMIC_RELEASE);
}

inline uint8_t loadByte (const uint8_t* at) noexcept
{
    return __atomic_load_n (at, __ATOMIC_ACQUIRE);
}

inline void storeByte (uint8_t* at, uint8_t value) noexcept
{
    __atomic_store_n (at, value, __ATOMIC_RELEASE);
}
}
