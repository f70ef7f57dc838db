#pragma once

#include "QLJuce.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/pages/theme/QLSamplerSliderFlags.h"

#include <functional>

/**
    The knob (or slider) of one sampler parameter, named after its id. It works on the normalised
    0..1 the layer trees and the engine's control queue carry; the parameter table's row gives its
    steps, its default (also what a double-click or an Alt-click returns to), its value text and
    two drawing hints: the centred arc and the readout. A right-button press goes to the
    right-click handler, or does nothing without one. An id that is not in the table gives an
    empty row: a continuous knob at 0. The owning panel registers it with its QLFXBase, which
    forwards changes to the engine. Message thread only.
*/
class QLSamplerSlider : public juce::Slider, public QLSamplerSliderFlags
{
public:
    QLSamplerSlider (const juce::String& parameterId, juce::Slider::SliderStyle style = juce::Slider::RotaryHorizontalVerticalDrag);
    ~QLSamplerSlider() override;

    /** Called instead of the normal handling for a right-button press; may be empty. */
    std::function<void (const juce::MouseEvent&)> rightClickHandler;

    /** Shows a value that came from the engine or a tree, normally without sending it back. */
    void setParameterValue (float value, juce::NotificationType notification);

    juce::String getTextFromValue (double value) override;
    void mouseDown (const juce::MouseEvent&) override;

    const SamplerParameterInfo& getParameterRow() const noexcept  { return row; }
    /** The row's default as a normalised value. */
    double getNormalisedDefault() const noexcept  { return normalisedDefault; }
    /** The parameter value of a knob value. */
    float toParameterValue (double value) const;

    bool hasCentredArc() const noexcept override  { return centredArc; }
    bool hasReadout() const noexcept override     { return readout; }

    /** The rotary arc of every sampler knob: 1.2 pi to 2.8 pi. */
    static constexpr float arcStart = 1.2f * juce::MathConstants<float>::pi;
    static constexpr float arcEnd = 2.8f * juce::MathConstants<float>::pi;

protected:
    SamplerParameterInfo row;
    bool centredArc = false;
    bool readout = false;
    double normalisedDefault = 0.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSamplerSlider)
};
