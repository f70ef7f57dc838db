// What a peer of the HTTP command server sends before any handler runs: the framing of a request
// (where its header and the body it announces end, or why it is refused) over any bytes, at a
// few limits, and the Host and Origin texts as the server checks them. Any bytes give a frame
// inside the bytes, or an answer, never a crash.
#include "network/QLHTTPRequestRules.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    for (const auto [header, body] : { std::pair<size_t, size_t> { 64 * 1024, 64 * 1024 }, { 64, 16 }, { 1, 0 } })
    {
        const auto frame = QLHTTPRequestRules::frameRequest (bytes, size, header, body);
        if (frame.state == QLHTTPRequestRules::Frame::State::complete && frame.requestEnd > size)
            std::abort();
        if (frame.headerEnd > size || (frame.state == QLHTTPRequestRules::Frame::State::refused && frame.requestEnd != frame.headerEnd))
            std::abort();
        if (frame.state == QLHTTPRequestRules::Frame::State::complete && frame.headerEnd != 0 && frame.requestEnd - frame.headerEnd > body)
            std::abort();

        // The same header end when the bytes arrive in two pieces and the look goes on.
        const auto cut = size > 0 ? (size_t) data[0] % (size + 1) : 0;
        const auto first = QLHTTPRequestRules::frameRequest (bytes, cut, header, body);
        if (first.headerEnd == 0)
        {
            const auto resumed = QLHTTPRequestRules::frameRequest (bytes, size, header, body, first.resumeAt);
            if (resumed.headerEnd != frame.headerEnd || resumed.state != frame.state)
                std::abort();
        }
    }

    const std::string text (bytes, size);
    std::string name;
    int port = 0;
    if (QLHTTPRequestRules::splitHost (text, name, port) && (port < 1 || port > 65535 || name.empty()))
        std::abort();
    (void) QLHTTPRequestRules::isOwnHost (text, 8080, "127.0.0.1", { "studio" });
    (void) QLHTTPRequestRules::isOwnOrigin (text, 8080, "[::1]", { "studio" });
    return 0;
}
