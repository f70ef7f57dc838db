// A sampler sound's stored state: the regions tree (JUCE's binary value-tree form, read as the
// slot reader reads a sound's stored trees) through the round robin, and a drawn curve's value
// list (JSON) through the envelope. The first byte picks which; any input gives regions within
// 0..1 (or the whole sound) and finite curve readings for finite values.
#include "FuzzSupport.h"

#include "foundation/formats/QLValueTreeData.h"
#include "platform/text/QLJSONReader.h"
#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/sound/QLRoundRobinRegions.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    if (size == 0)
        return 0;

    if ((data[0] & 1) == 0)
    {
        auto tree = std::make_shared<juce::ValueTree> (QLValueTreeData::read (data + 1, size - 1));
        if (! tree->isValid())
            return 0;
        QLRoundRobinRegions regions;
        regions.setRegions (tree);
        for (int i = 0; i < 8; ++i)
        {
            const auto r = regions.nextRegion();
            if (! (r.first >= 0.0 && r.first <= 1.0 && r.second >= 0.0 && r.second <= 1.0))
                __builtin_trap();
            if (i == 3)
                regions.mirrorRegions();
        }
        return 0;
    }

    const QLEnvelope curve (QLJSONReader::read (qlfuzz::text (data + 1, size - 1)));
    for (float x : { -0.5f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 1.5f })
    {
        (void) curve.getValueAt (x);
        (void) curve.getWrappedValueAt (x * 7.0f);
    }
    return 0;
}
