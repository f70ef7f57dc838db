#pragma once

#include "QLJuce.h"

/** A label with an inline editor: the main content's in-place field editor, shown over the
    results table while one field is edited. Owned by the panel that shows it. */
class EditLabel : public juce::Label
{
public:
    EditLabel (const juce::String& componentName, const juce::String& labelText);

private:
    JUCE_DECLARE_NON_COPYABLE (EditLabel)
};
