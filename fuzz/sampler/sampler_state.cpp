// The sampler's state as rack-state files, ".fe88" patches and preset rows carry it: the bytes as
// a SamplerPreset (through QLProtoCodec), each container (the first four) restored into a slot
// with no audio providers, and the state written again; and, with the first byte odd, a sound's
// "_Regions" text re-expressed by the loader. Any input gives finite region fractions.
#include "FuzzGui.h"

#include "foundation/values/QLCFDictionary.h"
#include "protocol/codec/QLProtoCodec.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "sampler/engine/slot/QLSynthesiser.h"

#include "sampler.pb.h"
#include "sampler.ql.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    qlfuzz::startGui();
    if (size == 0)
        return 0;

    if ((data[0] & 1) != 0)
    {
        QLCFDictionary metadata;
        metadata.setString (qlfuzz::text (data + 1, size - 1), "_Regions");
        const auto regions = QLSynthLoaderThread::normaliseRegions (metadata);
        for (const auto& region : regions)
            if (! std::isfinite ((double) region["in"]) || ! std::isfinite ((double) region["out"]))
                __builtin_trap();
        return 0;
    }

    SamplerPreset preset;
    if (! QLProtoCodec::parse (preset, data + 1, size - 1))
        return 0;

    for (int i = 0; i < juce::jmin (4, preset.slots_size()); ++i)
    {
        QLSynthesiser slot (i);
        slot.yieldDuringRestore = false;
        QLSamplerSoundSources sources;
        slot.restoreFromContainer (preset, preset.slots (i), sources, true);
        SamplerContainer written;
        slot.writeToContainer (written, false);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return 0;
}
