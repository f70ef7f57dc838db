#include "platform/sockets/QLTcpSocketTable.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qlsock
{
namespace
{
int hexDigit (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/** Exactly `digits` hex digits (at most 8) as a number; nothing for anything else. */
std::optional<std::uint32_t> hexNumber (std::string_view text, std::size_t digits)
{
    if (text.size() != digits || digits == 0 || digits > 8)
        return {};
    std::uint32_t value = 0;
    for (const char c : text)
    {
        const int d = hexDigit (c);
        if (d < 0)
            return {};
        value = (value << 4) | (std::uint32_t) d;
    }
    return value;
}

/** "ADDRESS:PORT" as the tables write an end: the address as 1 or 4 words of 8 hex digits, each
    the machine's reading of 4 address bytes as a number, and the port as 4 hex digits. */
std::optional<TcpEndpoint> parseTableEnd (std::string_view text)
{
    const auto colon = text.find (':');
    if (colon == std::string_view::npos)
        return {};
    const auto address = text.substr (0, colon);
    const auto port = hexNumber (text.substr (colon + 1), 4);
    if (! port || (address.size() != 8 && address.size() != 32))
        return {};

    std::uint8_t bytes[16] {};
    for (std::size_t word = 0; word < address.size() / 8; ++word)
    {
        const auto value = hexNumber (address.substr (word * 8, 8), 8);
        if (! value)
            return {};
        std::memcpy (bytes + word * 4, &*value, 4);
    }

    TcpEndpoint end;
    end.port = (int) *port;
    if (address.size() == 8)
    {
        end.address[10] = end.address[11] = 0xff;
        std::memcpy (end.address.data() + 12, bytes, 4);
    }
    else
    {
        std::memcpy (end.address.data(), bytes, 16);
    }
    return end;
}

/** A decimal uid that fits 32 bits; nothing for anything else. */
std::optional<unsigned int> parseUid (std::string_view text)
{
    if (text.empty() || text.size() > 10)
        return {};
    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return {};
        value = value * 10 + (std::uint64_t) (c - '0');
    }
    if (value > 0xffffffffull)
        return {};
    return (unsigned int) value;
}

/** The next blank-separated field of the line from `at`, which moves past it. */
std::string_view nextField (std::string_view line, std::size_t& at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    const auto start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
        ++at;
    return line.substr (start, at - start);
}

/** A whole table file, up to maxTableBytes; empty when it cannot be read. The tables' files
    tell no size, so they are read until their end. */
std::string readTable (const char* path)
{
    std::string text;
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return text;

    char buffer[16384];
    while (text.size() < maxTableBytes)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append (buffer, std::min ((std::size_t) got, maxTableBytes - text.size()));
    }
    ::close (fd);
    return text;
}
}

std::optional<TcpEndpoint> tcpEndpoint (const std::string& numericAddress, int port)
{
    if (port < 0 || port > 65535)
        return {};

    auto bare = numericAddress;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr (1, bare.size() - 2);

    TcpEndpoint end;
    end.port = port;
    in_addr v4 {};
    in6_addr v6 {};
    if (::inet_pton (AF_INET, bare.c_str(), &v4) == 1)
    {
        end.address[10] = end.address[11] = 0xff;
        std::memcpy (end.address.data() + 12, &v4, 4);
        return end;
    }
    if (::inet_pton (AF_INET6, bare.c_str(), &v6) == 1)
    {
        std::memcpy (end.address.data(), &v6, 16);
        return end;
    }
    return {};
}

std::optional<unsigned int> findTcpSocketOwner (std::string_view table, const TcpEndpoint& local, const TcpEndpoint& remote)
{
    std::optional<unsigned int> owner;
    std::size_t lineStart = 0;

    while (lineStart < table.size())
    {
        auto lineEnd = table.find ('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = table.size();
        const auto line = table.substr (lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ..."; the
        // heading and anything else not of that shape is passed over.
        std::size_t at = 0;
        const auto slot = nextField (line, at);
        if (slot.size() < 2 || slot.back() != ':')
            continue;
        const auto localEnd = parseTableEnd (nextField (line, at));
        const auto remoteEnd = parseTableEnd (nextField (line, at));
        if (! localEnd || ! remoteEnd || ! (*localEnd == local) || ! (*remoteEnd == remote))
            continue;
        for (int skipped = 0; skipped < 4; ++skipped)
            nextField (line, at);
        const auto uid = parseUid (nextField (line, at));
        if (! uid)
            continue;

        // Two sockets cannot have the same two ends; tables that say so are not believed.
        if (owner && *owner != *uid)
            return {};
        owner = uid;
    }

    return owner;
}

std::optional<unsigned int> tcpPeerOwner (const TcpEndpoint& server, const TcpEndpoint& peer)
{
    std::optional<unsigned int> owner;
    for (const auto* path : { "/proc/net/tcp", "/proc/net/tcp6" })
    {
        const auto found = findTcpSocketOwner (readTable (path), peer, server);
        if (! found)
            continue;
        if (owner && *owner != *found)
            return {};
        owner = found;
    }
    return owner;
}
}
