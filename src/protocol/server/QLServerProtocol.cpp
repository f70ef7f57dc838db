/*
 * Touches the default instances of the server messages once per process and keeps an atomic flag
 * of it.
 */
#include "protocol/server/QLServerProtocol.h"

#include "server/server.pb.h"

#include <atomic>
#include <mutex>

namespace
{
std::atomic<bool> registered { false };
}

void QLServerProtocol::registerFile()
{
    static std::once_flag once;

    std::call_once (once, []
    {
        GOOGLE_PROTOBUF_VERIFY_VERSION;

        (void) MetricData::default_instance();
        (void) UpdateRequest::default_instance();
        (void) DownloadRequest::default_instance();
        (void) DBPlaylistRequest::default_instance();
        (void) SpottingPlaylistRequest::default_instance();
        (void) LoginRequest::default_instance();

        // Set last, so that a reader seeing true knows the instances above exist.
        registered = true;
    });
}

bool QLServerProtocol::isRegistered() noexcept
{
    return registered;
}
