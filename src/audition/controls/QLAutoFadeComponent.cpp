/*
 * Builds a slider for seconds beside its label, and repeats the focus refusal after each step that
 * may change the slider's child components.
 */
#include "audition/controls/QLAutoFadeComponent.h"

namespace
{
// Recurses because the focus flags belong to one component and don't pass to its children; a child
// created after the call is not covered.
void autoFadeRefuseFocus (juce::Component& component)
{
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : component.getChildren())
        autoFadeRefuseFocus (*child);
}
} // namespace

QLAutoFadeComponent::QLAutoFadeComponent (const juce::String& text)
    : labelText (text),
      slider (std::make_unique<juce::Slider> (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft))
{
    slider->setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Horizontal);
    slider->setTextBoxStyle (juce::Slider::TextBoxLeft, true, 120, 25);
    slider->setTextValueSuffix (" secs");
    addAndMakeVisible (*slider);
    // The slider makes its buttons and text box lazily; refuse focus once they exist.
    autoFadeRefuseFocus (*slider);

    label.setText (labelText, juce::dontSendNotification);
    label.setSize (120, 25);
    label.attachToComponent (slider.get(), true);
    addAndMakeVisible (label);
}

void QLAutoFadeComponent::setMaximum (double seconds)
{
    slider->setRange (0.0, seconds, 0.01);
    autoFadeRefuseFocus (*slider);
}

void QLAutoFadeComponent::resized()
{
    // The left strip stays free for the attached label: at width 400 the slider gets x 140 and
    // width 260, and below 140 its width stops at 0.
    slider->setBounds (labelWidth, 0, juce::jmax (0, getWidth() - labelWidth), getHeight());
    autoFadeRefuseFocus (*slider);
}
