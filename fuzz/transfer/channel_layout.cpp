// The read chain's channel-layout mapping: a source's "ChannelLayout" text (from the file's
// metadata) reordered into the canonical channel order. The first byte picks the chain's channel
// count (1 to 25); every mapped channel must land on a channel the chain carries.
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"

#include "transfer/conversion/QLFileTransfer.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const int channels = 1 + input.selector % 25;

    // A transfer's read chain is costly to build (converter, matrix, rack): one per channel count
    // for the whole run, its mapping put back to the identity before each input.
    static auto* app = []
    {
        QLApplication::setSupportFolderOverride (qlfuzz::scratchFolder ("channel_layout"));
        // Never destroyed: the model writes its files when it goes, which at exit would run
        // after the statics it uses.
        return new QLApplication::Ptr (QLApplication::getInstance());
    }();
    juce::ignoreUnused (app);
    static QLFileTransfer* transfers[25] = {};   // never destroyed, like the model they read
    auto*& made = transfers[channels - 1];
    if (made == nullptr)
        made = new QLFileTransfer (channels, channels);
    auto& transfer = *made;
    transfer.resetChannelMapping();
    transfer.mapChannelLayout (qlfuzz::text (input.bytes, input.length));

    const auto mapping = transfer.getChannelMapping();
    if (mapping.size() != channels)
        std::abort();
    for (auto output : mapping)
        if (output < 0 || output >= channels)
            std::abort();
    return 0;
}
