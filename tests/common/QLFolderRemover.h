#pragma once

// The removal of a process's own folders once it has gone, however it ends: used before main by
// the test programs' throwaway home (QLTestHome.cpp) and the benchmarks' home
// (bench/common/BenchHome.cpp), so it needs neither the framework nor GoogleTest.

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace qlremover
{
/** The channels' wake-up events (POSIX semaphores) and any other name in /dev/shm that holds the
    tag: an end killed before it closed its channel leaves its names there. */
inline void removeSharedMemoryTagged (const std::string& tag)
{
    if (tag.empty())
        return;
    std::error_code failed;
    std::vector<std::filesystem::path> tagged;
    for (std::filesystem::directory_iterator entry ("/dev/shm", failed), end; ! failed && entry != end; entry.increment (failed))
        if (entry->path().filename().string().find (tag) != std::string::npos)
            tagged.push_back (entry->path());
    for (const auto& path : tagged)
        std::filesystem::remove (path, failed);
}

/** fork() for a remover. The remover runs the process's own program, so a kill by that program's
    name (pkill -f, killall) reaches it too: it lets such a signal pass and tidies up once the
    process has gone, which is when it ends anyway. The signals stay blocked across the fork, so
    one sent to the new process before it ignores them is dropped rather than ending it. A write
    to a pipe whose reader has gone fails rather than ending it: the process it tells the folder's
    name may be killed before it reads it, and the folder must go then too. */
inline pid_t forkRemover()
{
    sigset_t kills, previous;
    ::sigemptyset (&kills);
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE })
        ::sigaddset (&kills, signalNumber);
    ::sigprocmask (SIG_BLOCK, &kills, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE })
            ::signal (signalNumber, SIG_IGN);
    ::sigprocmask (SIG_SETMASK, &previous, nullptr);
    return pid;
}

/** In the remover process: closes every descriptor but the reading end of the pipe, waits for
    the pipe's end, and removes the folders unless a 'k' came through it. */
[[noreturn]] inline void removeWhenThePipeEnds (int reading, const std::vector<std::string>& folders, const std::string& sharedMemoryTag)
{
    // A session of its own: a Ctrl-C or a kill of the run's process group leaves it to tidy up
    // after the process. It holds none of the process's descriptors: CTest reads a test's output
    // until every holder of the pipe has closed it.
    ::setsid();
    const int nothing = ::open ("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2 (nothing, fd);
    if (reading > 3)
        ::close_range (3, (unsigned) reading - 1, 0);
    ::close_range ((unsigned) reading + 1, ~0u, 0);

    bool keep = false;
    for (;;)
    {
        char byte = 0;
        const auto n = ::read (reading, &byte, 1);
        if (n == 1)
            keep = keep || byte == 'k';
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }

    if (! keep)
    {
        std::error_code ignored;
        for (auto& folder : folders)
            std::filesystem::remove_all (folder, ignored);
        removeSharedMemoryTagged (sharedMemoryTag);
    }
    ::_exit (0);
}

/** Starts a small process that removes the folders once this process has gone, however it ends:
    returning from main, exit or _exit, a crash, or a kill (CTest's at a time-out). It waits for
    the end of a pipe whose only writer is this process (the descriptor does not survive an exec;
    a forked copy holds it too, so the folders stay until that copy has gone as well), and keeps
    the folders when a 'k' came through it first. The write end of the pipe, or -1 when no
    remover could be started. To be called before any thread starts, so that the forked copy may
    use the allocator. */
inline int startFolderRemover (const std::vector<std::string>& folders, const std::string& sharedMemoryTag)
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return -1;

    const pid_t pid = forkRemover();
    if (pid == 0)
        removeWhenThePipeEnds (ends[0], folders, sharedMemoryTag);

    ::close (ends[0]);
    if (pid < 0)
    {
        ::close (ends[1]);
        return -1;
    }
    return ends[1];
}

/** A fresh folder made from the mkdtemp pattern by a remover process (as startFolderRemover's)
    that removes it once this process has gone: the remover makes it, so there is no moment at
    which the folder is there and nothing would remove it, however early this process is killed.
    Its path, or empty when it could not be made. To be called before any thread starts. With
    `removeNamesOfTheFolder`, the names in /dev/shm that hold the folder's own name (the channels'
    events when it is QL_SHM_EVENT_TAG) go too. */
inline std::string makeFolderRemovedAtExit (const std::string& pattern, bool removeNamesOfTheFolder = false)
{
    int alive[2], named[2];
    if (::pipe2 (alive, O_CLOEXEC) != 0)
        return {};
    if (::pipe2 (named, O_CLOEXEC) != 0)
    {
        ::close (alive[0]);
        ::close (alive[1]);
        return {};
    }

    const pid_t pid = forkRemover();
    if (pid == 0)
    {
        ::close (alive[1]);
        ::close (named[0]);
        std::string folder = pattern;
        if (::mkdtemp (folder.data()) == nullptr)
            ::_exit (1);
        for (size_t done = 0; done <= folder.size();)
        {
            const auto n = ::write (named[1], folder.c_str() + done, folder.size() + 1 - done);
            if (n <= 0 && errno != EINTR)
                break;
            done += n > 0 ? (size_t) n : 0;
        }
        ::close (named[1]);
        removeWhenThePipeEnds (alive[0], { folder },
                               removeNamesOfTheFolder ? std::filesystem::path (folder).filename().string() : std::string());
    }

    ::close (alive[0]);
    ::close (named[1]);
    std::string folder;
    if (pid > 0)
    {
        char buffer[4096];
        for (;;)
        {
            const auto n = ::read (named[0], buffer, sizeof (buffer));
            if (n > 0)
                folder.append (buffer, (size_t) n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    }
    ::close (named[0]);
    // Kept open, close-on-exec, to the end of the process: its end is the remover's signal.
    if (pid <= 0 || folder.empty() || folder.back() != '\0')
    {
        ::close (alive[1]);
        return {};
    }
    folder.pop_back();
    return folder;
}
}
