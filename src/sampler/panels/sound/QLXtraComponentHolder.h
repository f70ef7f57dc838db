#pragma once

#include "QLJuce.h"

#include <memory>

class QLFlexNode;
class QLFXBase;
class QLJoystick;
class SamplerValue;

/**
    The "XTRA" frame of a layer's sound controls, holding the layer's XY joystick. The pad's two
    values are those of "layer_joyx" and "layer_joyy", filed with the sound controls panel, so
    moving it sends both to the sampler. It starts where the layer tree has them (0.5 each when
    absent) and stays square. Message thread only.
*/
class QLXtraComponentHolder : public juce::Component
{
public:
    QLXtraComponentHolder (juce::ValueTree layerTree, QLFXBase* fxBase);
    ~QLXtraComponentHolder() override;

    QLJoystick& getJoystick() const noexcept  { return *joystick; }
    SamplerValue& getJoyX() const noexcept    { return *joyX; }
    SamplerValue& getJoyY() const noexcept    { return *joyY; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<QLJoystick> joystick;
    std::unique_ptr<SamplerValue> joyX, joyY;
    QLFlexNode* const root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLXtraComponentHolder)
};
