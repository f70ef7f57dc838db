#pragma once

#include "QLJuce.h"

/** The REC toggle of the audition strip: it shows whether the audition stream is recorded, as the
    recorder's state tree says (property "recording"). Owned by the main content. */
class QLRecButton : public juce::ToggleButton,
                    private juce::ValueTree::Listener
{
public:
    QLRecButton();
    ~QLRecButton() override;

    /** The tree the button follows; it keeps a copy (a reference to the same shared state). */
    void setStateTree (const juce::ValueTree& tree);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::ValueTree state;

    JUCE_DECLARE_NON_COPYABLE (QLRecButton)
};
