#include "CompanionTestSupport.h"

#include "platform/sockets/QLLocalSockets.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace companiontest
{
juce::File builtHost (const juce::String& fileName)
{
    return juce::File (qltest::testPath ("binary")).getChildFile (fileName);
}

juce::File builtCompanion (const juce::String& fileName)
{
    // Two levels up from the tests' own folder: with the binaries in /b/tests/companions, the
    // library is looked for in /b/companions.
    return juce::File (qltest::testPath ("binary")).getParentDirectory().getParentDirectory()
               .getChildFile ("companions").getChildFile (fileName);
}

//==============================================================================
HostProcess::HostProcess (const juce::File& host, const juce::StringArray& arguments, const juce::StringPairArray& environment)
{
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the original ends out of this host and of others started later; dup2
    // clears the flag on the copies the host does need. A stray copy of a write end would hide the
    // end of output. On failure pid stays -1 and isRunning() is false.
    if (pipe2 (toChild, O_CLOEXEC) != 0 || pipe2 (fromChild, O_CLOEXEC) != 0)
        return;

    std::vector<std::string> argumentText { host.getFullPathName().toStdString() };
    for (auto& a : arguments)
        argumentText.push_back (a.toStdString());
    std::vector<std::string> environmentText;
    // Variables about to be replaced are left out, so the host does not find two entries for one
    // name.
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        if (! environment.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
            environmentText.push_back (*e);
    }
    for (auto& key : environment.getAllKeys())
        environmentText.push_back ((key + "=" + environment[key]).toStdString());

    // The pointers lead into the strings, so both text vectors must be complete first: a later
    // push_back could move them. All of this happens before fork, leaving the child little more
    // than dup2 and execve.
    std::vector<char*> argv, envp;
    for (auto& a : argumentText) argv.push_back (a.data());
    for (auto& e : environmentText) envp.push_back (e.data());
    argv.push_back (nullptr);
    envp.push_back (nullptr);

    pid = fork();
    if (pid == 0)
    {
        dup2 (toChild[0], 0);
        dup2 (fromChild[1], 1);
        execve (argv[0], argv.data(), envp.data());
        // Reached just when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit (127);
    }
    ::close (toChild[0]);
    ::close (fromChild[1]);
    // With the child's ends closed on this side, read reports the end of output once the host has
    // gone.
    input = toChild[1];
    output = fromChild[0];
}

HostProcess::~HostProcess()
{
    // A successful quit() has already reaped the host and set pid to -1, so nothing is sent or
    // awaited twice.
    if (pid > 0)
    {
        // A host that quits closes its shared-memory channels and removes their names; one killed
        // leaves them in /dev/shm. On a loaded machine quitting can take seconds.
        send ("quit");
        // 3000 rounds of 10 ms give the host about 30 seconds before it is killed.
        for (int i = 0; i < 3000; ++i)
        {
            if (waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = -1;
                break;
            }
            juce::Thread::sleep (10);
        }
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }
    if (input >= 0) ::close (input);
    if (output >= 0) ::close (output);
}

void HostProcess::send (const juce::String& command)
{
    if (input < 0)
        return;
    const auto line = command.toStdString() + "\n";
    // Writing to a host that has exited would otherwise end the whole test process; now write just
    // returns an error.
    signal (SIGPIPE, SIG_IGN);
    [[maybe_unused]] auto written = ::write (input, line.data(), line.size());
}

bool HostProcess::readLine (juce::String& line, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        // Lines left from an earlier read are served before any waiting. After a chunk "a\nb" this
        // call returns "a", and "b" stays until its line break arrives.
        const auto end = pending.find ('\n');
        if (end != std::string::npos)
        {
            line = juce::String::fromUTF8 (pending.data(), (int) end);
            pending.erase (0, end + 1);
            seen.add (line);
            return true;
        }
        const auto now = juce::Time::getMillisecondCounter();
        if (output < 0 || now >= deadline)
            return false;
        pollfd readable { output, POLLIN, 0 };
        if (poll (&readable, 1, (int) (deadline - now)) <= 0)
            return false;
        char chunk[4096];
        const auto got = ::read (output, chunk, sizeof (chunk));
        if (got <= 0)
            return false;
        pending.append (chunk, (size_t) got);
    }
}

