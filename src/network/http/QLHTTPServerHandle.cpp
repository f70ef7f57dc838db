/*
 * Lets handles share one server through a weak pointer, which alone does not keep it running.
 */
#include "network/http/QLHTTPServerHandle.h"

#include <mutex>

namespace
{
std::mutex httpServerLock;
QLHTTPServerHandle::Factory httpServerFactory;
std::weak_ptr<void> httpServerShared;
}

QLHTTPServerHandle::QLHTTPServerHandle()
{
    std::lock_guard<std::mutex> guard (httpServerLock);
    server = httpServerShared.lock();

    if (server == nullptr && httpServerFactory)
    {
        server = httpServerFactory();
        httpServerShared = server;
    }
}

QLHTTPServerHandle::~QLHTTPServerHandle()
{
    std::lock_guard<std::mutex> guard (httpServerLock);
    // Released under the lock, so a handle being made elsewhere waits until the old server is gone
    // before starting another.
    server.reset();
}

void QLHTTPServerHandle::installFactory (Factory factory)
{
    std::lock_guard<std::mutex> guard (httpServerLock);
    httpServerFactory = std::move (factory);
}
