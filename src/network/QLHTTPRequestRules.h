#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/**
    What the HTTP command server decides from a request's bytes and headers before any handler
    runs; plain functions of their input, so that each rule can be tried on its own.

    Framing: where a request in the bytes received so far ends (its header, then the body its
    Content-Length gives), so that a request reaches a worker only once it is whole, and how it
    must be refused when it can never be served (a body over the limit, a body in chunks, a
    length that is not one number). The header ends at the first line that is only CR LF, as the
    HTTP library reads it; a header that grows past its limit without ending is handed on
    cut at the limit, and the library refuses it (400, or 414 for a long request line).

    Hosts: the names a request may give in Host (and Origin) to reach this server: the loopback
    names, the address the connection reached and the machine's own names, each with the port.
    Anything else is a page that reached the server through a name it does not own (DNS
    rebinding), or a request meant for somebody else.
*/
namespace QLHTTPRequestRules
{
struct Frame
{
    enum class State
    {
        incomplete,   // more bytes are needed
        complete,     // `requestEnd` bytes hold the whole request
        refused       // the header is whole but the request must be refused with `status`
    };

    State state = State::incomplete;
    std::size_t headerEnd = 0;    // bytes of the request line and header, blank line included
    std::size_t requestEnd = 0;   // bytes of the whole request (header and body)
    int status = 0;               // for refused: 400, 411 or 413
    std::size_t resumeAt = 0;     // while the header has not ended: where a later look goes on
};

/** Reads the framing of the request at the start of `bytes`. While bytes arrive, `resumeAt` of
    the last incomplete frame lets the look for the header's end go on where it stopped, so that
    a header arriving in small pieces is read once, not once per piece. */
Frame frameRequest (const char* bytes, std::size_t size, std::size_t headerLimit, std::size_t bodyLimit,
                    std::size_t resumeAt = 0);

/** The value of Host as it names a server: a name (lower case, as given otherwise) or an address
    ("[...]" kept for IPv6) and the port (80 when none is given). False when the text is not
    one host with an optional decimal port. */
bool splitHost (const std::string& value, std::string& name, int& port);

/** Whether Host `value` names this server on `port`: "localhost", "127.0.0.1", "[::1]", the
    connection's local address (`localAddress`, "[...]" for IPv6) or one of `ownNames` (compared
    without regard to case). */
bool isOwnHost (const std::string& value, int port, const std::string& localAddress,
                const std::vector<std::string>& ownNames);

/** Whether Origin `value` is this server itself: "http://" and a host that isOwnHost takes,
    with nothing after it. "null" and every other scheme are foreign. */
bool isOwnOrigin (const std::string& value, int port, const std::string& localAddress,
                  const std::vector<std::string>& ownNames);
}
