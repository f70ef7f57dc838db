#pragma once

#include "QLJuce.h"

/** The field name of a pre-filter row; a press sends "fieldClicked" to its listeners (the row,
    which opens or closes itself). Owned by its QLFilteredSearchRow. */
class FieldLabel : public juce::Component,
                   public juce::ActionBroadcaster
{
public:
    explicit FieldLabel (const juce::String& fieldName);

    const juce::String& getText() const noexcept  { return text; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::String text;
    juce::Font font { 15.0f };

    JUCE_DECLARE_NON_COPYABLE (FieldLabel)
};
