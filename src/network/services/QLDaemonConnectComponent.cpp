#include "network/services/QLDaemonConnectComponent.h"

#include "app/services/QLApplication.h"

namespace
{
void qlDaemonPanelEditor (juce::TextEditor& editor, const juce::String& tooltip)
{
    editor.setMultiLine (false);
    editor.setPopupMenuEnabled (false);
    editor.setScrollbarsShown (false);
    editor.setCaretVisible (true);
    editor.setTooltip (TRANS (tooltip));
}
}

QLDaemonConnectComponent::QLDaemonConnectComponent()
{
    auto application = QLApplication::getInstance();

    ipAddress.setText (TRANS ("IP ADDRESS") + ":" + application->v5Prefs.getProperty ("dirserviceip").toString(),
                       juce::dontSendNotification);
    user.setText (TRANS ("USERNAME") + ":", juce::dontSendNotification);
    passwordLabel.setText (TRANS ("PASSWORD") + ":", juce::dontSendNotification);

    qlDaemonPanelEditor (username, "User Name to connect to the Daemon");
    qlDaemonPanelEditor (password, "Password to authenticate");
    password.setPasswordCharacter ((juce::juce_wchar) 0x25cf);

    username.setText (application->v5Prefs.getProperty ("dirserviceusername", "quillon").toString(), false);
    password.setText (application->temp.getProperty ("dirserviceuserpass").toString(), false);
    password.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &ipAddress, &user, &passwordLabel, &username, &password })
        addAndMakeVisible (child);

    setSize (400, 400);
}

QLDaemonConnectComponent::~QLDaemonConnectComponent()
{
    password.removeListener (this);
    auto application = QLApplication::getInstance();
    application->v5Prefs.setProperty ("dirserviceusername", username.getText(), nullptr);
    application->temp.setProperty ("dirserviceuserpass", password.getText(), nullptr);
}

void QLDaemonConnectComponent::focusPassword()
{
    password.grabKeyboardFocus();
}

void QLDaemonConnectComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (juce::Font (15.0f));
    g.drawText (TRANS ("AUTHENTICATE TO THE QUILLON DAEMON"), juce::Rectangle<int> (0, 0, getWidth(), 36),
                juce::Justification::centred, true);
}

void QLDaemonConnectComponent::resized()
{
    // Rows of 25 below the 30-pixel title bar: the address, then name and password with their
    // 100-pixel labels.
    auto area = getLocalBounds().withTrimmedTop (36).reduced (5, 0);
    ipAddress.setBounds (area.removeFromTop (25));

    auto nameRow = area.removeFromTop (25);
    user.setBounds (nameRow.removeFromLeft (100));
    username.setBounds (nameRow);

    auto passwordRow = area.removeFromTop (25);
    passwordLabel.setBounds (passwordRow.removeFromLeft (100));
    password.setBounds (passwordRow);
}

void QLDaemonConnectComponent::textEditorReturnKeyPressed (juce::TextEditor&)  { endModal (1); }
void QLDaemonConnectComponent::textEditorEscapeKeyPressed (juce::TextEditor&)  { endModal (0); }

void QLDaemonConnectComponent::endModal (int result)
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (parent->isCurrentlyModal())
        {
            parent->exitModalState (result);
            return;
        }
    }
}
