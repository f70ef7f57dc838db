/*
 * Turns a channel message's type and payload into a request the bridge can switch on: the type
 * sets a provisional kind, which the payload can then confirm, and formatName decides which
 * formats count.
 */
#include "QLBridgeRequest.h"

#include "platform/text/QLUTF8Text.h"
#include "protocol/codec/QLProtoCodec.h"

#include "editorhost.ql.h"

QLBridgeRequest QLBridgeRequest::read (int32_t type, const uint8_t* payload, std::size_t size)
{
    QLBridgeRequest request;

    if (type == quitType)
    {
        request.kind = Kind::quit;
        return request;
    }

    if (type != openPlugInType && type != wavesShellCategoriesType)
        return request;

    // A shell's categories are answered whatever the payload: one that is no OpenPlugIn asks for
    // no file, and its answer is the empty record.
    request.kind = type == wavesShellCategoriesType ? Kind::shellCategories : Kind::unreadable;

    plugin::proto::OpenPlugIn message;
    if (! QLProtoCodec::parse (message, payload, size))
        return request;

    request.path = QLUTF8Text::toString (message.path().data(), (int) message.path().size());
    request.format = (int32_t) message.format();

    if (type == openPlugInType)
    {
        // A format other than 1 or 2, say 3, leaves the kind at unreadable, and the path is
        // dropped so that the request names no file.
        if (formatName (request.format).isNotEmpty())
            request.kind = Kind::openPlugIn;
        else
            request.path.clear();
    }
    return request;
}

juce::String QLBridgeRequest::formatName (int32_t format)
{
    switch (format)
    {
        case vst:   return "VST";
        case vst3:  return "VST3";
        default:    return {};
    }
}
