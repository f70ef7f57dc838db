#include "sampler/engine/panner/QLPannerProcessor.h"

void QLPannerProcessor::processBlock (juce::AudioBuffer<float>& buffer)
{
    if (pendingModel != nullptr)
    {
        currentModel = pendingModel;
        pendingModel.reset();
    }

    if (inputFilteringOn)
    {
        const int channels = juce::jmin (2, buffer.getNumChannels());
        for (int c = 0; c < channels; ++c)
        {
            auto* data = buffer.getWritePointer (c);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                data[i] = inputFilters[c].process (data[i]);
        }
    }
}
