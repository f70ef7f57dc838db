#pragma once

#include "QLJuce.h"

#include "editorhost.ql.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <optional>

/**
    The payloads of the "QLPlugIn" channel between the main program and the plug-in bridge:
    the version handshake (bridge's type 1 message, answered with "1.2") and the scan of one
    plug-in file (type 2: OpenPlugIn out, PlugInResponse back).
*/
struct QLPlugInMessages
{
    using Block = boost::shared_ptr<juce::MemoryBlock>;

    static constexpr const char* protocolVersion = "1.2";

    /** The main program's reply to the bridge's connect message. */
    static Block versionReply();

    /** The bridge's check of that reply: true only for exactly protocolVersion. */
    static bool isCompatibleVersionReply (const void* data, std::size_t size);

    /** A scan request; the format is always written (1 VST 2, the main program's only one; 2 VST 3). */
    static Block openPlugInRequest (const juce::String& pluginPath, int format = 1);

    /** The BSON bytes of the descriptions in a scan reply; nothing when the reply does not
        parse or carries no descriptions (an empty reply: the scan found no plug-in). */
    static std::optional<juce::MemoryBlock> descriptionsOfReply (const void* data, std::size_t size);
};
