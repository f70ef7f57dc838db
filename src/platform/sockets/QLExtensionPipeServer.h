#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qlsock
{
/**
    The serving end of an extension pipe ("ql_reaper", "qlnuendo_spot"): the companion's side of
    what the program's connectors reach with connectTo. It listens on the named socket of this
    user, serves one client at a time (a later client waits in the backlog until the first has
    gone), refuses peers of other users, and reads the extension framing on a reader thread of
    its own.

    The reader thread only reads: connectionMade, connectionLost and messageReceived are handed
    to the poster, which runs them on the owner's thread (the companion's message thread). A
    callback posted before the server is destroyed never runs after it: the server must be
    destroyed on that same thread.
*/
class ExtensionPipeServer
{
public:
    using Task = std::function<void()>;
    using Poster = std::function<void (Task)>;

    struct Callbacks
    {
        std::function<void()> connectionMade;
        std::function<void()> connectionLost;
        std::function<void (std::vector<std::uint8_t>)> messageReceived;
    };

    ExtensionPipeServer (Poster poster, Callbacks callbacks);
    ~ExtensionPipeServer();

    /** Listens on the named socket and starts the reader; false (nothing started) when the
        name cannot be served. receiveTimeoutMs bounds the wait for a frame's body. */
    bool start (const std::string& pipeName, int receiveTimeoutMs);

    bool isConnected() const;

    /** Sends one frame to the client; false when none is connected or the write failed. */
    bool sendMessage (const void* data, std::size_t size);

    /** Drops the client (its connectionLost is not called); serving goes on. */
    void disconnectClient();

    /** Stops serving and removes the socket file; called by the destructor. */
    void stop();

private:
    void serve();
    void post (std::function<void()> task);

    Poster poster;
    Callbacks callbacks;
    std::string name;
    int receiveTimeout = 1000;
    int listening = -1;
    mutable std::mutex lock;
    int client = -1;
    std::thread reader;
    std::atomic<bool> stopping { false };
    std::shared_ptr<std::atomic<bool>> alive;
};
}
