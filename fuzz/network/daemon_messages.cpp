// The directory daemon client's receive path: any bytes, in pieces of any size, are cut at
// "</message>" and parsed, giving signals, alerts or log lines, never a crash.
#include "FuzzSupport.h"

#include "network/daemon/QLDaemonHQ.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    qlfuzz::silenceAlerts();

    // The first byte chooses the read size, as the socket would hand the bytes over.
    const size_t piece = size > 0 ? (size_t) data[0] % 64 + 1 : 1;
    QLDaemonHQ client;
    for (size_t at = 1; at < size; at += piece)
        client.receive (reinterpret_cast<const char*> (data) + at, std::min (piece, size - at));

    // What the client posted runs and is dropped with the client.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    return 0;
}
