#pragma once

#include "QLJuce.h"
#include "sampler/pages/midi/SamplerMidiLookAndFeel.h"

/**
    The slot strip's choice of the MIDI controller a layer listens to: either, the main or the
    secondary one. A slider over the normalised value of one layer tree property ("layer_midi",
    values 0, 1, 2 as 0, 0.5, 1), read once at construction and written on every change; a left
    click opens the menu of choices, a right-button drag turns it. Drawn by its own
    SamplerMidiLookAndFeel. Message thread only.
*/
class QLSamplerMidiDesignator : public juce::Slider
{
public:
    QLSamplerMidiDesignator (const juce::String& propertyName, const juce::ValueTree& layerTree, const juce::String& label);
    ~QLSamplerMidiDesignator() override;

    void setChoices (const juce::StringArray& texts);

    juce::PopupMenu createMenu() const;
    /** A chosen item id k above 0 selects choice k - 1; anything else does nothing. */
    void menuItemChosen (int itemId);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void valueChanged() override;
    juce::String getTextFromValue (double value) override;

private:
    juce::String propertyName;
    juce::StringArray choices;
    juce::ValueTree layerTree;
    juce::String label;
    std::unique_ptr<SamplerMidiLookAndFeel> midiLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerMidiDesignator)
};
