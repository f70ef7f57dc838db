#pragma once

#include "QLJuce.h"

/**
    The metadata workflow panel shown in the workflow window. Its automator (the workflow
    script's views) arrives with the workflow work; until then the panel shows a notice and keeps
    the field names it is given, which the automator will offer to its workflows. Owned by the
    application controller, which keeps it for reuse; message thread only.
*/
class AutomatorHolder : public juce::Component
{
public:
    AutomatorHolder();
    ~AutomatorHolder() override = default;

    /** Sets up the automator; only the first call does anything. */
    void initialise();
    bool isInitialised() const noexcept  { return initialised; }
    /** Goes back to the automator's first view. */
    void resetToFirstView();
    /** Reads the workflows again. */
    void refresh();
    /** The fields the workflows may offer (the script's `stringFields`). */
    void setStringFields (const juce::StringArray& fields)  { stringFields = fields; }
    const juce::StringArray& getStringFields() const noexcept  { return stringFields; }
    int getRefreshCount() const noexcept  { return refreshes; }

    void paint (juce::Graphics& g) override;

private:
    bool initialised = false;
    int refreshes = 0;
    juce::StringArray stringFields;

    JUCE_DECLARE_NON_COPYABLE (AutomatorHolder)
};
