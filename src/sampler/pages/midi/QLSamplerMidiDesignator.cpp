/*
 * A slider whose value mirrors one layer property, set either from a menu or by turning. Both ways
 * end in valueChanged, which writes the tree. Menu ids, choice indices and normalised values are
 * three separate scales, converted by the sampler's parameter mappings.
 */
#include "sampler/pages/midi/QLSamplerMidiDesignator.h"

#include "sampler/engine/parameters/QLSamplerValueMappings.h"

QLSamplerMidiDesignator::QLSamplerMidiDesignator (const juce::String& property, const juce::ValueTree& tree,
                                                  const juce::String& text)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      propertyName (property), layerTree (tree), label (text)
{
    setName (propertyName);
    setWantsKeyboardFocus (false);
    setPopupDisplayEnabled (false, false, nullptr);
    midiLookAndFeel = std::make_unique<SamplerMidiLookAndFeel>();
    setLookAndFeel (midiLookAndFeel.get());
    // An interval of 0 makes the range continuous, so turning can stop between the choices; 0.3,
    // say, is stored as it is and drawn as MAIN.
    setRange (0.0, 1.0, 0.0);
    setValue ((double) layerTree.getProperty (propertyName, 0.0), juce::sendNotificationAsync);
}

QLSamplerMidiDesignator::~QLSamplerMidiDesignator()
{
    // Members are destroyed before the Slider base, so the slider must let go of its look before
    // that look is deleted.
    setLookAndFeel (nullptr);
    midiLookAndFeel.reset();
}

void QLSamplerMidiDesignator::setChoices (const juce::StringArray& texts)
{
    choices = texts;
}

juce::PopupMenu QLSamplerMidiDesignator::createMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    // The value is mapped back to a choice index and truncated, to tick the matching item. Ids are
    // one higher, as 0 means dismissed.
    const int current = (int) samplerParameterFromNormalised (propertyName, (float) getValue());
    for (int i = 0; i < choices.size(); ++i)
        menu.addItem (i + 1, choices[i], true, i == current);
    return menu;
}

void QLSamplerMidiDesignator::menuItemChosen (int itemId)
{
    // Item 3 is index 2, which normalises to 1.0. The notification is asynchronous, so the tree is
    // written shortly after this returns.
    if (itemId > 0)
        setValue ((double) samplerParameterToNormalised ("layer_midi", (float) (itemId - 1)), juce::sendNotificationAsync);
}

void QLSamplerMidiDesignator::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        juce::Slider::mouseDown (e);
        return;
    }

    // The callback holds a safe pointer: a designator deleted before the choice drops it.
    juce::Component::SafePointer<QLSamplerMidiDesignator> safe (this);
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
    {
        if (safe != nullptr)
            safe->menuItemChosen (result);
    });
}

void QLSamplerMidiDesignator::mouseUp (const juce::MouseEvent& e)
{
    // The base class gets the release of the button whose press mouseDown passed on.
    if (e.mods.isRightButtonDown())
        juce::Slider::mouseUp (e);
}

void QLSamplerMidiDesignator::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Slider::mouseWheelMove (e, wheel);
}

void QLSamplerMidiDesignator::valueChanged()
{
    // A ValueTree copy refers to the same data, so this changes the layer's own tree. No undo step
    // is recorded.
    layerTree.setProperty (propertyName, getValue(), nullptr);
    repaint();
}

juce::String QLSamplerMidiDesignator::getTextFromValue (double value)
{
    const int i = (int) samplerParameterFromNormalised (propertyName, (float) value);
    // An index outside the list, or a list not yet set, gives empty text.
    return juce::isPositiveAndBelow (i, choices.size()) ? choices[i] : juce::String();
}
