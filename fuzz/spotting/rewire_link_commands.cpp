// The ReWire device's end of the link: whatever the main program's end writes arrives as
// numbered commands with payloads. The input is a run of commands (a code byte, a length byte,
// that many payload bytes), each handed to the device's command handler as the channel would.
#include "FuzzSupport.h"

#include "foundation/shm/SHMMessageConnection.h"
#include "rewire/QLSHMStandaloneHost.h"
#include "rewire/Streamer.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();

    static Streamer streamer;
    static QLSHMStandaloneHost host (streamer);
    // An end nobody joins: replies queue up in it and go nowhere.
    SHMMessageConnection channel (false, {}, -1);

    size_t at = 0;
    while (at + 2 <= size)
    {
        SHMMessage message;
        message.type = data[at] & 0x1f;
        message.messageId = 7;
        const size_t length = std::min<size_t> (data[at + 1], size - at - 2);
        message.payload.assign (data + at + 2, data + at + 2 + length);
        host.handleClientCommand (&channel, &message);
        at += 2 + length;
    }
    streamer.flush();
    return 0;
}
