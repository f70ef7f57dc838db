/*
 * Shows the primary MIDI input and lets a click change either of two device choices held as
 * juce::Values. createMenu numbers the present devices and remembers the name behind each number;
 * menuItemChosen turns the number back into a name and writes it to a Value. The Values then
 * report to valueChanged, which asks for the repaint. A choice is therefore only understood
 * against the menu built last.
 */
#include "sampler/pages/midi/MidiInputPicker.h"

#include "app/branding/QLCustomization.h"
#include "platform/midi/QLMidiDevices.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/theme/QLSamplerFonts.h"

MidiInputPicker::MidiInputPicker()
    : icon (QLCustomization::getInstance()->getPath ("midi"))
{
    if (! icon.isEmpty())
        icon.applyTransform (icon.getTransformToScaleToFit (0.0f, 4.0f, 15.0f, 15.0f, true));
    primaryDevice.addListener (this);
    secondaryDevice.addListener (this);
}

MidiInputPicker::~MidiInputPicker()
{
    primaryDevice.removeListener (this);
    secondaryDevice.removeListener (this);
}

juce::PopupMenu MidiInputPicker::createMenu()
{
    // Ids from an earlier menu must not survive, as the same number may now belong to another
    // device.
    remembered.clear();
    const auto devices = QLMidiDevices::current().getInputNames();
    const auto primary = primaryDevice.toString(), secondary = secondaryDevice.toString();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    const int numPrimaries = juce::jmin (devices.size(), maxPrimaryDevices);
    if (devices.size() > maxPrimaryDevices)
        juce::Logger::writeToLog ("MIDI input menu: " + juce::String (devices.size() - maxPrimaryDevices)
                                  + " of " + juce::String (devices.size()) + " devices left out of the primary choices");
    // Ids start at 1 because JUCE reports 0 for a menu closed without a choice. With 120 devices,
    // 98 are listed here and 22 are logged as left out, though the submenu still offers them.
    for (int i = 0; i < numPrimaries; ++i)
    {
        menu.addItem (i + 1, devices[i], true, devices[i] == primary);
        remembered[i + 1] = devices[i];
    }

    juce::PopupMenu secondaryMenu;
    secondaryMenu.addItem (noneId, "NONE", true, secondary.isEmpty());
    secondaryMenu.addSeparator();
    int numSecondaryItems = 1;
    for (int j = 0; j < devices.size(); ++j)
    {
        if (devices[j] == primary)
            continue;
        // The id follows the position in the full list, so skipping the primary leaves a gap: with
        // A, B, C and B as primary, A is 100 and C is 102.
        secondaryMenu.addItem (secondaryBaseId + j, devices[j], true, devices[j] == secondary);
        remembered[secondaryBaseId + j] = devices[j];
        ++numSecondaryItems;
    }

    // The count began at 1 for NONE, so this holds only if a device was added.
    if (numSecondaryItems > 1)
    {
        menu.addSeparator();
        menu.addSubMenu ("Secondary Device", secondaryMenu);
    }
    return menu;
}

void MidiInputPicker::menuItemChosen (int r)
{
    if (r <= 0)
        return;
    // NONE is handled before the lookup because createMenu does not put it in the map.
    if (r == noneId)
    {
        secondaryDevice = juce::String();
        return;
    }

    const auto found = remembered.find (r);
    if (found == remembered.end())
        return;

    if (r < noneId)
    {
        primaryDevice = found->second;
        // One device must not hold both roles: the newest choice wins and the other is emptied.
        if (primaryDevice.toString() == secondaryDevice.toString())
            secondaryDevice = juce::String();
    }
    else if (r >= secondaryBaseId)
    {
        secondaryDevice = found->second;
        // The submenu leaves out the primary, so this matters when the primary changed while the
        // menu was open.
        if (secondaryDevice.toString() == primaryDevice.toString())
            primaryDevice = juce::String();
    }
}

void MidiInputPicker::mouseDown (const juce::MouseEvent&)
{
    // The menu is asynchronous and may outlast the picker; the choice is then dropped.
    juce::Component::SafePointer<MidiInputPicker> safe (this);
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
    {
        if (safe != nullptr)
            safe->menuItemChosen (result);
    });
}

void MidiInputPicker::paint (juce::Graphics& g)
{
    g.setFont (QLSamplerFonts::getInstance()->ralewayBold.withPointHeight (13.0f));
    g.setColour (juce::Colour (0xffc7c7c7));
    if (! icon.isEmpty())
        g.fillPath (icon);
    // The text starts right of the 15 pixel icon, and the width is kept from going negative in a
    // narrow picker.
    g.drawText (primaryDevice.toString().toUpperCase(), juce::Rectangle<int> (20, 0, juce::jmax (0, getWidth() - 20), getHeight()),
                juce::Justification::centredLeft, true);
}

void MidiInputPicker::valueChanged (juce::Value& value)
{
    // A device that has gone keeps its name; only a present one is worth redrawing.
    if (QLMidiDevices::current().getInputNames().contains (value.toString()))
    {
        ++repaintRequests;
        repaint();
    }
}
