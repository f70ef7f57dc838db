#pragma once

#include "QLJuce.h"

class QLColourSelector;

/** A colour swatch bound to one colour-text property of a preference tree (its component name
    is the property's name). A click opens a picker in a call-out box; every change made there
    is written into the property at once as eight upper-case hexadecimal digits, and the swatch
    repaints whenever the property changes. Owned by its row or panel. */
class QLColourChit : public juce::Component,
                     private juce::ValueTree::Listener,
                     private juce::ChangeListener
{
public:
    QLColourChit (const juce::String& key, juce::ValueTree tree);
    ~QLColourChit() override;

    /** The property's colour; a missing property reads as "ffffff" (transparent white). */
    juce::Colour getColour() const;

    /** Opens the picker on the current colour, pointing at the chit; null when the chit is not
        showing. The call-out box owns the picker. */
    QLColourSelector* openSelector();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The swatch's frame and fill, shared with the spectrum chit. */
    static void paintSwatch (juce::Graphics&, juce::Rectangle<int> bounds, juce::Colour colour);

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Identifier key;
    juce::ValueTree tree;
    juce::Component::SafePointer<QLColourSelector> selector;

    JUCE_DECLARE_NON_COPYABLE (QLColourChit)
};
