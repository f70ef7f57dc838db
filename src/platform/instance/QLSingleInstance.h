#pragma once

#include "QLJuce.h"

#include <atomic>
#include <functional>
#include <thread>

/**
    Lets one instance of the program run per user and hands a later launch's command line to it.

    The first instance binds a Unix socket at $XDG_RUNTIME_DIR/<slug>-<uid>.sock (or in a 0700
    folder under /tmp when there is no runtime folder) and listens on a thread of its own. A
    later instance connects, sends its command line as UTF-8 after a 4-byte length, and is told
    to exit. A socket file left by a crashed instance refuses connections and is replaced.
    Connections from another user (SO_PEERCRED) are dropped. Received command lines are posted
    to the message thread and handed to the receiver there.
*/
class QLSingleInstance
{
public:
    using Receiver = std::function<void (const juce::String& commandLine)>;

    /** slug names the socket; folder, when not empty, replaces the runtime folder (tests). */
    explicit QLSingleInstance (const juce::String& slug, const juce::String& folder = {});
    ~QLSingleInstance();

    /** True when this process is now the one instance (and listens); false when another one
        answers, after which forward() hands it the command line. */
    bool becomePrimary (Receiver receiver);

    /** Sends the command line to the running instance; true when it took it. */
    bool forward (const juce::String& commandLine);

    juce::String getSocketPath() const  { return socketPath; }

private:
    void listen();
    void receive (int connection);

    juce::String socketPath;
    Receiver receiver;
    int listener = -1;
    int wakePipe[2] = { -1, -1 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (QLSingleInstance)
};
