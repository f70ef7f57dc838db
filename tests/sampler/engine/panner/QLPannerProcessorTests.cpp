#include "../../SamplerTestSupport.h"

#include "sampler/engine/panner/QLPannerProcessor.h"

TEST (QLPannerProcessor, NewProcessorPassesThroughAndHasNoModel)
{
    QLPannerProcessor panner;
    EXPECT_FALSE (panner.methodSelector);
    EXPECT_TRUE (panner.lowFrequencySendOn);
    EXPECT_FALSE (panner.inputFilteringOn);
    EXPECT_EQ (panner.getCurrentModel(), nullptr);
    EXPECT_EQ (panner.getPendingModel(), nullptr);
    EXPECT_EQ (panner.lowFrequencySendGain.getCurrentValue(), 0.0f);

    panner.inputFilteringOn = true;
    juce::AudioBuffer<float> block (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        block.setSample (0, i, (float) i / 64.0f);
        block.setSample (1, i, -0.5f);
    }
    const juce::AudioBuffer<float> original (block);
    panner.processBlock (block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (block.getSample (c, i), original.getSample (c, i));
    for (auto& f : panner.lowFrequencyFilters)
        EXPECT_EQ (f.process (0.25f), 0.25f);
}
