/*
 * Spawns a program in its own session and follows it to its end from a detached thread. start
 * builds the environment and argument arrays, spawns, and returns a record shared with that
 * thread, which alone fills in the outcome that waitForExit and the getters read.
 */
#include "platform/process/QLDetachedProcess.h"
#include "platform/text/QLUTF8Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

QLDetachedProcess::Ptr QLDetachedProcess::start (const juce::File& program, juce::String* error)
{
    return start (program, error, {});
}

QLDetachedProcess::Ptr QLDetachedProcess::start (const juce::File& program, juce::String* error,
                                                 const juce::StringPairArray& environment,
                                                 const juce::StringArray& arguments)
{
    // The child's environment: ours, with the given variables set or replaced.
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const auto entry = QLUTF8Text::toString (*e);
        // With PATH given by the caller, our own PATH entry is skipped here and the caller's is
        // added below, so the child sees one.
        if (! environment.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
            entries.emplace_back (*e);
    }
    for (const auto& name : environment.getAllKeys())
        entries.push_back ((name + "=" + environment[name]).toStdString());
    std::vector<char*> envp;
    // Pointers are taken only once entries is complete: a later push_back could move the strings
    // and leave them dangling. The same holds for words and argv.
    for (auto& entry : entries)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

    const auto path = program.getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

    std::vector<std::string> words { program.getFileName().toStdString() };
    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    pid_t child = -1;
    const int result = posix_spawn (&child, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
    {
        // posix_spawn returns the error number itself, so errno is not consulted.
        if (error != nullptr)
            *error = QLUTF8Text::toString (std::strerror (result));
        return {};
    }

    Ptr record (new QLDetachedProcess());
    // Set before the thread starts and not changed afterwards, so it needs no atomic.
    record->processId = child;

    // The thread owns a reference: the record outlives its starter while the child runs.
    std::thread ([record]
    {
        int status = 0;
        pid_t waited = -1;
        // A signal handled by this thread can interrupt the wait; only a real result or another
        // error ends the loop.
        do { waited = ::waitpid (record->processId, &status, 0); }
        while (waited < 0 && errno == EINTR);

        // Exit code 3 gives 3, death by signal 9 gives 137, and a failed wait gives 255.
        const int code = waited < 0 ? 255 : WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        record->exitCode = code;
        record->termSignal = waited >= 0 && WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        // Stored after the code and signal, so whoever sees exited as true reads their final
        // values.
        record->exited = true;
        record->exitEvent.signal();
    }).detach();

    return record;
}

bool QLDetachedProcess::waitForExit (int milliseconds) const
{
    // The event stays signalled once set, so several waiters, or a repeated wait, all succeed.
    return exited.load() || exitEvent.wait (milliseconds);
}