// Relies on the host echoing the mark after the output of the commands before it. A new number
// each time keeps a late echo from ending a later call. The time limit applies to each line, and a
// time-out returns what has come so far.
juce::StringArray HostProcess::linesUntilMark (int timeoutMs)
{
    const auto mark = "mark " + juce::String (++marks);
    send (mark);
    juce::StringArray lines;
    juce::String line;
    while (readLine (line, timeoutMs))
    {
        if (line == mark)
            break;
        lines.add (line);
    }
    return lines;
}

juce::String HostProcess::waitForLine (const juce::String& prefix, int timeoutMs)
{
    juce::String line;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline
           && readLine (line, (int) (deadline - juce::Time::getMillisecondCounter())))
        if (line.startsWith (prefix))
            return line;
    return {};
}

int HostProcess::quit (int timeoutMs)
{
    if (pid <= 0)
        return -1;
    send ("quit");
    juce::String line;
    // Reads to the end of output, so that a host with much left to print is not blocked on a full
    // pipe while it should be exiting.
    while (readLine (line, timeoutMs)) {}
    int status = 0;
    if (! qltest::waitUntilHoldingMessages ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, timeoutMs / 1000.0))
        return -1;
    pid = -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

//==============================================================================
PipeClient::PipeClient (const juce::String& name)
{
    // The host makes its pipe when it has started, which a busy machine can delay.
    qltest::waitUntilHoldingMessages ([&] { socket = qlsock::connectTo (name.toStdString()); return socket >= 0; });
}

PipeClient::~PipeClient()
{
    qlsock::closeSocket (socket);
}

bool PipeClient::send (const std::vector<std::uint8_t>& payload)
{
    return socket >= 0 && qlsock::writeExtensionFrame (socket, payload.data(), payload.size());
}

std::optional<std::vector<std::uint8_t>> PipeClient::receive (int timeoutMs)
{
    std::vector<std::uint8_t> payload;
    if (socket < 0 || qlsock::readExtensionFrame (socket, payload, timeoutMs, 1000) != qlsock::ReadResult::ok)
        return std::nullopt;
    return payload;
}

// Judges a single read: a frame still waiting gives false, so replies must be received first.
bool PipeClient::waitForClose (int timeoutMs)
{
    std::vector<std::uint8_t> payload;
    return socket >= 0 && qlsock::readExtensionFrame (socket, payload, timeoutMs, 1000) == qlsock::ReadResult::closed;
}

//==============================================================================
CompanionEnvironment::CompanionEnvironment()
{
    previousTmp = juce::String (std::getenv ("TMPDIR"));
    previousConfig = juce::String (std::getenv ("XDG_CONFIG_HOME"));
    folder.child ("tmp").createDirectory();
    folder.child ("config").createDirectory();
    folder.child ("home").createDirectory();
    setenv ("TMPDIR", folder.child ("tmp").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", folder.child ("config").getFullPathName().toRawUTF8(), 1);
}

CompanionEnvironment::~CompanionEnvironment()
{
    auto restore = [] (const char* key, const juce::String& value)
    {
        // A variable that was not set was stored as empty text, so empty means removing it again.
        if (value.isEmpty())
            unsetenv (key);
        else
            setenv (key, value.toRawUTF8(), 1);
    };
    restore ("TMPDIR", previousTmp);
    restore ("XDG_CONFIG_HOME", previousConfig);
}

juce::StringPairArray CompanionEnvironment::variables() const
{
    juce::StringPairArray result;
    result.set ("TMPDIR", folder.child ("tmp").getFullPathName());
    result.set ("XDG_CONFIG_HOME", folder.child ("config").getFullPathName());
    result.set ("QL_ALERT_FILE", folder.child ("alerts.txt").getFullPathName());
    // JUCE finds the application-data folder through the home folder ("~/.config").
    result.set ("HOME", folder.child ("home").getFullPathName());
    return result;
}

juce::File CompanionEnvironment::logFile (const juce::String& name) const
{
    return folder.child ("home").getChildFile (".config").getChildFile ("Quillon").getChildFile (name);
}

// Calls "A 1", "B" and "A 2" with the prefix "A" give "A 1|A 2", so comparing with a single call
// also proves it was made once. No match gives empty text.
juce::String callsMatching (const juce::StringArray& calls, const juce::String& prefix)
{
    juce::StringArray matching;
    for (auto& call : calls)
        if (call.startsWith (prefix))
            matching.add (call);
    return matching.joinIntoString ("|");
}
}
