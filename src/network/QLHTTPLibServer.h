#pragma once

#include "network/QLHTTPRequestRules.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

/**
    The HTTP library's server with connections handled by our own rules, so that no peer can
    hold the server by being slow.

    The library accepts; each connection is then read without blocking by one reader thread,
    which keeps it until its request has arrived whole (header and body), within a deadline for
    the whole request (not only for each read). Only a whole request goes to a worker, which
    hands it to the library's request processing over the bytes already read, so the workers are
    never taken by connections that trickle or idle, and connections beyond the workers wait at
    the reader without delaying anyone. The reader holds at most `pendingConnections`; past
    that the one waiting longest gives way. A request's body is read only up to `bodyBytes`:
    a longer one is refused (413) from its header alone, as is a body in chunks (411). A request
    followed by the peer's half-close is still answered, and the connection then ends.

    A reply is written by its worker, within the reply's deadlines; a peer that reads slowly
    keeps that worker. So that such peers never hold the requests of others, a request that
    finds every worker busy starts another one, up to `maxWorkers`.

    `checkRequest` runs on the worker before anything else of the request: a status other than
    0 refuses it with that status (the error handler still makes the page) and closes the
    connection; `replyHeaders` go on the reply either way.

    serve() runs the accept loop until stopServing(), which also ends every connection at once:
    waiting ones are closed, the ones in a worker are shut down, so stopping never waits for a
    peer.
*/
class QLHTTPLibServer : public httplib::Server
{
public:
    static constexpr int defaultRequestMilliseconds = 10000;

    struct Limits
    {
        std::size_t headerBytes = 64 * 1024;
        std::size_t bodyBytes = 64 * 1024;
        int requestMilliseconds = defaultRequestMilliseconds;   // the whole request, from its first byte
        int idleMilliseconds = 5000;        // before a request's first byte
        int responseMilliseconds = 30000;   // the whole reply
        int stallMilliseconds = 5000;       // a reply that makes no progress
        int workers = 8;                    // always there
        int maxWorkers = 64;                // with those started while every worker is busy
        std::size_t pendingConnections = 256;
        int requestsPerConnection = 100;
    };

    /** Where a connection runs: both ends, as numeric addresses ("[...]" for IPv6). */
    struct ConnectionInfo
    {
        std::string localAddress, remoteAddress;
        int localPort = 0, remotePort = 0;
    };

    using RequestCheck = std::function<int (httplib::Request&, const ConnectionInfo&, httplib::Headers& replyHeaders)>;

    QLHTTPLibServer();
    ~QLHTTPLibServer() override;

    RequestCheck checkRequest;

    /** Binds must have been made; returns when stopServing is called. */
    bool serve();
    void stopServing();
    bool isStopping() const noexcept  { return stopping.load(); }

    /** Replaces the limits; only while not serving. */
    void setLimits (const Limits& newLimits)  { limits = newLimits; requestMilliseconds = newLimits.requestMilliseconds; }
    const Limits& getLimits() const noexcept  { return limits; }

    /** The whole request's deadline, also while serving (tests). */
    void setRequestDeadline (int milliseconds) noexcept  { requestMilliseconds = milliseconds; }

    struct Connection;

private:
    bool process_and_close_socket (socket_t sock) override;

    void readerLoop();
    void workerLoop();
    bool serveOne (Connection& connection);
    void handToReader (std::unique_ptr<Connection> connection);
    void wakeReader();

    Limits limits;
    std::atomic<int> requestMilliseconds { defaultRequestMilliseconds };
    std::atomic<bool> stopping { false };
    int wakePipe[2] { -1, -1 };

    std::mutex lock;
    std::condition_variable readyChanged;
    std::vector<std::unique_ptr<Connection>> incoming;   // to the reader
    std::deque<std::unique_ptr<Connection>> ready;       // to the workers
    std::set<int> inWorkers;                             // sockets being served
    bool accepting = false;
    int idleWorkers = 0;

    void startWorker();

    std::thread reader;
    std::vector<std::thread> workers;
};
