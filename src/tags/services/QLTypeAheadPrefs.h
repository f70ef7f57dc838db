#pragma once

#include "QLJuce.h"

/**
    The "Autosuggest" page of the preferences window. So far the page's frame only: its
    controls come with the suggestion settings. Made by the controller's page factory and owned
    by the window's tab holder.
*/
class QLTypeAheadPrefs : public juce::Component
{
public:
    QLTypeAheadPrefs();
    ~QLTypeAheadPrefs() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLTypeAheadPrefs)
};
