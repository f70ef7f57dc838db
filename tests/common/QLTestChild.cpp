/*
 * Starts the test executable again as a named child and follows it through a pipe and its process
 * id. Static registrations fill a map of bodies before main; in the new process
 * runChildProcessIfAsked finds the body by the name in the first argument and runs it instead of
 * the tests. In the parent, readLine buffers the pipe's bytes and cuts them into lines, while kill
 * and waitForExit share the reaped flag, so that the child is collected once and its status kept.
 */
#include "QLTestChild.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qltest
{
namespace
{
std::map<std::string, ChildBody>& childBodies()
{
    // A local static is made on first use, so registrations in other source files can run before
    // this file's own statics are initialised.
    static std::map<std::string, ChildBody> bodies;
    return bodies;
}

const char* const childOption = "--qltest-child=";
}

ChildRegistration::ChildRegistration (const char* name, ChildBody body)
{
    childBodies()[name] = body;
}

bool runChildProcessIfAsked (int argc, char** argv, int& exitCode)
{
    if (argc < 2 || ! juce::String (argv[1]).startsWith (childOption))
        return false;

    const auto name = juce::String (argv[1]).fromFirstOccurrenceOf (childOption, false, false).toStdString();
    juce::StringArray arguments;
    for (int i = 2; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto found = childBodies().find (name);
    // An unknown name still counts as handled, with exit code 127, so a mistyped child never runs
    // the whole test suite.
    exitCode = found != childBodies().end() ? found->second (arguments) : 127;
    return true;
}

ChildProcess::ChildProcess (const juce::String& name, const juce::StringArray& arguments, const juce::StringArray& environment)
{
    int fds[2];
    if (pipe (fds) != 0)
        return;

    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    std::vector<std::string> texts { executable, childOption + name.toStdString() };
    for (auto& argument : arguments)
        texts.push_back (argument.toStdString());
    // The pointers lead into the strings of texts, so they are taken only once that vector has
    // stopped growing; a reallocation would leave them dangling.
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    std::vector<std::string> entries;
    for (auto& given : environment)
        entries.push_back (given.toStdString());
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        // The name keeps its '=', so a given "PATH=/x" replaces "PATH=/bin" but not "PATHS=1". An
        // entry without '=' yields an empty name and is passed on unchanged.
        const auto named = entry.substr (0, entry.find ('=') + 1);
        bool replaced = false;
        // Compares with the given entries alone, which stand at the front of entries.
        for (size_t i = 0; i < (size_t) environment.size(); ++i)
            replaced = replaced || (! named.empty() && entries[i].compare (0, named.size(), named) == 0);
        if (! replaced)
            entries.push_back (entry);
    }
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, fds[0]);
    posix_spawn_file_actions_addclose (&actions, fds[1]);

    if (posix_spawn (&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    // The parent's copy of the write end must go, or readLine would never see the end of the
    // output after the child exits.
    close (fds[1]);
    output = fds[0];
}

ChildProcess::~ChildProcess()
{
    kill();
    if (output >= 0)
        close (output);
}

bool ChildProcess::readLine (juce::String& line, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    for (;;)
    {
        // A whole line already read?
        const auto* data = static_cast<const char*> (pending.getData());
        for (size_t i = 0; i < pending.getDataSize(); ++i)
        {
            if (data[i] == '\n')
            {
                line = juce::String::fromUTF8 (data, (int) i);
                // data points into pending, so the remainder is copied out before the reset. From
                // "ab\ncd" the caller gets "ab" and "cd" stays for the next call.
                juce::MemoryBlock rest (data + i + 1, pending.getDataSize() - i - 1);
                pending.reset();
                pending.write (rest.getData(), rest.getSize());
                return true;
            }
        }

        if (output < 0)
            return false;

        const auto now = juce::Time::getMillisecondCounter();
        // Past the deadline the wait is 0 rather than a wrapped unsigned difference, so output
        // that is already there is still read.
        const int wait = now >= deadline ? 0 : (int) (deadline - now);
        pollfd descriptor { output, POLLIN, 0 };
        const int ready = poll (&descriptor, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;

        char buffer[4096];
        const auto n = read (output, buffer, sizeof (buffer));
        if (n <= 0)
        {
            close (output);
            // Marks the end for later calls and keeps the destructor from closing the descriptor
            // twice.
            output = -1;
            continue;   // the child's output ended: hand out what is left, line by line
        }
        pending.write (buffer, (size_t) n);
    }
}

bool ChildProcess::kill()
{
    if (pid <= 0 || reaped)
        return false;

    int status = 0;
    // A child that ended by itself is collected here with its own exit code, which waitForExit can
    // still return after kill() gave false.
    if (waitpid (pid, &status, WNOHANG) == pid)
    {
        reaped = true;
        exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        return false;
    }

    ::kill (pid, SIGKILL);
    while (waitpid (pid, &exitStatus, 0) < 0 && errno == EINTR) {}
    reaped = true;
    // Replaces the raw wait status, so that waitForExit reports -1 for a killed child.
    exitStatus = -1;
    return true;
}

int ChildProcess::waitForExit (int timeoutMilliseconds)
{
    if (pid <= 0)
        return -1;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);
    // Polls every 5 ms and leaves the child running on time-out, so the call can be repeated. A
    // child that fills the pipe blocks until readLine drains it, so read long output before
    // waiting.
    while (! reaped)
    {
        int status = 0;
        const auto done = waitpid (pid, &status, WNOHANG);
        if (done == pid)
        {
            reaped = true;
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            break;
        }
        if (juce::Time::getMillisecondCounter() > deadline)
            return -1;
        juce::Thread::sleep (5);
    }
    return exitStatus;
}
}
