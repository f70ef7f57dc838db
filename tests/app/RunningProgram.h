#pragma once

#include "QLScreenCapture.h"
#include "QLTestSupport.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qltest
{
// The built program, started with a home and runtime folder of its own so that it touches
// nothing of the machine's user and finds no other instance.
class RunningProgram
{
public:
    /** home: the program's home, runtime folder and (in "common") common application-data
        folder; with no home it inherits the test process's environment as it is.
        display: the X display to show on (":N"), empty for the tests' own.
        installed: another copy of the program to start (an installed one) in place of the
        build's, named in its argument list by its file name alone, as a shell finds a command
        through PATH; environment: further "NAME=value" entries, each in place of the inherited
        one of its name. The program's sound set-up is the suite's (see qltest::ThrowawayHome)
        unless the environment gives an ALSA_CONFIG_PATH of the test's own. addressSpaceBytes:
        when above 0, the program's address space is limited to it (util-linux's prlimit sets
        the limit and then becomes the program, under the same process id). */
    RunningProgram (const juce::File& home, const juce::StringArray& arguments, const juce::String& display = {},
                    const juce::File& installed = {}, const juce::StringArray& environment = {},
                    juce::int64 addressSpaceBytes = 0)
    {
        auto program = installed != juce::File() ? installed
                                                 : juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app/QLHQPlus");
        const auto outputFolder = home != juce::File() ? home : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        output = outputFolder.getChildFile ("output-" + juce::String (++launches) + ".txt");

        const bool ownHome = home != juce::File();
        auto replaced = [&] (const char* entry)
        {
            // A given entry takes the place of the inherited one of its name (the suite's sound
            // set-up, for one).
            for (auto& given : environment)
            {
                const auto name = given.upToFirstOccurrenceOf ("=", true, false).toStdString();
                if (name.size() > 1 && std::strncmp (entry, name.c_str(), name.size()) == 0)
                    return true;
            }
            if (! ownHome)
                return display.isNotEmpty() && std::strncmp (entry, "DISPLAY=", 8) == 0;
            // The user folders follow HOME once their variables are gone.
            for (auto* name : { "HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_STATE_HOME=",
                                "XDG_CACHE_HOME=", "QL_COMMON_APPDATA=" })
                if (std::strncmp (entry, name, std::strlen (name)) == 0)
                    return true;
            return display.isNotEmpty() && std::strncmp (entry, "DISPLAY=", 8) == 0;
        };

        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (! replaced (*e))
                env.push_back (*e);
        if (display.isNotEmpty())
            env.push_back ("DISPLAY=" + display.toStdString());
        for (auto& entry : environment)
            env.push_back (entry.toStdString());
        if (ownHome)
        {
            env.push_back ("HOME=" + home.getFullPathName().toStdString());
            env.push_back ("XDG_RUNTIME_DIR=" + home.getFullPathName().toStdString());
            env.push_back ("QL_COMMON_APPDATA=" + home.getChildFile ("common").getFullPathName().toStdString());
        }

        auto path = program.getFullPathName().toStdString();
        std::vector<std::string> args { installed != juce::File() ? program.getFileName().toStdString() : path };
        for (auto& a : arguments)
            args.push_back (a.toStdString());
        if (addressSpaceBytes > 0)
        {
            args.insert (args.begin(), { "prlimit", "--as=" + std::to_string (addressSpaceBytes), "--", path });
            args.erase (args.begin() + 4);
            path = "/usr/bin/prlimit";
        }

        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back (a.data());
        argv.push_back (nullptr);
        for (auto& e : env) envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const auto outputPath = output.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningProgram()
    {
        if (pid > 0 && ! reaped)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    /** The exit code, or -1 when it did not exit by itself in time. */
    int waitForExit (int milliseconds)
    {
        for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; juce::Time::getMillisecondCounter() < end;)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                reaped = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }
            juce::Thread::sleep (20);
        }
        return -1;
    }

    void interrupt()  { ::kill (pid, SIGINT); }
    juce::String outputText() const  { return output.loadFileAsString(); }

    pid_t pid = -1;

private:
    juce::File output;
    bool reaped = false;
    static inline int launches = 0;
};

inline bool waitFor (const std::function<bool()>& condition, int milliseconds)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;
        juce::Thread::sleep (50);
    }
    return condition();
}


/** The output of a command line, empty when it cannot run. */
inline juce::String commandOutput (const juce::StringArray& command)
{
    juce::ChildProcess child;
    return child.start (command) ? child.readAllProcessOutput() : juce::String();
}

/** An X server of a test's own (Xvfb, 1920 by 1080 unless another size is given as "WxH",
    local connections only), so that what it captures holds no window of the tests that run
    beside it. */
class PrivateXServer
{
public:
    explicit PrivateXServer (const juce::String& screenSize = "1920x1080")
    {
        int fds[2];
        if (::pipe (fds) != 0)
            return;

        std::string program = "Xvfb", displayFd = "-displayfd", fd = "3", screen = "-screen", zero = "0",
                    size = (screenSize + "x24").toStdString(), noTcp = "-nolisten", tcp = "tcp", noReset = "-noreset",
                    noAccess = "-ac";
        std::vector<char*> argv { program.data(), displayFd.data(), fd.data(), screen.data(), zero.data(), size.data(),
                                  noTcp.data(), tcp.data(), noReset.data(), noAccess.data(), nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        // The server writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (pid > 0 && ::read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close (fds[0]);

        if (! number.empty())
            display = ":" + juce::String (number);
    }

    ~PrivateXServer()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
    }

    /** ":N", empty when the server did not start. */
    juce::String display;

private:
    pid_t pid = -1;
    JUCE_DECLARE_NON_COPYABLE (PrivateXServer)
};
}
