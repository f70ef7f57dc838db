#pragma once

#include "sampler/pages/slider/QLSamplerSlider.h"

/**
    A stepped parameter knob whose steps read as words (or numbers as text), chosen from a popup
    menu on a left click; a right-button press goes to the knob's right-click handler. The texts
    are one per step of the parameter; a value whose rounded parameter value has no text shows
    empty text. Message thread only.
*/
class QLTextSelector : public QLSamplerSlider
{
public:
    explicit QLTextSelector (const juce::String& parameterId);
    ~QLTextSelector() override;

    /** Called on every value change when assigned. */
    std::function<void()> onChange;

    /** One text per step; another count is logged as an assertion and kept. */
    void setItems (const juce::StringArray& texts);
    const juce::StringArray& getItems() const noexcept  { return items; }

    /** The menu a left click shows: one item per step (id step + 1), the current one ticked. */
    juce::PopupMenu createMenu() const;
    /** What choosing menu item id k does: the knob moves to step k - 1. 0 (dismissed) does nothing. */
    void menuItemChosen (int itemId);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void valueChanged() override;
    juce::String getTextFromValue (double value) override;

private:
    int currentStep() const;

    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE (QLTextSelector)
};
