// The kernel's TCP socket tables (/proc/net/tcp and tcp6) as the HTTP command server reads them to
// find a loopback peer's user (qlsock::findTcpSocketOwner): the input is a table's text, looked
// up for the two connections the seeds name (IPv4 and IPv6 loopback, the ports 8080 and 41652,
// in either direction). An owner found is one the text spells in decimal, and the same every time.
#include "FuzzSupport.h"

#include "platform/sockets/QLTcpSocketTable.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string_view table (reinterpret_cast<const char*> (data), size);

    for (const auto* address : { "127.0.0.1", "[::1]", "::ffff:127.0.0.1" })
    {
        const auto server = qlsock::tcpEndpoint (address, 8080);
        const auto peer = qlsock::tcpEndpoint (address, 41652);
        if (! server || ! peer)
            __builtin_trap();

        for (const auto& [local, remote] : { std::pair { *peer, *server }, std::pair { *server, *peer } })
        {
            const auto owner = qlsock::findTcpSocketOwner (table, local, remote);
            if (owner != qlsock::findTcpSocketOwner (table, local, remote))
                __builtin_trap();
            if (owner && table.find (std::to_string (*owner)) == std::string_view::npos)
                __builtin_trap();
        }
    }
    return 0;
}
