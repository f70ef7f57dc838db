#pragma once

#include "app/customisation/QLColourChit.h"

#include <map>
#include <memory>

/** One line of the colour panel: the colour's label, right-aligned, and its chit. The labels
    come from one table shared by every row, made with the first row and freed with the last.
    Owned by the colour panel. */
class QLColourCustomizationRow : public juce::Component
{
public:
    QLColourCustomizationRow (const juce::String& key, juce::ValueTree colours);
    ~QLColourCustomizationRow() override;

    /** The label of a colour key; "" and an assertion for a key the table lacks. */
    juce::String labelFor (const juce::String& key) const;

    juce::Label& getLabel() noexcept        { return label; }
    QLColourChit& getChit() noexcept        { return chit; }

    void resized() override;

    using LabelMap = std::map<juce::String, juce::String>;

private:
    std::shared_ptr<const LabelMap> labels;
    juce::Label label;
    QLColourChit chit;

    JUCE_DECLARE_NON_COPYABLE (QLColourCustomizationRow)
};
