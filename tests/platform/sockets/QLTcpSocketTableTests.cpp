/*
 * Checks how the owner of a TCP connection is looked up in the text of the kernel's socket tables.
 * The first test feeds fixed tables to the lookup, so accepted and refused line shapes are pinned
 * without real sockets, and it also covers the addresses and ports an endpoint may be made from.
 * The second opens a real loopback connection within the process and asks who owns its client end,
 * which ties the fixed text to what the running kernel writes.
 */
#include "platform/sockets/QLTcpSocketTable.h"

#include "QLTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The tables as this machine's kernel writes them (little-endian: 127.0.0.1 reads 0100007F).
namespace
{
const char* const tcpTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 31337 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:A2B4 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 31338 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:1F90 0100007F:A2B4 01 00000000:00000000 00:00000000 00000000     0        0 31339 1 0000000000000000 20 4 30 10 -1\n"
    "   3: 0100007F:A2B5 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  99999999999 0 1 1\n"
    "   4: 0100007G:A2B6 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1002        0 1 1\n"
    "   5: 100007F:A2B7 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1003        0 1 1\n"
    "   6: 0100007F:A2B8 0100007F:1F90\n";

// An IPv6 address is four 32-bit words, each byte-swapped by itself: ::1 ends in 01000000, and the
// ffff of a mapped IPv4 address appears as FFFF0000 before 0100007F.
const char* const tcp6Table =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:A2B4 00000000000000000000000001000000:1F90 01 00000000:00000000 00:00000000 00000000  1004        0 1 1\n"
    "   1: 0000000000000000FFFF00000100007F:A2B9 0000000000000000FFFF00000100007F:1F90 01 00000000:00000000 00:00000000 00000000  1005        0 1 1\n";

// A bad address is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the default endpoint lets the caller go on.
qlsock::TcpEndpoint end (const char* address, int port)
{
    const auto made = qlsock::tcpEndpoint (address, port);
    EXPECT_TRUE (made.has_value()) << address;
    return made.value_or (qlsock::TcpEndpoint {});
}
}

TEST (QLTcpSocketTable, ThePeersLineNamesItsUserAndNothingElseDoes)
{
    const auto server = end ("127.0.0.1", 0x1F90);
    // An owner of 0 is root, a real answer, and differs from nullopt, which means no owner could
    // be told.
    struct Case { const char* name; const char* table; qlsock::TcpEndpoint local, remote; std::optional<unsigned int> owner; };
    const Case cases[] = {
        { "the peer's socket",                 tcpTable,  end ("127.0.0.1", 0xA2B4), server,                      1001u },
        { "the server's own end of it",        tcpTable,  server,                    end ("127.0.0.1", 0xA2B4),   0u },
        { "a port no line has",                tcpTable,  end ("127.0.0.1", 0xA2C0), server,                      std::nullopt },
        { "a uid past 32 bits",                tcpTable,  end ("127.0.0.1", 0xA2B5), server,                      std::nullopt },
        { "a digit that is no hex",            tcpTable,  end ("127.0.0.1", 0xA2B6), server,                      std::nullopt },
        { "an address of seven digits",        tcpTable,  end ("127.0.0.1", 0xA2B7), server,                      std::nullopt },
        { "a line cut short",                  tcpTable,  end ("127.0.0.1", 0xA2B8), server,                      std::nullopt },
        { "the IPv6 loopback",                 tcp6Table, end ("[::1]", 0xA2B4),     end ("::1", 0x1F90),         1004u },
        { "a mapped IPv4 peer of an IPv6 one", tcp6Table, end ("127.0.0.1", 0xA2B9), server,                      1005u },
        { "the IPv4 peer is not the IPv6 one", tcp6Table, end ("127.0.0.1", 0xA2B4), server,                      std::nullopt },
        { "an empty table",                    "",        end ("127.0.0.1", 0xA2B4), server,                      std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qlsock::findTcpSocketOwner (c.table, c.local, c.remote), c.owner) << c.name;

    // Two lines that give one connection two users are not believed.
    const std::string twice = std::string (tcpTable)
        + "   7: 0100007F:A2B4 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1009        0 1 1\n";
    EXPECT_EQ (qlsock::findTcpSocketOwner (twice, end ("127.0.0.1", 0xA2B4), server), std::nullopt);

    for (const auto* bad : { "", "localhost", "127.0.0.256", "[::1", "::g" })
        EXPECT_FALSE (qlsock::tcpEndpoint (bad, 80).has_value()) << bad;
    // 65536 is one past the largest 16-bit port; cut to 16 bits it would pass as port 0.
    EXPECT_FALSE (qlsock::tcpEndpoint ("127.0.0.1", 65536).has_value());
    EXPECT_FALSE (qlsock::tcpEndpoint ("127.0.0.1", -1).has_value());
}

TEST (QLTcpSocketTable, AConnectionOfThisProcessIsFoundInTheKernelsTablesAsThisUsers)
{
    const int listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    // The port is still 0, so the kernel picks a free one, and getsockname below has to read it
    // back before the client can connect.
    ASSERT_EQ (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ASSERT_EQ (::listen (listener, 1), 0);
    ASSERT_EQ (::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length), 0);
    const int client = ::socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ (::connect (client, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    sockaddr_in own {};
    // getsockname overwrites the length it is given, so it is set again before the second use.
    length = sizeof (own);
    ASSERT_EQ (::getsockname (client, reinterpret_cast<sockaddr*> (&own), &length), 0);

    const auto server = qlsock::tcpEndpoint ("127.0.0.1", ntohs (address.sin_port));
    const auto peer = qlsock::tcpEndpoint ("127.0.0.1", ntohs (own.sin_port));
    ASSERT_TRUE (server && peer);
    // The server's end goes first and the answer is the owner of the other end. Both sockets stay
    // open until after the lookup, so the connection is still in the table.
    EXPECT_EQ (qlsock::tcpPeerOwner (*server, *peer), std::optional<unsigned int> ((unsigned int) ::getuid()));

    ::close (client);
    ::close (listener);
}
