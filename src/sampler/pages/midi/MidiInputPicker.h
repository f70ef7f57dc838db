#pragma once

#include "QLJuce.h"

#include <map>

/**
    The main page's choice of MIDI input: a MIDI icon and the primary device's name; a click
    opens a menu of the system's inputs (through QLMidiDevices) with a "Secondary Device" submenu
    when there is a device to offer besides the primary. The page binds the two values to the
    engine's device names (empty for none). The primary choices are items 1 to 98 (a longer list
    is cut there, and logged, so that no id reaches NONE, 99, or the secondary ids 100 + j).
    Message thread only.
*/
class MidiInputPicker : public juce::Component, private juce::Value::Listener
{
public:
    MidiInputPicker();
    ~MidiInputPicker() override;

    juce::Value primaryDevice, secondaryDevice;

    static constexpr int noneId = 99;
    static constexpr int maxPrimaryDevices = 98;
    static constexpr int secondaryBaseId = 100;

    /** The menu a click shows, remembering what each item id stands for. */
    juce::PopupMenu createMenu();
    /** What choosing item id r does; an id that was not remembered is ignored. */
    void menuItemChosen (int r);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** How often a device change asked for a repaint. */
    int getNumRepaintRequests() const noexcept  { return repaintRequests; }

private:
    void valueChanged (juce::Value&) override;

    juce::Path icon;
    std::map<int, juce::String> remembered;
    int repaintRequests = 0;

    JUCE_DECLARE_NON_COPYABLE (MidiInputPicker)
};
