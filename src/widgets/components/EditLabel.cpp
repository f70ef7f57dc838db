/*
 * Passes its name and text straight to juce::Label, which supplies all behaviour.
 */
#include "widgets/components/EditLabel.h"

EditLabel::EditLabel (const juce::String& componentName, const juce::String& labelText)
    : juce::Label (componentName, labelText)
{
}
