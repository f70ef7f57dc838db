#pragma once

#include "QLJuce.h"

#include <sys/types.h>

namespace qltest
{
/** The body of a child process that a test starts from its own executable: it gets the
    arguments given to ChildProcess and returns the process's exit code. */
using ChildBody = int (*) (const juce::StringArray& arguments);

/** Registers a child body under a name when the test executable starts; see QLTEST_CHILD_PROCESS. */
struct ChildRegistration
{
    ChildRegistration (const char* name, ChildBody body);
};

/** Called by the test main once JUCE is initialised: when the executable was started as
    "<exe> --qltest-child=<name> <arguments>...", runs that child's body, sets exitCode and
    returns true; otherwise returns false and the tests run as usual. */
bool runChildProcessIfAsked (int argc, char** argv, int& exitCode);

/** This test executable started again as a registered child, for tests that must see what a
    process leaves behind when it is killed. The child's standard output comes back through a
    pipe, line by line; its standard error stays the test's own, so sanitizer reports of the
    child show up in the test's output. Destruction kills and reaps a child still running. */
class ChildProcess
{
public:
    /** environment: further "NAME=value" entries, in place of the test's own of those names. */
    ChildProcess (const juce::String& name, const juce::StringArray& arguments, const juce::StringArray& environment = {});
    ~ChildProcess();

    bool isStarted() const noexcept  { return pid > 0; }

    /** Waits at most timeoutMilliseconds for the next whole line (without its line break);
        false on time-out or once the child's output has ended. */
    bool readLine (juce::String& line, int timeoutMilliseconds);

    /** Sends SIGKILL and reaps the child; the lines it wrote before dying can still be read.
        False when the child had already ended by itself (or never started). */
    bool kill();

    /** Waits for the child to exit; its exit code, or -1 when it was killed or did not exit in time. */
    int waitForExit (int timeoutMilliseconds);

private:
    pid_t pid = -1;
    int output = -1;
    bool reaped = false;
    int exitStatus = 0;
    juce::MemoryOutputStream pending;

    JUCE_DECLARE_NON_COPYABLE (ChildProcess)
};
}

/** Defines a child body: QLTEST_CHILD_PROCESS (name) { ... return 0; } with the arguments in
    `arguments`. The name must be unique within the test executable. */
#define QLTEST_CHILD_PROCESS(name)                                                                  \
    static int qltestChildBody_##name (const juce::StringArray& arguments);                       \
    static const qltest::ChildRegistration qltestChildRegistration_##name (#name, &qltestChildBody_##name); \
    static int qltestChildBody_##name (const juce::StringArray& arguments)
