// The plug-in bridge's reader of the main program's requests: the selector picks the message
// type (0..7), the rest is the payload. Whatever the bytes, a request is read without crashing,
// and only a payload that parses as OpenPlugIn of a format the bridge examines becomes a scan.
#include "FuzzSupport.h"

#include "editorhost/QLBridgeRequest.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    const auto type = (int32_t) (input.selector & 7);
    const auto request = QLBridgeRequest::read (type, input.bytes, input.length);

    using Kind = QLBridgeRequest::Kind;
    switch (request.kind)
    {
        case Kind::openPlugIn:
            if (type != QLBridgeRequest::openPlugInType || QLBridgeRequest::formatName (request.format).isEmpty())
                std::abort();
            break;
        case Kind::shellCategories:
            if (type != QLBridgeRequest::wavesShellCategoriesType)
                std::abort();
            break;
        case Kind::quit:
            if (type != QLBridgeRequest::quitType)
                std::abort();
            break;
        case Kind::unreadable:
        case Kind::unknown:
            if (request.path.isNotEmpty())
                std::abort();
            break;
    }
    return 0;
}
