#pragma once

#include "QLJuce.h"

/**
    The "Database Connect" panel: the server address, user name and password that the connect
    command reads when the user confirms. The application controller places it in its modal
    form, whose buttons it has none of: Return in the password field confirms (result 1),
    Escape there dismisses (result 0).

    The address and user name come from, and go back to, valuePrefs "mysqlIP" (default
    "127.0.0.1") and "mysqlUserName" (default "root") when the panel goes away, with
    "mysqlSocket" set empty. The password is never stored: a "mysqlPass" left by an older
    preferences file only pre-fills the field.
*/
class MySQLConnectionComponent : public juce::Component,
                                 public juce::TextEditor::Listener
{
public:
    MySQLConnectionComponent();
    ~MySQLConnectionComponent() override;

    juce::String getAddress() const   { return address.getText(); }
    juce::String getUserName() const  { return userName.getText(); }
    juce::String getPassword() const  { return password.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;

    juce::TextEditor address { "ipaddress" };
    juce::Label addressLabel { "new label" };
    juce::Label userNameLabel { "new label" };
    juce::TextEditor userName { "username" };
    juce::Label passwordLabel { "new label" };
    juce::TextEditor password { "password", (juce::juce_wchar) 0x25cf };

private:
    /** Ends the modal state of the nearest modal component above the panel. */
    void finishForm (int result);

    JUCE_DECLARE_NON_COPYABLE (MySQLConnectionComponent)
};
