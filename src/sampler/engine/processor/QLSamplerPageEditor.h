#pragma once

#include "QLJuce.h"

#include <memory>

class QLSamplerMainPage;

/**
    The sampler page as the processor's editor: what createEditor gives a host. It owns the page,
    takes its size and keeps it filling the editor. Message thread only.
*/
class QLSamplerPageEditor final : public juce::AudioProcessorEditor
{
public:
    QLSamplerPageEditor (juce::AudioProcessor& processor, std::unique_ptr<QLSamplerMainPage> page);
    ~QLSamplerPageEditor() override;

    QLSamplerMainPage& getPage() const noexcept  { return *page; }

    void resized() override;

private:
    std::unique_ptr<QLSamplerMainPage> page;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerPageEditor)
};
