#pragma once

#include "QLJuce.h"

/**
    The "Waveform" page of the preferences window. So far the page's frame only: its controls
    come with the waveform display settings. Made by the controller's page factory and owned by
    the window's tab holder.
*/
class QLWaveformPrefs : public juce::Component
{
public:
    QLWaveformPrefs();
    ~QLWaveformPrefs() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLWaveformPrefs)
};
