#pragma once

#include "QLJuce.h"

#include <memory>

class QLFlexNode;
class QLHelpButton;

/**
    The "Scanning/Embedding" page of the preferences window: six switches, each bound both ways
    to one boolean key of the v5Prefs tree (a click changes the preference at once, a change
    made elsewhere shows at once), with an explanation under each. Made by the preferences
    window's page factory with the v5Prefs tree and owned by the window's tab holder.
*/
class QLScanEmbedPrefs : public juce::Component
{
public:
    explicit QLScanEmbedPrefs (const juce::ValueTree& v5Prefs);
    ~QLScanEmbedPrefs() override;

    const juce::ValueTree& getPreferences() const noexcept  { return preferences; }

    /** The switches from top to bottom, and their explanations. */
    juce::Array<juce::ToggleButton*> getSwitches() const;
    juce::Array<juce::Label*> getLabels() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct FreeLayout { void operator() (QLFlexNode*) const; };

    juce::ValueTree preferences;
    std::unique_ptr<QLHelpButton> helpButton;
    juce::OwnedArray<juce::ToggleButton> switches;   // in display order
    juce::OwnedArray<juce::Label> labels;
    std::unique_ptr<QLFlexNode, FreeLayout> layout;

    JUCE_DECLARE_NON_COPYABLE (QLScanEmbedPrefs)
};
