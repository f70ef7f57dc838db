#pragma once

#include "QLJuce.h"

#include <atomic>
#include <memory>

/**
    A program started apart from this process, as a companion that must outlive neither its
    starter's windows nor its starter's crash: posix_spawn in a session of its own (setsid), no
    arguments unless given, stdin and stdout on /dev/null, standard error and the environment kept.

    The record holds the process id. A reaper thread of its own waits for the child, so that no
    zombie is left and the record can tell at once that the child has gone; the thread holds the
    record, which therefore lives as long as the child or its last other holder. Dropping the
    record never ends the child.
*/
class QLDetachedProcess
{
public:
    using Ptr = std::shared_ptr<QLDetachedProcess>;

    /** Starts the program; null when it cannot be started (errno's text in `error`). */
    static Ptr start (const juce::File& program, juce::String* error = nullptr);
    /** As start, with these environment variables set (or replaced) for the child, and these
        arguments after its name. */
    static Ptr start (const juce::File& program, juce::String* error, const juce::StringPairArray& environment,
                      const juce::StringArray& arguments = {});

    int getProcessId() const noexcept   { return processId; }
    bool hasExited() const noexcept     { return exited.load(); }
    /** The exit code once exited (128 + n after signal n); -1 while it runs. */
    int getExitCode() const noexcept    { return exitCode.load(); }
    /** The signal that ended it once exited, 0 when it exited by itself (or still runs). */
    int getSignal() const noexcept      { return termSignal.load(); }

    /** Waits at most the milliseconds for the child to end; true when it has. */
    bool waitForExit (int milliseconds) const;

private:
    QLDetachedProcess() = default;

    int processId = -1;
    std::atomic<bool> exited { false };
    std::atomic<int> exitCode { -1 };
    std::atomic<int> termSignal { 0 };
    juce::WaitableEvent exitEvent { true };

    JUCE_DECLARE_NON_COPYABLE (QLDetachedProcess)
};
