#pragma once

#include "QLJuce.h"

#include <memory>

class QLSamplerFXHolder;
class QLSamplerFXPage;

/**
    The sampler page's "MASTER EFFECTS" panel: a tab centred on its top edge and a rounded body
    around an effects strip of the layers' kind, whose page carries no panels yet. The page adds
    it without bounds, so it shows only once given a size. Message thread only.
*/
class QLMasterFxView : public juce::Component
{
public:
    QLMasterFxView();
    ~QLMasterFxView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    QLSamplerFXHolder* getFxHolder() const noexcept  { return fxHolder.get(); }
    QLSamplerFXPage* getFxPage() const noexcept      { return fxPage.get(); }

    static constexpr juce::uint32 frameColour = 0xff2c3437, titleColour = 0xffdddddd;

private:
    std::unique_ptr<QLSamplerFXHolder> fxHolder;
    std::unique_ptr<QLSamplerFXPage> fxPage;

    JUCE_DECLARE_NON_COPYABLE (QLMasterFxView)
};
