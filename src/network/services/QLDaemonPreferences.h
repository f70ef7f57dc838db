#pragma once

#include "QLJuce.h"

/**
    The "Daemon" page of the preferences window. So far the page's frame only: its controls
    come with the directory-daemon client. Made by the controller's page factory and owned by
    the window's tab holder.
*/
class QLDaemonPreferences : public juce::Component
{
public:
    QLDaemonPreferences();
    ~QLDaemonPreferences() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLDaemonPreferences)
};
