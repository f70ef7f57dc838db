#pragma once

#include "QLJuce.h"

/**
    The "Scanning/Embedding" page of the preferences window, over the v5Prefs tree it edits.
    So far the page's frame only: its controls come with the scanning settings they edit. Made
    by the controller's page factory and owned by the window's tab holder.
*/
class QLScanEmbedPrefs : public juce::Component
{
public:
    explicit QLScanEmbedPrefs (const juce::ValueTree& v5Prefs);
    ~QLScanEmbedPrefs() override;

    const juce::ValueTree& getPreferences() const noexcept  { return preferences; }

    void paint (juce::Graphics&) override;

private:
    juce::ValueTree preferences;

    JUCE_DECLARE_NON_COPYABLE (QLScanEmbedPrefs)
};
