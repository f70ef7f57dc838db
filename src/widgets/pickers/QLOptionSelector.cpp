/*
 * Turns a ValueTree into list rows and writes clicks back into it. refreshComponentForRow stamps
 * each toggle with its row number, and buttonClicked later reads that stamp to find the child to
 * change.
 */
#include "widgets/pickers/QLOptionSelector.h"

QLOptionSelector::QLOptionSelector (const juce::ValueTree& optionsToEdit)
    : options (optionsToEdit)
{
}

QLOptionSelector::~QLOptionSelector() = default;

int QLOptionSelector::getNumRows()
{
    return options.isValid() ? options.getNumChildren() : 0;
}

juce::Component* QLOptionSelector::refreshComponentForRow (int row, bool isSelected, juce::Component* existing)
{
    // The list asks only for rows below getNumRows, so an invalid tree or entry is a caller's
    // fault: asserted, and the row stays empty.
    jassert (options.isValid());
    if (! options.isValid() || row < 0 || row >= options.getNumChildren())
    {
        // Ownership of the old component comes in with the call, so it is deleted whenever
        // something else is returned.
        delete existing;
        return nullptr;
    }

    const auto entry = options.getChild (row);
    jassert (entry.isValid());

    auto* toggle = dynamic_cast<juce::ToggleButton*> (existing);
    if (toggle == nullptr)
    {
        delete existing;
        toggle = new juce::ToggleButton();
        // Registered only on creation; a recycled toggle already has this listener.
        toggle->addListener (this);
    }

    // Rewritten on every refresh, because the list may reuse a toggle for another row and a stale
    // number would change the wrong child.
    toggle->getProperties().set (rowNumberProperty, row);
    toggle->setColour (juce::ToggleButton::textColourId, isSelected ? juce::Colour (0xffffffff) : juce::Colour (0xffffff00));
    toggle->setButtonText (entry.getProperty ("name").toString());
    // A notification here would reach buttonClicked and invert the flag just shown.
    toggle->setToggleState ((bool) entry.getProperty ("flag", false), juce::dontSendNotification);

    if (isSelected && toggle->isShowing())
        toggle->grabKeyboardFocus();

    return toggle;
}

void QLOptionSelector::buttonClicked (juce::Button* button)
{
    const auto& properties = button->getProperties();
    if (! properties.contains (rowNumberProperty))
        return;

    auto entry = options.getChild ((int) properties[rowNumberProperty]);
    jassert (entry.isValid());
    if (! entry.isValid())
        return;

    // A missing flag counts as false, so the first click stores true.
    entry.setProperty ("flag", ! (bool) entry.getProperty ("flag", false), nullptr);
}
