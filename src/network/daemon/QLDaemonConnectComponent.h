#pragma once

#include "QLJuce.h"

/**
    The log-in panel of the directory daemon that the application controller puts into its modal
    "Daemon Connect" window before every connection attempt: it shows the daemon's address
    (v5Prefs "dirserviceip") and takes the user name and the password. On destruction, whichever
    button closed the window, it writes the name to v5Prefs "dirserviceusername" and the
    password to the temp tree's "dirserviceuserpass", which lives in memory only: the password is
    asked for once per run and never reaches the preferences file.

    Return in the password field ends the enclosing modal window with 1 (Connect), Escape with
    0 (Cancel). Made and used on the message thread.
*/
class QLDaemonConnectComponent : public juce::Component,
                                 private juce::TextEditor::Listener
{
public:
    QLDaemonConnectComponent();
    ~QLDaemonConnectComponent() override;

    /** Gives the keyboard focus to the password field (called once the window is up). */
    void focusPassword();

    juce::TextEditor& getUserNameEditor() noexcept  { return username; }
    juce::TextEditor& getPasswordEditor() noexcept  { return password; }
    juce::String getAddressText() const             { return ipAddress.getText(); }

    void paint (juce::Graphics& g) override;
    /** Lays out the rows at the panel's width and makes the panel as tall as they are plus the
        title bar (105 pixels). */
    void resized() override;

    static constexpr int rowHeight = 25, titleBarHeight = 30;

private:
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void endModal (int result);

    juce::Label ipAddress, user, passwordLabel;
    juce::TextEditor username, password;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLDaemonConnectComponent)
};
