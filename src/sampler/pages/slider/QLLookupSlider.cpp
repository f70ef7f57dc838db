/*
 * Implements two rotary controls that pick from a list of texts and store the result in a state
 * tree. Both share the knob setup and the asynchronous menu; a choice returns through
 * menuItemChosen, which sets the slider value, and valueChanged then writes the property before it
 * calls onChange. They differ in scale: one slider's value is the entry index itself, the other's
 * is a fraction of 0..1 that is converted to an index for display.
 */
#include "sampler/pages/slider/QLLookupSlider.h"

#include "sampler/pages/look/QLSamplerTextLookAndFeel.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

namespace
{
void setUpLookupKnob (juce::Slider& slider, const juce::String& name)
{
    slider.setName (name);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setWantsKeyboardFocus (false);
    slider.setPopupDisplayEnabled (false, false, nullptr);
    slider.setLookAndFeel (&QLSamplerTextLookAndFeel::getInstance());
}

template <class Slider>
void showLookupMenu (Slider& slider)
{
    // The menu outlives this call and the slider may be deleted before it closes. The template
    // needs only createMenu and menuItemChosen from its slider type.
    juce::Component::SafePointer<Slider> safe (&slider);
    slider.createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&slider), [safe] (int result)
    {
        if (safe != nullptr)
            safe->menuItemChosen (result);
    });
}

juce::String lookupEntry (const juce::StringArray& items, int index)
{
    return items[juce::jlimit (0, items.size(), index)];
}
}

//==============================================================================
QLLookupSlider::QLLookupSlider (const juce::String& property, const juce::ValueTree& tree)
    : propertyName (property), state (tree)
{
    setUpLookupKnob (*this, property);
}

QLLookupSlider::~QLLookupSlider()
{
    // The look-and-feel is a shared instance, so the slider drops its reference before it is
    // destroyed.
    setLookAndFeel (nullptr);
}

void QLLookupSlider::setLookupItems (const juce::StringArray& entries)
{
    items = entries;
    // An empty list gives the upper limit 0 instead of -1.
    setRange (0.0, (double) juce::jmax (0, items.size() - 1), 1.0);
}

void QLLookupSlider::setLookupValues (const juce::var& values)
{
    // Only stores the values; the property keeps its old content until the next value change.
    lookupValues = values;
}

juce::PopupMenu QLLookupSlider::createMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    const int current = (int) getValue();
    for (int i = 0; i < items.size(); ++i)
    {
        const auto& entry = items[i];
        if (entry == "-")
            menu.addSeparator();
        else if (entry.startsWith ("-"))
            menu.addSectionHeader (entry.substring (1));
        else
            menu.addItem (i + 1, entry, true, i == current);
    }
    return menu;
}

void QLLookupSlider::menuItemChosen (int itemId)
{
    if (itemId > 0)
        setValue ((double) (itemId - 1), juce::sendNotificationAsync);
}

void QLLookupSlider::mouseDown (const juce::MouseEvent& e)
{
    // Only a right press reaches the base class, which starts the drag. A left press opens the
    // menu instead, so its release is kept from the base class as well.
    if (e.mods.isRightButtonDown())
        juce::Slider::mouseDown (e);
    else
        showLookupMenu (*this);
}

void QLLookupSlider::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        juce::Slider::mouseUp (e);
}

void QLLookupSlider::valueChanged()
{
    // The value indexes the array directly, so the array must have an element for each entry
    // index.
    if (lookupValues.isArray())
        state.setProperty (propertyName, lookupValues[(int) getValue()], nullptr);
    else
        state.setProperty (propertyName, getTextFromValue (getValue()), nullptr);
    if (onChange)
        onChange();
}

juce::String QLLookupSlider::getTextFromValue (double value)
{
    // Without entries there is nothing to look up, and the plain number is shown.
    if (items.isEmpty())
        return juce::String (value);
    return lookupEntry (items, (int) value);
}

//==============================================================================
QLSimpleLookupSlider::QLSimpleLookupSlider (const juce::String& id, const juce::ValueTree& tree, const juce::String& text)
    : parameterId (id), state (tree), label (text)
{
    setUpLookupKnob (*this, id);
    setValue ((double) state.getProperty (parameterId, 0.0), juce::sendNotificationAsync);
    setRange (0.0, 1.0, 0.0);
}

QLSimpleLookupSlider::~QLSimpleLookupSlider()
{
    setLookAndFeel (nullptr);
}

void QLSimpleLookupSlider::setItems (const juce::StringArray& entries)
{
    items = entries;
}

void QLSimpleLookupSlider::setLookupMode (bool shouldUseLookup)
{
    lookupMode = shouldUseLookup;
    repaint();
}

juce::PopupMenu QLSimpleLookupSlider::createMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    const double stored = state.getProperty (parameterId, 0.0);
    // Truncation undoes the (i + 1) / n scale of menuItemChosen. With 4 entries the second one
    // stores 0.5, and 0.5 * 3 = 1.5 gives index 1; the last stores 1.0 and gives 3.
    const int current = (int) (stored * (double) (items.size() - 1));
    for (int i = 0; i < items.size(); ++i)
        menu.addItem (i + 1, items[i], true, i == current);
    return menu;
}

void QLSimpleLookupSlider::menuItemChosen (int itemId)
{
    // Ignores a dismissed menu, and an empty list, which would mean a division by zero.
    if (itemId > 0 && ! items.isEmpty())
        setValue ((double) itemId / (double) items.size(), juce::sendNotificationAsync);
}

void QLSimpleLookupSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        juce::Slider::mouseDown (e);
    else
        showLookupMenu (*this);
}

void QLSimpleLookupSlider::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        juce::Slider::mouseUp (e);
}

void QLSimpleLookupSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (lookupMode)
        juce::Slider::mouseWheelMove (e, wheel);
}

void QLSimpleLookupSlider::valueChanged()
{
    // The tree is updated first, so onChange already finds the new value there.
    state.setProperty (parameterId, getValue(), nullptr);
    if (onChange)
        onChange();
    // In lookup mode the text follows the value; otherwise the fixed label is shown and a new
    // value does not alter it.
    if (lookupMode)
        repaint();
}

juce::String QLSimpleLookupSlider::getTextFromValue (double value)
{
    // Uses the same truncating conversion as the tick in createMenu; the two must stay alike or
    // the text and the ticked entry would disagree.
    if (! lookupMode)
        return label;
    return lookupEntry (items, (int) ((double) (items.size() - 1) * value));
}
