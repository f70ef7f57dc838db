#include "protocol/server/QLServerProtocol.h"

#include "server/server.pb.h"

#include <atomic>
#include <mutex>

namespace
{
std::atomic<bool> registered { false };
}

void registerServerProtocolFile()
{
    static std::once_flag once;

    std::call_once (once, []
    {
        GOOGLE_PROTOBUF_VERIFY_VERSION;

        // Imported files first, in import order, then this file's own first type.
        (void) MetricData::default_instance();
        (void) UpdateRequest::default_instance();
        (void) DownloadRequest::default_instance();
        (void) DBPlaylistRequest::default_instance();
        (void) SpottingPlaylistRequest::default_instance();
        (void) LoginRequest::default_instance();

        registered = true;
    });
}

bool isServerProtocolFileRegistered() noexcept
{
    return registered;
}
