#include "QLTestSupport.h"

#include "sampler/engine/effectbase/QLScopedDenormalFlush.h"
#include "transfer/conversion/QLFinalAudioSource.h"

#include <cfenv>

namespace
{
/** Records whether denormals were flushed while it rendered, and moves the rounding mode, as a
    badly behaved stage might. */
class QLDenormalProbeSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        const auto mask = QLScopedDenormalFlush::denormalControlMask;
        flushedInside = (QLScopedDenormalFlush::getControlWord() & mask) == mask;
        std::fesetround (FE_DOWNWARD);
        info.clearActiveBufferRegion();
    }
    bool flushedInside = false;
};
}

TEST (QLFinalAudioSource, BlockRunsWithDenormalsFlushedAndRestoresOnlyTheDenormalControl)
{
    const uint32_t saved = QLScopedDenormalFlush::getControlWord();
    QLScopedDenormalFlush::setControlWord (saved & ~QLScopedDenormalFlush::denormalControlMask);

    QLDenormalProbeSource probe;
    QLFinalAudioSource final (&probe, false);
    juce::AudioBuffer<float> block (2, 64);
    final.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 64));

    EXPECT_TRUE (probe.flushedInside);
    EXPECT_EQ (QLScopedDenormalFlush::getControlWord() & QLScopedDenormalFlush::denormalControlMask, 0u);
    // The block's own change of rounding stays: only the denormal bits go back.
    EXPECT_EQ (std::fegetround(), FE_DOWNWARD);

    std::fesetround (FE_TONEAREST);
    QLScopedDenormalFlush::setControlWord (saved);
}
