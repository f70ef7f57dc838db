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

namespace
{
// The built program, started with a home and runtime folder of its own so that it touches
// nothing of the machine's user and finds no other instance.
class RunningProgram
{
public:
    RunningProgram (const juce::File& home, const juce::StringArray& arguments)
    {
        auto program = juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app/QLHQPlus");
        output = home.getChildFile ("output-" + juce::String (++launches) + ".txt");

        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0 && std::strncmp (*e, "XDG_RUNTIME_DIR=", 16) != 0
                && std::strncmp (*e, "QL_COMMON_APPDATA=", 18) != 0)
                env.push_back (*e);
        env.push_back ("HOME=" + home.getFullPathName().toStdString());
        env.push_back ("XDG_RUNTIME_DIR=" + home.getFullPathName().toStdString());
        env.push_back ("QL_COMMON_APPDATA=" + home.getChildFile ("common").getFullPathName().toStdString());

        std::vector<std::string> args { program.getFullPathName().toStdString() };
        for (auto& a : arguments)
            args.push_back (a.toStdString());

        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back (a.data());
        argv.push_back (nullptr);
        for (auto& e : env) envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        auto path = output.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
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

bool waitFor (const std::function<bool()>& condition, int milliseconds)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;
        juce::Thread::sleep (50);
    }
    return condition();
}

TEST (ProgramStart, TheProgramStartsRunsOneInstanceAndShutsDownOnAnInterrupt)
{
    qltest::TempFolder home;
    auto log = home.child (".config/Quillon/QuillonLog.txt");
    auto support = home.child (".config/REVedoDuru");
    auto preferences = support.getChildFile ("QLHQPrefsWinBeta.xml");

    RunningProgram first (home.get(), {});
    ASSERT_GT (first.pid, 0);
    // The main window's last start-up step runs the user's start-up script, missing here.
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("module 'startupscript' not found"); }, 30000))
        << first.outputText() << log.loadFileAsString();
    EXPECT_TRUE (first.outputText().contains ("Support Folder:" + support.getFullPathName()));
    EXPECT_TRUE (log.loadFileAsString().contains ("Support Path:" + support.getFullPathName() + "\r\n"));
    ASSERT_TRUE (waitFor ([&] { return preferences.loadFileAsString().contains ("lastSupportFolder"); }, 5000));
    EXPECT_TRUE (support.getChildFile (".crashfile").existsAsFile());

    RunningProgram second (home.get(), { "/sounds/boom.wav" });
    EXPECT_EQ (second.waitForExit (20000), 0);
    EXPECT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("Command line from another launch:/sounds/boom.wav"); }, 5000));
    EXPECT_FALSE (log.loadFileAsString().contains ("Support Path:" + support.getFullPathName() + "\r\nSupport Path:"));

    first.interrupt();
    EXPECT_EQ (first.waitForExit (20000), 0);
    EXPECT_FALSE (support.getChildFile (".crashfile").exists());
    EXPECT_TRUE (preferences.loadFileAsString().contains ("Quillon Razi-"));
    EXPECT_EQ (support.findChildFiles (juce::File::findFiles, false, "*.dmp").size(), 0);
}
}
