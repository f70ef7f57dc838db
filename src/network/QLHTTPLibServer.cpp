/*
 * Sockets travel in a circle here: the accept loop wraps each one in a Connection, the reader
 * gathers bytes until a request is framed, a worker answers it, and a connection worth keeping
 * goes back to the reader. Ownership moves with the unique_ptr through `incoming`, the reader's
 * own list and `ready`, so dropping the pointer at any stage closes the socket. `lock` guards the
 * two queues, `inWorkers`, `accepting` and `idleWorkers`; the wake pipe interrupts the reader's
 * poll and `readyChanged` wakes the workers. Stopping sets `stopping` first, then takes the lock,
 * then wakes both sides, so no thread goes to sleep without having seen the flag.
 */
#include "network/QLHTTPLibServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using HttpClock = std::chrono::steady_clock;

// The result goes to poll as its timeout, where a negative number would mean waiting forever, so a
// moment already past gives 0. The upper bound of 60000 keeps the cast to int in range.
int httpLibMillisecondsUntil (HttpClock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (when - HttpClock::now()).count();
    return (int) std::max<long long> (0, std::min<long long> (left, 60000));
}

// Returns an empty text and leaves `port` as it was when the address cannot be turned into
// numbers. The brackets match the form that splitHost gives a name, so "[::1]" compares equal in
// isOwnHost.
std::string httpLibAddressText (const sockaddr_storage& address, socklen_t length, int& port)
{
    char host[NI_MAXHOST] = {}, service[NI_MAXSERV] = {};
    if (::getnameinfo (reinterpret_cast<const sockaddr*> (&address), length, host, sizeof (host), service, sizeof (service),
                       NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    port = std::atoi (service);
    return address.ss_family == AF_INET6 ? "[" + std::string (host) + "]" : std::string (host);
}

/** What the worker that runs a request knows of it while the library's handlers run. */
struct HttpLibRequestContext
{
    int status = 0;
    httplib::Headers replyHeaders;
};

// The handlers set in the constructor serve every request and get no argument for our own data, so
// they find it through this pointer. serveOne sets it around process_request; as it is per thread,
// workers do not see each other's request.
thread_local HttpLibRequestContext* httpLibCurrentRequest = nullptr;
}

struct QLHTTPLibServer::Connection
{
    int fd = -1;
    ConnectionInfo info;
    std::string buffer;   // from the start of the current request
    // Its offsets count from the start of `buffer`, so it must be reset whenever bytes are erased
    // from the front.
    QLHTTPRequestRules::Frame frame;
    bool started = false;
    bool peerEnded = false;        // the peer sent its last byte (a half-close): no request follows
    HttpClock::time_point since;   // the first byte of the request, or the start of the wait for it
    int served = 0;

    // The one place where an accepted socket is closed.
    ~Connection()
    {
        if (fd >= 0)
        {
            ::shutdown (fd, SHUT_RDWR);
            ::close (fd);
        }
    }
};

namespace
{
/** The library reads one request from the bytes the reader gathered, and writes its reply to
    the socket within the reply's deadline. */
class HttpLibRequestStream : public httplib::Stream
{
public:
    // The deadline starts when the worker takes the request, so the time the handlers need counts
    // against it as well as the writing.
    HttpLibRequestStream (QLHTTPLibServer::Connection& c, const QLHTTPLibServer::Limits& limits, const std::atomic<bool>& stop)
        : connection (c),
          deadline (HttpClock::now() + std::chrono::milliseconds (limits.responseMilliseconds)),
          stall (limits.stallMilliseconds),
          stopping (stop)
    {
    }

    // Bytes after `requestEnd` belong to the peer's next request and stay out of the library's
    // reach.
    bool is_readable() const override  { return position < connection.frame.requestEnd; }

    bool is_writable() const override  { return waitWritable(); }

    // Never touches the socket. At the end of the request it returns 0, which the library takes as
    // the end of the stream, so a header cut at the limit ends in a refusal and not in a wait.
    ssize_t read (char* ptr, size_t size) override
    {
        const auto available = connection.frame.requestEnd - position;
        const auto n = std::min (size, available);
        std::memcpy (ptr, connection.buffer.data() + position, n);
        position += n;
        return (ssize_t) n;
    }

    // Either the whole block is sent or the result is -1. A failure is remembered: later writes
    // give up at once, and serveOne sees it through hasFailed() and drops the connection.
    ssize_t write (const char* ptr, size_t size) override
    {
        size_t sent = 0;
        while (sent < size)
        {
            if (failed || stopping.load())
                return -1;

            // Sending is tried first and poll is used only when the socket's buffer is full.
            // MSG_NOSIGNAL turns a peer that has gone into an error return where SIGPIPE would end
            // the process.
            const auto n = ::send (connection.fd, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
            {
                sent += (size_t) n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable())
                continue;

            failed = true;
            return -1;
        }
        return (ssize_t) size;
    }

    void get_remote_ip_and_port (std::string& ip, int& port) const override
    {
        ip = connection.info.remoteAddress;
        port = connection.info.remotePort;
        // The library's own form for an IPv6 peer has no brackets.
        if (ip.size() > 2 && ip.front() == '[')
            ip = ip.substr (1, ip.size() - 2);
    }

    void get_local_ip_and_port (std::string& ip, int& port) const override
    {
        ip = connection.info.localAddress;
        port = connection.info.localPort;
    }

    socket_t socket() const override  { return connection.fd; }

    bool hasFailed() const noexcept  { return failed; }

private:
    bool waitWritable() const
    {
        // The stall limit starts afresh with each wait, the deadline does not: with a stall limit
        // of 5000 and 1200 ms left for the reply, the wait is 1200.
        const int wait = std::min (stall, httpLibMillisecondsUntil (deadline));
        pollfd entry { connection.fd, POLLOUT, 0 };
        int result;
        do
            result = ::poll (&entry, 1, wait);
        while (result < 0 && errno == EINTR);
        return result > 0 && (entry.revents & POLLOUT) != 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    }

    QLHTTPLibServer::Connection& connection;
    size_t position = 0;
    const HttpClock::time_point deadline;
    const int stall;
    const std::atomic<bool>& stopping;
    bool failed = false;
};

/** The library's accept loop hands each socket on at once: our own reader takes it from there. */
class HttpLibHandOver : public httplib::TaskQueue
{
public:
    // Runs the job on the accept thread itself, so whatever process_and_close_socket does holds up
    // the next accept and must stay short.
    void enqueue (std::function<void()> fn) override  { fn(); }
    void shutdown() override {}
};

/** The reply of a request that ran out of time at the reader: written if the socket takes it
    at once, else the connection just closes. */
void httpLibSendTimeout (int fd)
{
    static const char reply[] = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Type: text/html\r\n"
                                "Content-Length: 56\r\n\r\n<p>Error Status: <span style='color:red;'>408</span></p>";
    static_assert (sizeof ("<p>Error Status: <span style='color:red;'>408</span></p>") - 1 == 56, "length of the page");
    [[maybe_unused]] const auto n = ::send (fd, reply, sizeof (reply) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}
}

QLHTTPLibServer::QLHTTPLibServer()
{
    // Neither end may block: the reader empties the pipe until a read fails, and a writer must not
    // hang on a full pipe. Without a pipe both ends stay -1, which poll skips, and the reader
    // notices news only when its wait of at most a second ends.
    if (::pipe2 (wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        wakePipe[0] = wakePipe[1] = -1;

    new_task_queue = [] { return new HttpLibHandOver(); };
    set_payload_max_length (limits.bodyBytes);

    set_pre_routing_handler ([] (const httplib::Request&, httplib::Response& response)
    {
        auto* context = httpLibCurrentRequest;
        if (context == nullptr)
            return HandlerResponse::Unhandled;

        // These come before the status is looked at, so a refusal carries them too.
        for (auto& header : context->replyHeaders)
            response.set_header (header.first.c_str(), header.second);

        if (context->status == 0)
            return HandlerResponse::Unhandled;

        response.status = context->status;
        return HandlerResponse::Handled;
    });

    // A refused request is answered before its body is invited.
    set_expect_100_continue_handler ([] (const httplib::Request&, httplib::Response& response)
    {
        auto* context = httpLibCurrentRequest;
        if (context == nullptr || context->status == 0)
            return 100;
        response.status = context->status;
        return context->status;
    });
}

// stopServing() does not wait for the threads, so serve() must have returned before the object is
// destroyed.
QLHTTPLibServer::~QLHTTPLibServer()
{
    stopServing();
    for (int fd : wakePipe)
        if (fd >= 0)
            ::close (fd);
}

// Blocks its caller for the whole run. The flags are set again at the start, so the server can
// serve once more after a stop.
bool QLHTTPLibServer::serve()
{
    stopping = false;
    {
        const std::lock_guard<std::mutex> guard (lock);
        accepting = true;
    }

    reader = std::thread ([this]
    {
        ::pthread_setname_np (::pthread_self(), "httpreader");
        readerLoop();
    });
    {
        // The reader is already running and may start workers too, so the first ones are also
        // started under the lock. The count begins at 0 because an earlier run leaves its own
        // number behind.
        const std::lock_guard<std::mutex> guard (lock);
        idleWorkers = 0;
        for (int i = 0; i < std::max (1, limits.workers); ++i)
            startWorker();
    }

    // The library listens with a backlog of five: while its accept loop waits for the processor
    // (it runs below normal priority), a sixth peer would have its connection dropped and
    // retried seconds later. Listening again only changes the backlog.
    ::listen (svr_sock_, SOMAXCONN);

    const bool result = listen_after_bind();

    // The accept loop can also end without stopServing(), so the whole shutdown is carried out
    // here in any case.
    stopping = true;
    {
        const std::lock_guard<std::mutex> guard (lock);
        accepting = false;
        // Makes a worker's pending poll or send end at once; otherwise the join below could last
        // as long as a slow peer's reply.
        for (int fd : inWorkers)
            ::shutdown (fd, SHUT_RDWR);
    }
    wakeReader();
    readyChanged.notify_all();

    reader.join();
    for (auto& worker : workers)
        worker.join();
    workers.clear();

    const std::lock_guard<std::mutex> guard (lock);
    // Connections still queued are destroyed here, which closes their sockets.
    incoming.clear();
    ready.clear();
    return result;
}

// Under the lock; the workers are joined only after the reader, the one other starter, ended.
void QLHTTPLibServer::startWorker()
{
    try
    {
        workers.emplace_back ([this]
        {
            ::pthread_setname_np (::pthread_self(), "httpworker");
            workerLoop();
        });
        // Counted before the thread has run, so the reader's loop sees the new worker at once.
        // When the thread cannot be created, the exception skips this line and the request waits
        // for a worker that exists.
        ++idleWorkers;
    }
    catch (const std::system_error&)
    {
    }
}

// Only signals and returns: the threads are joined in serve(), which comes back once the accept
// loop has ended.
void QLHTTPLibServer::stopServing()
{
    stopping = true;
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (int fd : inWorkers)
            ::shutdown (fd, SHUT_RDWR);
    }
    wakeReader();
    readyChanged.notify_all();
    stop();
}

void QLHTTPLibServer::wakeReader()
{
    if (wakePipe[1] >= 0)
    {
        const char byte = 1;
        // The result does not matter: a full pipe already holds bytes that wake the reader.
        [[maybe_unused]] const auto n = ::write (wakePipe[1], &byte, 1);
    }
}

// Takes over the socket from the library and returns at once, despite the name; the Connection
// closes it later. It runs on the accept thread.
bool QLHTTPLibServer::process_and_close_socket (socket_t sock)
{
    auto connection = std::make_unique<Connection>();
    connection->fd = sock;
    ::fcntl (sock, F_SETFL, ::fcntl (sock, F_GETFL) | O_NONBLOCK);

    sockaddr_storage address {};
    socklen_t length = sizeof (address);
    if (::getsockname (sock, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        connection->info.localAddress = httpLibAddressText (address, length, connection->info.localPort);
    // getsockname has overwritten the length with the size of its own answer, so it is set back to
    // the full buffer.
    length = sizeof (address);
    if (::getpeername (sock, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        connection->info.remoteAddress = httpLibAddressText (address, length, connection->info.remotePort);

    connection->since = HttpClock::now();
    handToReader (std::move (connection));
    return true;
}

void QLHTTPLibServer::handToReader (std::unique_ptr<Connection> connection)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Checked under the lock in which serve() clears `accepting`, so nothing can enter
        // `incoming` after serve() has emptied it.
        if (! accepting || stopping.load())
            return;   // closed with the connection
        incoming.push_back (std::move (connection));
    }
    wakeReader();
}

void QLHTTPLibServer::readerLoop()
{
    // This list belongs to the reader thread alone and needs no lock.
    std::vector<std::unique_ptr<Connection>> waiting;
    std::vector<pollfd> entries;
    char chunk[16384];

    const auto deadlineOf = [this] (const Connection& c)
    {
        // With the default limits a silent connection has 5000 ms from `since`, one that has begun
        // its request 10000. The request's limit is read afresh each time, so a change applies to
        // connections already waiting.
        return c.since + std::chrono::milliseconds (c.started ? requestMilliseconds.load() : limits.idleMilliseconds);
    };

    while (! stopping.load())
    {
        std::vector<std::unique_ptr<Connection>> arrived;
        {
            const std::lock_guard<std::mutex> guard (lock);
            arrived.swap (incoming);
        }

        std::vector<std::unique_ptr<Connection>> whole;

        for (auto& c : arrived)
        {
            // A connection back from a worker may hold the next request already.
            if (! c->buffer.empty())
            {
                c->frame = QLHTTPRequestRules::frameRequest (c->buffer.data(), c->buffer.size(), limits.headerBytes, limits.bodyBytes);
                if (c->frame.state != QLHTTPRequestRules::Frame::State::incomplete)
                {
                    whole.push_back (std::move (c));
                    continue;
                }
            }
            waiting.push_back (std::move (c));
        }

        // Past the limit the connection that has waited longest gives way: a peer that sends
        // its request at once is never kept out by ones that do not.
        while (waiting.size() > limits.pendingConnections)
        {
            auto oldest = std::min_element (waiting.begin(), waiting.end(),
                                            [] (const auto& a, const auto& b) { return a->since < b->since; });
            waiting.erase (oldest);
        }

        // Entry 0 is the wake pipe, so `waiting[i]` belongs to `entries[i + 1]`. The list is built
        // after arrivals and removals, and `waiting` must not change until the results are used.
        entries.assign (1, pollfd { wakePipe[0], POLLIN, 0 });
        int wait = 1000;
        for (auto& c : waiting)
        {
            entries.push_back (pollfd { c->fd, POLLIN, 0 });
            wait = std::min (wait, httpLibMillisecondsUntil (deadlineOf (*c)));
        }

        // With a request already whole there is no waiting. The `revents` are then still 0, so
        // this round only checks deadlines, and sockets are read in the next.
        if (whole.empty())
            ::poll (entries.data(), (nfds_t) entries.size(), wait);

        // Emptied completely, so that many wakes count as one and poll does not return at once for
        // old bytes.
        if (entries[0].revents != 0)
            while (::read (wakePipe[0], chunk, sizeof (chunk)) > 0) {}

        const auto now = HttpClock::now();
        std::vector<std::unique_ptr<Connection>> still;

        for (size_t i = 0; i < waiting.size(); ++i)
        {
            auto& c = waiting[i];
            bool closed = false;

            if (entries[i + 1].revents != 0)
            {
                // No request needs more than this: the header ends within its limit or is cut
                // there, and a longer body is refused. What lies beyond stays in the socket.
                const auto cap = limits.headerBytes + limits.bodyBytes;
                for (;;)
                {
                    if (c->buffer.size() >= cap)
                        break;
                    const auto n = ::recv (c->fd, chunk, std::min (sizeof (chunk), cap - c->buffer.size()), MSG_DONTWAIT);
                    if (n > 0)
                    {
                        // Only the first byte moves `since`. Later pieces do not, so sending
                        // slowly gains a peer no time.
                        if (! c->started)
                        {
                            c->started = true;
                            c->since = now;
                        }
                        c->buffer.append (chunk, (size_t) n);
                        continue;
                    }
                    if (n < 0 && errno == EINTR)
                        continue;
                    // The peer's end (a half-close, after which it still reads the reply) leaves
                    // what it sent before it to be answered.
                    if (n == 0)
                        c->peerEnded = true;
                    else
                        closed = errno != EAGAIN && errno != EWOULDBLOCK;
                    break;
                }

                if (! closed && ! c->buffer.empty())
                {
                    // A header already read is not read again for each piece of its body.
                    if (c->frame.headerEnd != 0)
                    {
                        // For a header of 200 bytes and a body of 1000, `requestEnd` is 1200, and
                        // the request is complete once the buffer holds that many.
                        if (c->buffer.size() >= c->frame.requestEnd)
                            c->frame.state = QLHTTPRequestRules::Frame::State::complete;
                    }
                    else
                    {
                        c->frame = QLHTTPRequestRules::frameRequest (c->buffer.data(), c->buffer.size(), limits.headerBytes,
                                                                     limits.bodyBytes, c->frame.resumeAt);
                    }

                    if (c->frame.state != QLHTTPRequestRules::Frame::State::incomplete)
                    {
                        whole.push_back (std::move (c));
                        // `c` is empty after the move, so the checks below must not be reached.
                        continue;
                    }
                }
            }

            if (closed || c->peerEnded)
                continue;   // the peer went, or ended before its request was whole: nothing to answer

            // Tested after reading, so a request that became whole in this round is served even if
            // its time has just run out.
            if (now >= deadlineOf (*c))
            {
                if (c->started)
                    httpLibSendTimeout (c->fd);
                continue;
            }

            still.push_back (std::move (c));
        }

        // Connections that were not moved on stay in the old list, now in `still`, and close when
        // it ends with this round.
        waiting.swap (still);

        if (! whole.empty())
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                for (auto& c : whole)
                    ready.push_back (std::move (c));
                // With 8 workers busy and one request ready, 1 > 0 starts a ninth; it counts as
                // idle, so the loop stops. Added workers stay until serving ends.
                while ((int) ready.size() > idleWorkers && (int) workers.size() < std::max (limits.workers, limits.maxWorkers))
                    startWorker();
            }
            readyChanged.notify_all();
        }
    }
}

void QLHTTPLibServer::workerLoop()
{
    for (;;)
    {
        std::unique_ptr<Connection> connection;
        {
            std::unique_lock<std::mutex> guard (lock);
            readyChanged.wait (guard, [this] { return stopping.load() || ! ready.empty(); });
            if (stopping.load())
                return;
            connection = std::move (ready.front());
            ready.pop_front();
            // Entered under the same lock as the check of `stopping`: a stop either finds this
            // socket and shuts it down, or the worker has already returned.
            inWorkers.insert (connection->fd);
            --idleWorkers;
        }

        const bool keep = serveOne (*connection);

        {
            const std::lock_guard<std::mutex> guard (lock);
            // Must come before the connection can close: the system may give the same number to a
            // new socket, which a stop would then shut down through the stale entry.
            inWorkers.erase (connection->fd);
            ++idleWorkers;
        }

        if (! keep || stopping.load())
            continue;   // closed with the connection

        // Keeps what the peer sent ahead: of 500 bytes with `requestEnd` at 300, the last 200
        // become the start of the next request.
        connection->buffer.erase (0, connection->frame.requestEnd);
        connection->frame = {};
        connection->started = false;
        connection->since = HttpClock::now();
        handToReader (std::move (connection));
    }
}

// Returns whether the connection may carry another request. The frame must be complete or refused,
// since the stream has no way to fetch more bytes.
bool QLHTTPLibServer::serveOne (Connection& connection)
{
    HttpLibRequestStream stream (connection, limits, stopping);
    HttpLibRequestContext context;

    const bool refusedByFrame = connection.frame.state == QLHTTPRequestRules::Frame::State::refused;
    // A header that never ended leaves nothing known of what follows it.
    const bool unframed = connection.frame.headerEnd == 0;
    // `last` makes the library announce the close in its reply. After a refusal the unread body
    // would otherwise be taken for the next request.
    const bool last = ++connection.served >= limits.requestsPerConnection || refusedByFrame || unframed
                      || connection.peerEnded;

    httpLibCurrentRequest = &context;
    bool closed = false;
    process_request (stream, last, closed, [&] (httplib::Request& request)
    {
        // Called by the library once it has parsed the header. A refusal from the frame comes
        // first, and checkRequest is then not asked.
        int status = refusedByFrame ? connection.frame.status : 0;
        if (status == 0 && checkRequest)
            status = checkRequest (request, connection.info, context.replyHeaders);
        context.status = status;

        // The reply says the connection ends: a refused request's body is never read.
        if (status != 0)
        {
            request.headers.erase ("Connection");
            request.headers.emplace ("Connection", "close");
        }
    });
    // The context lives on this call's stack, while the thread goes on to other requests.
    httpLibCurrentRequest = nullptr;

    return ! last && ! closed && context.status == 0 && ! stream.hasFailed();
}
