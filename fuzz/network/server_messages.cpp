// What the multi-user server sends a client, deciphered and parsed as the connection's thread
// receives it (QLServerClientBase::messageReceived): replies for no waiting request, alive
// probes (answered on a connection that is not open) and HTTP callbacks with their JSON handed
// to the owner. The first byte picks: bit 0 a session key (the rest is enciphered with it, as
// the server sends once logged in; a message that does not decipher is dropped), else clear.
#include "FuzzSupport.h"

#include "foundation/crypto/QLAESCrypt.h"
#include "network/QLServerClientBase.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    static int callbacks = 0;
    static auto* client = new QLServerClient ([] (const juce::String&, const juce::var&) { ++callbacks; });

    juce::MemoryBlock message (input.bytes, input.length);
    if ((input.selector & 1) != 0)
    {
        client->setSessionKey ("fuzz session");
        // Half of these arrive enciphered, as a server sends them; the others are whatever came.
        if ((input.selector & 2) != 0 && QLAESCrypt::encryptMemoryBlock ("fuzz session", message).failed())
            return 0;
    }
    else
    {
        client->setSessionKey ({});
    }

    client->messageReceived (message);
    return 0;
}
