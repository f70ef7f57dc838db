#pragma once

#include "QLJuce.h"

/** The suggestion controller behind the search field: the main content connects the search
    box's text signal to `textEntered` and its done signal to `dismiss`. This is the face the
    views see; the suggestion runs themselves (the list, its timers, the suggestion queue) come
    with the auto-suggest window. Until then a run only remembers the text it was asked about.
    Owned by the main content; message thread only. */
class QLAutoSuggest
{
public:
    QLAutoSuggest() = default;
    virtual ~QLAutoSuggest() = default;

    /** Starts a suggestion run for the field's text. */
    virtual void textEntered (const juce::String& text);
    /** Stops the timers, hides the suggestion list and clears it. */
    virtual void dismiss();

    juce::String getPendingText() const  { return pendingText; }

private:
    juce::String pendingText;

    JUCE_DECLARE_NON_COPYABLE (QLAutoSuggest)
};
