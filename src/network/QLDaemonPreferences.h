#pragma once

#include "QLJuce.h"

#include "app/preferences/QLValueTreePropertyChangeListener.h"

class QLHelpButton;

/**
    The "Daemon" page of the preferences window: switches the directory daemon on and off
    (v5Prefs "useDaemon") and edits its address ("dirserviceip") and port ("dirserviceport", at
    most five digits). The page connects nothing: the controller reads the three at its next
    log-in, so a change made while the daemon is on shows "Relaunch Quillon to connect." for three
    seconds; an address typed with a trailing "/" is stored without it. Made by the controller's
    page factory and owned by the window's tab holder; message thread only.
*/
class QLDaemonPreferences : public juce::Component,
                            private juce::Label::Listener,
                            private QLValueTreePropertyChangeListener
{
public:
    QLDaemonPreferences();
    ~QLDaemonPreferences() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ToggleButton& getToggle() noexcept         { return toggle; }
    juce::Label& getAddressLabel() noexcept          { return access; }
    juce::Label& getPortLabel() noexcept             { return port; }
    /** How many times the relaunch bubble has been shown (each time for 3000 ms). */
    int getBubbleCount() const noexcept              { return bubbleCount; }
    bool isBubbleShowing() const                     { return bubble.isVisible(); }

    static constexpr int bubbleMilliseconds = 3000;

private:
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    std::unique_ptr<QLHelpButton> helpButton;
    juce::Component container;
    juce::ToggleButton toggle;
    juce::Label ipLabel, access, portLabel, port;
    juce::BubbleMessageComponent bubble;
    juce::ValueTree prefs;
    int bubbleCount = 0;

    JUCE_DECLARE_NON_COPYABLE (QLDaemonPreferences)
};
