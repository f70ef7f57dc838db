#pragma once

#include "QLJuce.h"

#include <cstddef>
#include <cstdint>

/**
    One request of the main program to the plug-in bridge, as read from a channel message: its
    kind, and for the two scan requests the plug-in path and format of their OpenPlugIn payload.
    Reading never fails on bad input: a scan whose payload is no OpenPlugIn, or of a format the
    bridge cannot examine, is a request kind of its own that the bridge answers with an empty reply.
*/
struct QLBridgeRequest
{
    enum class Kind
    {
        openPlugIn,            // type 2 with an OpenPlugIn of format 1 or 2
        quit,                  // type 3
        shellCategories,       // type 4; the path is empty when the payload is no OpenPlugIn
        unreadable,            // type 2 whose payload is no OpenPlugIn, or one of another format
        unknown                // any other type
    };

    /** The message types of the channel. */
    enum Type : int32_t { connectRequest = 1, openPlugInType = 2, quitType = 3, wavesShellCategoriesType = 4 };

    /** OpenPlugIn's formats that the bridge examines: VST 2 files and VST 3 bundles. */
    enum Format : int32_t { vst = 1, vst3 = 2 };

    Kind kind = Kind::unknown;
    juce::String path;
    int32_t format = vst;

    static QLBridgeRequest read (int32_t type, const uint8_t* payload, std::size_t size);

    /** The JUCE plug-in format name for an OpenPlugIn format ("VST", "VST3"), empty for others. */
    static juce::String formatName (int32_t format);
};
