#pragma once

#include "QLTestSupport.h"

#include <functional>
#include <optional>
#include <vector>

namespace companiontest
{
/** The built companion library or stand-in host of that file name. */
juce::File builtCompanion (const juce::String& fileName);
juce::File builtHost (const juce::String& fileName);

/** How long no reply shows that a message goes unanswered (a reply comes at once when there is one). */
constexpr int unansweredMs = 1500;

/**
    A stand-in host started with its library: commands go to its standard input, what it prints
    comes back line by line. The environment is the test's, plus what is given (each test makes
    its own TMPDIR and XDG_CONFIG_HOME, so sockets, channel files and logs are its own).
    Destruction sends "quit", waits a moment, then kills and reaps the host.
*/
class HostProcess
{
public:
    HostProcess (const juce::File& host, const juce::StringArray& arguments, const juce::StringPairArray& environment);
    ~HostProcess();

    bool isRunning() const noexcept  { return pid > 0; }
    void send (const juce::String& command);

    /** The next line within the time; false on time-out or end of output. */
    bool readLine (juce::String& line, int timeoutMs = qltest::waitMilliseconds);

    /** Sends "mark <n>" and collects every line up to it. */
    juce::StringArray linesUntilMark (int timeoutMs = qltest::waitMilliseconds);

    /** Reads lines until one starts with the prefix; that line, or empty on time-out. */
    juce::String waitForLine (const juce::String& prefix, int timeoutMs = qltest::waitMilliseconds);

    /** Sends "quit" and waits for the exit code (-1 on time-out or a signal). */
    int quit (int timeoutMs = qltest::waitMilliseconds);

    /** Everything read so far. */
    const juce::StringArray& transcript() const noexcept  { return seen; }

private:
    int pid = -1, input = -1, output = -1;
    std::string pending;
    juce::StringArray seen;
    int marks = 0;
};

/** The client end of an extension pipe, as the program's connectors use it. */
class PipeClient
{
public:
    explicit PipeClient (const juce::String& name);
    ~PipeClient();

    bool isConnected() const noexcept  { return socket >= 0; }
    bool send (const std::vector<std::uint8_t>& payload);
    /** The next frame within the time, or nothing. */
    std::optional<std::vector<std::uint8_t>> receive (int timeoutMs = qltest::waitMilliseconds);
    /** True when the server has closed the connection (reads end). */
    bool waitForClose (int timeoutMs = qltest::waitMilliseconds);

private:
    int socket = -1;
};

/** A fresh TMPDIR and XDG_CONFIG_HOME for one test, set in the test process too (the program's
    side finds the same sockets and channel files), put back on destruction; the hosts also get
    a home folder of their own, where their libraries' logs go. */
class CompanionEnvironment
{
public:
    CompanionEnvironment();
    ~CompanionEnvironment();

    juce::StringPairArray variables() const;
    juce::File logFile (const juce::String& name) const;
    juce::File root() const  { return folder.get(); }

private:
    qltest::TempFolder folder;
    juce::String previousTmp, previousConfig;
};
/** The calls of those that start with the prefix, joined by "|". */
juce::String callsMatching (const juce::StringArray& calls, const juce::String& prefix);
}
