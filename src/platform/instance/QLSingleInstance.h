#pragma once

#include "QLJuce.h"

#include <atomic>
#include <functional>
#include <thread>

/**
    Lets one instance of the program run per user and hands a later launch's command line to it.

    The first instance binds a Unix socket at $XDG_RUNTIME_DIR/<slug>-<uid>.sock, or, when there
    is no runtime folder of the user's, in a folder of its own under /tmp: "/tmp/<slug>-<uid>",
    taken only when it is the user's own real folder and closed to others (0700). A name that
    someone else took first is passed over for "/tmp/<slug>-<uid>-1", "-2" and so on: every
    launch walks the names in the same order, so a later one finds the socket where the first
    made it, and nobody else can hold our launches or read their command lines. A path too long
    for a socket address takes the short form every local socket of the program takes
    (qlsock::fitSocketPath), the same in every launch.

    A later instance connects, sends its command line as UTF-8 after a 4-byte length, and is told
    to exit. A socket file left by a crashed instance refuses connections and is replaced; one
    whose listener never takes a connection is left, and the later launch gives up on it within
    a time-out instead of waiting for good. Both
    ends check that the other runs as this user (SO_PEERCRED): a server of another user is never
    sent anything (this instance runs on its own), a client of another user is closed unread.
    Peers are served side by side on the listening thread, each given a short deadline for its
    whole message, so that no peer holds a later launch by sending slowly. Received command
    lines are posted to the message thread and handed to the receiver there.
*/
class QLSingleInstance
{
public:
    using Receiver = std::function<void (const juce::String& commandLine)>;

    /** A peer's whole message must arrive within this time of its connection. */
    static constexpr int messageMilliseconds = 2000;
    /** At most this many peers are served at once; past that the one waiting longest goes. */
    static constexpr int maxPeers = 16;

    /** slug names the socket; folder, when not empty, replaces the runtime folder (tests). */
    explicit QLSingleInstance (const juce::String& slug, const juce::String& folder = {});
    ~QLSingleInstance();

    /** True when this process is now the one instance (and listens), or must run on its own;
        false when another instance of this user answers, after which forward() hands it the
        command line. */
    bool becomePrimary (Receiver receiver);

    /** Sends the command line to the running instance; true when it took it. */
    bool forward (const juce::String& commandLine);

    /** Empty when no safe place for the socket was found (the instance then runs on its own). */
    juce::String getSocketPath() const  { return socketPath; }

private:
    void listen();

    juce::String socketPath;
    Receiver receiver;
    int listener = -1;
    int wakePipe[2] = { -1, -1 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (QLSingleInstance)
};
