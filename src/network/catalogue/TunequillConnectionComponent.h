#pragma once

#include "QLJuce.h"

/**
    The music-catalogue log-in panel (400 x 125): address, user name and password, and a button
    that recalls the recent connections (the "tqlogins" children of extraPrefs, most recent
    first). Its destructor stores what was typed as "lasttqurl" and "lasttqname", whichever
    button closed the dialog; the password goes, enciphered, to the connector's password file,
    never into the preferences.
*/
class TunequillConnectionComponent : public juce::Component,
                                     private juce::Button::Listener
{
public:
    explicit TunequillConnectionComponent (juce::ValueTree extraPrefs);
    ~TunequillConnectionComponent() override;

    /** The address typed, normalised: "http://" in front unless it begins with "http" (any
        case), one trailing "/" dropped, cut at the first "/" after the host. */
    juce::String getServiceURL() const;
    juce::String getUserName() const  { return userEditor.getText(); }
    juce::String getPassword() const  { return passwordEditor.getText(); }

    static juce::String normaliseServiceURL (const juce::String& text);

    /** Fills the editors from the i-th (from 1) recent connection, as the recall menu does. */
    void recallLogin (int index);
    juce::PopupMenu makeRecallMenu() const;

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::TextEditor urlEditor { "ipaddress" };
    juce::Label urlLabel { {}, "URL:" };
    juce::Label userLabel { {}, "UserName:" };
    juce::TextEditor userEditor { "username" };
    juce::Label passwordLabel { {}, "Password:" };
    juce::TextEditor passwordEditor { "password", (juce::juce_wchar) 0x25cf };
    juce::DrawableButton recallButton { "downloadbutton", juce::DrawableButton::ImageFitted };
    juce::ValueTree logins;
    juce::ValueTree preferences;

    JUCE_DECLARE_NON_COPYABLE (TunequillConnectionComponent)
};
