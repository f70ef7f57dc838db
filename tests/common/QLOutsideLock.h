#pragma once

#include "ExternalTool.h"
#include "QLTestSupport.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qltest
{
/** Another program holding an SQLite file's write lock: the sqlite3 program, in BEGIN EXCLUSIVE
    (waiting for the lock as long as a read of the program's holds it), until release() or the
    object goes. Constructed, the lock is held: a reader that does not wait is refused.

    The holder reads its commands from a pipe that only this object writes, and waits on it with
    no program of its own: released, the pipe is closed and the holder ends at its end, rolling
    back; a test process that dies closes the pipe too, so the holder never outlives it. */
class OutsideLock
{
public:
    explicit OutsideLock (const juce::File& file)
    {
        int fds[2];
        if (::pipe2 (fds, O_CLOEXEC) != 0)
        {
            ADD_FAILURE() << "no pipe for sqlite3";
            return;
        }
        commands = fds[1];

        // The read end becomes its standard input (dup2 clears close-on-exec there); the write
        // end, close-on-exec, stays with this process alone.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string path = file.getFullPathName().toStdString();
        const char* argv[] = { "sqlite3", "-cmd", ".timeout 60000", "-cmd", "BEGIN EXCLUSIVE;", path.c_str(), nullptr };
        if (posix_spawnp (&holder, "sqlite3", &actions, nullptr, const_cast<char* const*> (argv), environ) != 0)
            holder = -1;
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[0]);
        EXPECT_GT (holder, 0) << "sqlite3 did not start";

        held = holder > 0 && waitUntil ([&]
        {
            // The sqlite3 program does not wait for a lock unless told to.
            const auto run = runExternalTool ({ "sqlite3", file.getFullPathName(), "SELECT count(*) FROM sqlite_master;" },
                                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
            return run.output.contains ("locked");
        });
        EXPECT_TRUE (held) << "sqlite3 never took the lock of " << file.getFullPathName();
    }

    ~OutsideLock()  { release(); }

    /** Ends the holder, once: its input ends, and one that has not gone within a minute is killed;
        either way it is reaped. */
    void release()
    {
        if (released.exchange (true))
            return;
        if (commands >= 0)
            ::close (commands);
        commands = -1;
        if (holder <= 0)
            return;

        int status = 0;
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (::waitpid (holder, &status, WNOHANG) == 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
            {
                ::kill (holder, SIGKILL);
                while (::waitpid (holder, &status, 0) < 0 && errno == EINTR) {}
                break;
            }
            juce::Thread::sleep (5);
        }
        holder = -1;
    }

    bool held = false;

private:
    pid_t holder = -1;
    int commands = -1;
    std::atomic<bool> released { false };
    JUCE_DECLARE_NON_COPYABLE (OutsideLock)
};
}
