/*
 * Serves one local socket client at a time and turns its frames into callbacks run through the
 * poster. start opens the listening socket and launches the reader thread, which accepts a peer,
 * publishes it in client and reads until the stream closes or stopping is set. The threads share
 * client under lock, while alive decides whether a posted task still runs.
 */
#include "platform/sockets/QLExtensionPipeServer.h"

#include "platform/sockets/QLLocalSockets.h"

#include <sys/socket.h>

namespace qlsock
{
ExtensionPipeServer::ExtensionPipeServer (Poster p, Callbacks c)
    : poster (std::move (p)), callbacks (std::move (c)), alive (std::make_shared<std::atomic<bool>> (true))
{
}

ExtensionPipeServer::~ExtensionPipeServer()
{
    stop();
}

bool ExtensionPipeServer::start (const std::string& pipeName, int receiveTimeoutMs)
{
    // Assigning to a std::thread that is still joinable terminates the process, so an earlier
    // reader is joined first.
    stop();
    listening = listenOn (pipeName);
    if (listening < 0)
        return false;

    name = pipeName;
    receiveTimeout = receiveTimeoutMs;
    stopping = false;
    *alive = true;
    reader = std::thread ([this] { serve(); });
    return true;
}

void ExtensionPipeServer::stop()
{
    *alive = false;   // on the owner's thread: nothing posted runs from now on
    stopping = true;
    {
        const std::lock_guard<std::mutex> held (lock);
        if (client >= 0)
            ::shutdown (client, SHUT_RDWR);
    }
    // The lock is released by now: the reader takes it to clear client, so joining while holding
    // it would deadlock.
    if (reader.joinable())
        reader.join();

    const std::lock_guard<std::mutex> held (lock);
    closeSocket (client);
    client = -1;
    // After a failed start listening is -1, so a socket file that another server answers on stays
    // in place.
    if (listening >= 0)
    {
        closeSocket (listening);
        listening = -1;
        removeSocketFile (name);
    }
}

bool ExtensionPipeServer::isConnected() const
{
    const std::lock_guard<std::mutex> held (lock);
    return client >= 0;
}

bool ExtensionPipeServer::sendMessage (const void* data, std::size_t size)
{
    const std::lock_guard<std::mutex> held (lock);
    return client >= 0 && writeExtensionFrame (client, data, size);
}

void ExtensionPipeServer::disconnectClient()
{
    const std::lock_guard<std::mutex> held (lock);
    if (client >= 0)
        ::shutdown (client, SHUT_RDWR);   // the reader closes it and serves the next client
}

void ExtensionPipeServer::post (std::function<void()> task)
{
    if (! poster)
        return;
    // The task shares ownership of the flag, so the check stays valid once the server is gone.
    poster ([token = alive, task = std::move (task)]
    {
        if (token->load())
            task();
    });
}

void ExtensionPipeServer::serve()
{
    std::vector<std::uint8_t> payload;
    while (! stopping)
    {
        const int peer = acceptPeer (listening, 200);
        if (peer < 0)
            continue;

        {
            const std::lock_guard<std::mutex> held (lock);
            client = peer;
        }
        post ([this] { if (callbacks.connectionMade) callbacks.connectionMade(); });

        bool dropped = false;
        while (! stopping)
        {
            // The header is awaited in short steps so that stopping is noticed.
            if (! waitReadable (peer, 200))
                continue;
            // A body slower than receiveTimeout comes back as closed, not timedOut, and drops the
            // client.
            const auto result = readExtensionFrame (peer, payload, 0, receiveTimeout);
            if (result == ReadResult::timedOut)
                continue;
            if (result == ReadResult::closed)
            {
                dropped = true;
                break;
            }
            post ([this, message = payload] () mutable { if (callbacks.messageReceived) callbacks.messageReceived (std::move (message)); });
        }

        {
            // Closing and clearing under one lock keeps sendMessage off a descriptor number the
            // system may have reused.
            const std::lock_guard<std::mutex> held (lock);
            closeSocket (client);
            client = -1;
        }
        if (dropped && ! stopping)
            post ([this] { if (callbacks.connectionLost) callbacks.connectionLost(); });
    }
}
}
