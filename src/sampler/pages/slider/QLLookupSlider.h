#pragma once

#include "QLJuce.h"

#include <functional>

/**
    A rotary control choosing one entry of a list of texts: a left click opens a menu of the
    entries, a right-button drag turns it; the value is the entry index 0 .. n - 1. Every change
    writes the chosen entry's text, or its value from the parallel list when one is set, into the
    state tree's property. "-" entries are separators and "-text" entries section headers; both
    keep their index. Message thread only.
*/
class QLLookupSlider : public juce::Slider
{
public:
    QLLookupSlider (const juce::String& propertyName, const juce::ValueTree& state);
    ~QLLookupSlider() override;

    std::function<void()> onChange;

    /** The entries; the range becomes 0 .. n - 1 in steps of 1. */
    void setLookupItems (const juce::StringArray& entries);
    /** Values written in place of the entries' texts (an array parallel to them). */
    void setLookupValues (const juce::var& values);

    juce::PopupMenu createMenu() const;
    void menuItemChosen (int itemId);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void valueChanged() override;
    juce::String getTextFromValue (double value) override;

private:
    juce::String propertyName;
    juce::var lookupValues;
    juce::StringArray items;
    juce::ValueTree state;

    JUCE_DECLARE_NON_COPYABLE (QLLookupSlider)
};

/**
    A rotary control over a normalised sampler parameter (0..1) whose steps are the entries of a
    list: a left click opens a menu of the entries (entry i stores (i + 1) / n), a right-button
    drag turns it. Out of lookup mode it shows its label and ignores the wheel. Every change
    writes the value into the state tree under the parameter id. Message thread only.
*/
class QLSimpleLookupSlider : public juce::Slider
{
public:
    QLSimpleLookupSlider (const juce::String& parameterId, const juce::ValueTree& state, const juce::String& label);
    ~QLSimpleLookupSlider() override;

    std::function<void()> onChange;

    void setItems (const juce::StringArray& entries);
    void setLookupMode (bool shouldUseLookup);
    bool isLookupMode() const noexcept  { return lookupMode; }

    juce::PopupMenu createMenu() const;
    void menuItemChosen (int itemId);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void valueChanged() override;
    juce::String getTextFromValue (double value) override;

private:
    juce::String parameterId;
    juce::StringArray items;
    juce::ValueTree state;
    juce::String label;
    bool lookupMode = false;

    JUCE_DECLARE_NON_COPYABLE (QLSimpleLookupSlider)
};
