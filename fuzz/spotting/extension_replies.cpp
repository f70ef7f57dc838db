// The DAW extensions' replies: the bytes arrive on a local socket, are cut into frames (magic,
// length, payload) and each payload is read as a ServerMessage, whose texts are then taken as the
// connectors take them.
#include "FuzzSupport.h"

#include "platform/sockets/QLLocalSockets.h"
#include "platform/text/QLUTF8Text.h"
#include "protocol/reaper/QLReaperMessages.h"
#include "spotting/connectors/QLDAWConnections.h"

#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();

    int pair[2];
    if (::socketpair (AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;

    // A socket pair holds far more than a fuzz input, so everything is written before reading.
    qlsock::writeAll (pair[0], data, size);
    ::shutdown (pair[0], SHUT_WR);

    std::vector<std::uint8_t> payload;
    while (qlsock::readExtensionFrame (pair[1], payload, 0, 0) == qlsock::ReadResult::ok)
    {
        if (auto reply = QLDAWConnection::parseReply (payload.data(), payload.size()))
        {
            QLUTF8Text::toString (reply->response().text().c_str());
            QLUTF8Text::toString (reply->error_message().error_text().c_str());
            QLReaperMessages::isExpectedVersion (*reply, QLReaperMessages::reaperVersion);
            reply->session_response().sample_rate();
        }
    }

    ::close (pair[0]);
    ::close (pair[1]);
    return 0;
}
