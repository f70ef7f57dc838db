/*
 * Builds and reads the plug-in channel's payloads, leaving encoding, parsing and the dropping of
 * unknown fields to QLProtoCodec; a reply that does not parse becomes false or nothing.
 */
#include "protocol/editorhost/QLPlugInMessages.h"

#include "protocol/codec/QLProtoCodec.h"

QLPlugInMessages::Block QLPlugInMessages::versionReply()
{
    plugin::proto::CurrentVersionResponse reply;
    reply.set_version (protocolVersion);
    return QLProtoCodec::serialize (reply);
}

bool QLPlugInMessages::isCompatibleVersionReply (const void* data, std::size_t size)
{
    const auto reply = QLProtoCodec::parsed<plugin::proto::CurrentVersionResponse> (data, size);
    return reply.has_value() && reply->version() == protocolVersion;
}

QLPlugInMessages::Block QLPlugInMessages::openPlugInRequest (const juce::String& pluginPath, int format)
{
    plugin::proto::OpenPlugIn request;
    request.set_path (pluginPath.toStdString());
    // A number the schema does not declare is sent as VST, because the receiver's parse would drop
    // an undeclared enum value.
    request.set_format (plugin::proto::OpenPlugIn::Format_IsValid (format) ? (plugin::proto::OpenPlugIn::Format) format
                                                                           : plugin::proto::OpenPlugIn::VST);
    return QLProtoCodec::serialize (request);
}

std::optional<juce::MemoryBlock> QLPlugInMessages::descriptionsOfReply (const void* data, std::size_t size)
{
    const auto reply = QLProtoCodec::parsed<plugin::proto::PlugInResponse> (data, size);
    if (! reply.has_value() || ! reply->has_descriptions())
        return std::nullopt;
    // Copies the bytes, since reply dies on return. Descriptions that are present but empty give
    // an empty block, not nullopt.
    return juce::MemoryBlock (reply->descriptions().data(), reply->descriptions().size());
}
