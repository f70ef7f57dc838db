#include "sampler/panels/base/QLFXBase.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/pages/services/QLSamplerFonts.h"
#include "widgets/freetype/FTFont.h"

QLFXBase::QLFXBase (QLLayerParameterHolder& l) : layer (l), samplerFonts (QLSamplerFonts::getInstance())
{
    oswaldRegular = FTFont::makeFont ("Oswald Regular", "Regular", 12.0f);
    oswaldDemiBold = FTFont::makeFont ("Oswald", "DemiBold", 15.0f);
    volter = FTFont::makeFont ("Volter (Goldfish)", "Regular", 9.0f);
}

QLFXBase::~QLFXBase()
{
    for (auto& [name, button] : buttons)
        button->removeListener (this);
    for (auto& [name, slider] : sliders)
        slider->removeListener (this);
}

juce::ValueTree QLFXBase::getLayerTree() const
{
    return layer.effectTree;
}

void QLFXBase::addButton (juce::Button* button, bool addVisible)
{
    button->setWantsKeyboardFocus (false);
    if (addVisible)
        addAndMakeVisible (button);
    button->addListener (this);
    buttons[button->getName()] = button;
}

void QLFXBase::addSlider (juce::Slider* slider, bool addVisible)
{
    if (addVisible)
        addAndMakeVisible (slider);
    slider->addListener (this);
    sliders[slider->getName()] = slider;
}

void QLFXBase::addControl (juce::Component* control, bool addVisible)
{
    if (addVisible)
        addAndMakeVisible (control);
    controls[control->getName()] = control;
}

juce::Button* QLFXBase::findButton (const juce::String& name) const
{
    const auto found = buttons.find (name);
    return found != buttons.end() ? found->second : nullptr;
}

juce::Slider* QLFXBase::findSlider (const juce::String& name) const
{
    const auto found = sliders.find (name);
    return found != sliders.end() ? found->second : nullptr;
}

juce::Component* QLFXBase::findControl (const juce::String& name) const
{
    const auto found = controls.find (name);
    return found != controls.end() ? found->second : nullptr;
}

void QLFXBase::setLayerParameter (const juce::String& id, float value)
{
    layer.effectTree.setProperty (id, value, nullptr);
    layer.setParameter (id, value, true, false);
}

void QLFXBase::buttonClicked (juce::Button* button)
{
    setLayerParameter (button->getName(), button->getToggleState() ? 1.0f : 0.0f);
}

void QLFXBase::sliderValueChanged (juce::Slider* slider)
{
    setLayerParameter (slider->getName(), (float) slider->getValue());
}
