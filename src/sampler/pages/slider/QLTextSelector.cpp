/*
 * Presents a stepped parameter as a list of texts chosen from a menu. The parameter value,
 * rounded, serves as the zero-based index into the texts, and a choice is converted back to the
 * knob's 0..1 scale.
 */
#include "sampler/pages/slider/QLTextSelector.h"

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

QLTextSelector::QLTextSelector (const juce::String& parameterId)
    : QLSamplerSlider (parameterId, juce::Slider::RotaryHorizontalVerticalDrag)
{
}

QLTextSelector::~QLTextSelector() = default;

void QLTextSelector::setItems (const juce::StringArray& texts)
{
    // A wrong count is logged and asserted in debug builds, but the texts are still taken over.
    if (texts.size() != row.numSteps)
    {
        juce::Logger::writeToLog (juce::String (texts.size()) + " texts for the " + juce::String (row.numSteps)
                                  + " steps of " + getName());
        jassertfalse;
    }
    items = texts;
}

int QLTextSelector::currentStep() const
{
    // Rounding matters because the float conversion may land just beside a whole step; truncating
    // 1.9999 would give 1 instead of 2.
    return juce::roundToInt (toParameterValue (getValue()));
}

juce::PopupMenu QLTextSelector::createMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    const int current = currentStep();
    // The row's step count decides the number of entries. A missing text appears as an empty
    // string.
    for (int i = 0; i < row.numSteps; ++i)
    {
        if (items.isEmpty())
            menu.addItem (i + 1, {}, true, false);
        else
            menu.addItem (i + 1, items[i], true, i == current);
    }
    return menu;
}

void QLTextSelector::menuItemChosen (int itemId)
{
    if (itemId <= 0)
        return;
    // Id 3 stands for parameter value 2, which is then normalised for the slider.
    setValue ((double) samplerParameterToNormalised (row, (float) (itemId - 1)), juce::sendNotificationAsync);
}

void QLTextSelector::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        QLSamplerSlider::mouseDown (e);
        return;
    }

    juce::Component::SafePointer<QLTextSelector> safe (this);
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
    {
        if (safe != nullptr)
            safe->menuItemChosen (result);
    });
}

void QLTextSelector::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        juce::Slider::mouseUp (e);
}

void QLTextSelector::valueChanged()
{
    if (onChange)
        onChange();
}

juce::String QLTextSelector::getTextFromValue (double value)
{
    const int i = juce::roundToInt (toParameterValue (value));
    // An index outside the texts, or an empty list, gives an empty string.
    return juce::isPositiveAndBelow (i, items.size()) ? items[i] : juce::String();
}
