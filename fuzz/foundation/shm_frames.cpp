// The shared-memory channel's frame reader: the peer's bytes arrive in the incoming queue in
// pieces of a size the first byte picks, so frames are cut at every point; requests are
// dispatched, replies matched or kept.
#include "FuzzSupport.h"

#include "foundation/shm/SHMMessageConnection.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    SHMMessageConnection connection (false, {}, 0);
    connection.onReceive = [] (SHMMessageConnection*, SHMMessage* message) { return message; };
    auto* raw = connection.getConnection();
    if (raw == nullptr)
        return 0;

    const size_t piece = 1 + (size_t) (input.selector & 0x3f);
    for (size_t offset = 0; offset < input.length && ! connection.hasFailed(); offset += piece)
    {
        raw->incoming.append (input.bytes + offset, std::min (piece, input.length - offset));

        SHMMessage* reply = nullptr;
        if (connection.run ((input.selector & 0x40) != 0 ? 2 : 0, &reply))
            break;
        if (reply != nullptr)
            connection.recycle (reply);
    }
    return 0;
}
