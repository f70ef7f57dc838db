#pragma once

#include "QLJuce.h"

/** The swatch of the spectrum colour: an integer property (1 to 6) of a preference tree that
    picks one of six colours; any other value, or none, shows the first. A click offers the six
    in a menu and writes the chosen number. Its component name is the property's name. Owned by
    the colour panel. */
class QLSpectrumChit : public juce::Component,
                       private juce::ValueTree::Listener
{
public:
    QLSpectrumChit (const juce::String& key, juce::ValueTree tree);
    ~QLSpectrumChit() override;

    static constexpr int numColours = 6;
    /** The colour of a value; values outside 1 to 6 give the first. */
    static juce::Colour colourFor (const juce::var& value);

    juce::Colour getColour() const  { return colourFor (tree.getProperty (key)); }

    /** What choosing a menu entry does: ids 1 to 6 are written as integers, 0 (dismissed) and
        anything else change nothing. */
    void applyMenuChoice (int id);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::Identifier key;
    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE (QLSpectrumChit)
};
