#pragma once

#include "QLJuce.h"
#include "sampler/panels/base/QLFXBase.h"

#include <memory>

class QLFlexNode;
class QLSamplerSlider;
class QLScrubToggleButton;
class QLTextSelector;

/**
    How the pitch wheel acts on a layer: in bend mode the bend range up ("UP") and down ("DOWN"),
    in scrub mode the top scrub speeds forwards ("FWD MAX SPEED") and backwards ("RVS MAX SPEED"),
    and the bend lag ("LAG") in both. The BEND / SCRUB switch ("layer_scrub") chooses the mode;
    the panel follows the layer tree's "layer_scrub", however it changes, and collapses the other
    mode's rows. Every control carries its parameter id as its name and is registered with the
    QLFXBase, which writes the changes. Message thread only.
*/
class QLPitchChoiceComponent : public QLFXBase, private juce::Value::Listener
{
public:
    explicit QLPitchChoiceComponent (QLLayerParameterHolder& layer);
    ~QLPitchChoiceComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isScrubMode() const noexcept  { return scrubMode; }

private:
    void valueChanged (juce::Value&) override;
    void buildLayout();
    void applyMode();

    QLFlexNode* root = nullptr;
    QLFlexNode* bendGroup = nullptr;
    QLFlexNode* scrubGroup = nullptr;

    std::unique_ptr<QLSamplerSlider> bendUpSlider, bendDownSlider, lagSlider;
    std::unique_ptr<QLScrubToggleButton> scrubToggle;
    juce::Label upLabel, downLabel, lagLabel;
    std::unique_ptr<QLTextSelector> scrubForwardSelector, scrubBackSelector;
    juce::Label forwardLabel, backLabel;
    juce::Value scrubValue;
    juce::Font labelFont;
    bool scrubMode = false;

    JUCE_DECLARE_NON_COPYABLE (QLPitchChoiceComponent)
};
