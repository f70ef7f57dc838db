#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/**
    Who owns the other end of a TCP connection on this machine, from the kernel's socket tables
    (/proc/net/tcp and /proc/net/tcp6). A Unix socket tells its peer's user (SO_PEERCRED); a TCP
    connection on the loopback does not, so a local server that must answer only its own user
    looks the peer's socket up there: the line whose local end is the peer's address and port and
    whose remote end is the server's names the peer's user in its uid column.

    The tables are outside input read through one guarded parser: every line is checked field by
    field (hex addresses of 8 or 32 digits, ports of 4, a decimal uid that fits), a line that is
    not of that shape is passed over, and a file is read only up to maxTableBytes. A connection
    that two lines name with different users, or none, has no known owner: the caller then
    treats the peer as a stranger.

    Plain C++ over POSIX, like the rest of platform/sockets.
*/
namespace qlsock
{
/** One end of a TCP connection: an IPv6 address (IPv4 ones in their mapped form, ::ffff:a.b.c.d,
    so that a socket of either table compares the same) and a port. */
struct TcpEndpoint
{
    std::array<std::uint8_t, 16> address {};
    int port = 0;

    bool operator== (const TcpEndpoint& other) const noexcept  { return port == other.port && address == other.address; }
};

/** The endpoint of a numeric address as servers write it ("127.0.0.1", "::1", "[::1]",
    "::ffff:127.0.0.1") and a port; nothing for anything else or a port outside 0 to 65535. */
std::optional<TcpEndpoint> tcpEndpoint (const std::string& numericAddress, int port);

/** The most bytes of one socket table that are read. */
constexpr std::size_t maxTableBytes = 64u * 1024u * 1024u;

/** The uid of the socket whose local end is `local` and remote end `remote`, from the text of
    a socket table (/proc/net/tcp or tcp6, in the byte order of this machine, which is how the
    kernel writes it); nothing when no line or lines with different uids name that pair. */
std::optional<unsigned int> findTcpSocketOwner (std::string_view table, const TcpEndpoint& local, const TcpEndpoint& remote);

/** The user of the peer of a connection this process accepted, given the connection's two ends
    as the server sees them, from both of the kernel's tables; nothing when they do not tell it
    (or disagree). */
std::optional<unsigned int> tcpPeerOwner (const TcpEndpoint& server, const TcpEndpoint& peer);
}
