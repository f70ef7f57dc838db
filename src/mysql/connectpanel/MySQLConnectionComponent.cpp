/*
 * Builds the connect form, filling its fields from the preferences on construction and writing the
 * address and user name back on destruction. The two keys handled in the password field go through
 * finishForm, which ends the surrounding modal form with a result code. The panel itself never
 * connects, so its owner must read the fields while it still exists.
 */
#include "mysql/connectpanel/MySQLConnectionComponent.h"

#include "app/preferences/QLApplication.h"

MySQLConnectionComponent::MySQLConnectionComponent()
{
    auto& prefs = QLApplication::getInstance()->valuePrefs;

    const auto setUpField = [this] (juce::TextEditor& field, const juce::String& text, const char* tooltip)
    {
        field.setMultiLine (false);
        field.setReturnKeyStartsNewLine (false);
        // The false keeps this first text from being announced as a change by the user.
        field.setText (text, false);
        field.setTooltip (TRANS (tooltip));
        addAndMakeVisible (field);
    };

    const auto setUpLabel = [this] (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::bold));
        label.setJustificationType (juce::Justification::centredRight);
        label.setEditable (false, false, false);
        // The panel is white whatever the look-and-feel: its labels are dark.
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (label);
    };

    setUpField (address, prefs.getProperty ("mysqlIP", "127.0.0.1").toString(), "Enter the IP address of MySQL");
    setUpLabel (addressLabel, TRANS ("IP Address:"));
    setUpLabel (userNameLabel, TRANS ("UserName") + ":");
    setUpField (userName, prefs.getProperty ("mysqlUserName", "root").toString(), "User Name to connect authenticate MySQL");
    setUpLabel (passwordLabel, TRANS ("Password") + ":");
    setUpField (password, prefs.getProperty ("mysqlPass", {}).toString(), "Password to authenticate");

    // Only this field has a listener, so Return or Escape in the other two does not reach the
    // handlers below.
    password.addListener (this);
    setSize (300, 145);
}

MySQLConnectionComponent::~MySQLConnectionComponent()
{
    password.removeListener (this);

    // The password stays out of the preferences.
    auto& prefs = QLApplication::getInstance()->valuePrefs;
    // Written however the form was closed, so a dismissed form also keeps what was typed.
    prefs.setProperty ("mysqlIP", address.getText(), nullptr);
    prefs.setProperty ("mysqlUserName", userName.getText(), nullptr);
    prefs.setProperty ("mysqlSocket", juce::String(), nullptr);
}

void MySQLConnectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void MySQLConnectionComponent::resized()
{
    // Labels end at x = 117, ten pixels before the fields at 127, and rows are 32 pixels apart.
    address.setBounds (127, 18, 150, 24);
    addressLabel.setBounds (31, 18, 86, 24);
    userNameLabel.setBounds (31, 50, 86, 24);
    userName.setBounds (127, 50, 150, 24);
    passwordLabel.setBounds (31, 82, 86, 24);
    password.setBounds (127, 82, 150, 24);
}

void MySQLConnectionComponent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &password)
        finishForm (1);
}

void MySQLConnectionComponent::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &password)
        finishForm (0);
}

// Without a modal parent this does nothing, so the panel can also sit in an ordinary window.
void MySQLConnectionComponent::finishForm (int result)
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        // The false also accepts a form that has another modal component on top of it. The return
        // after it leaves outer modal forms open.
        if (parent->isCurrentlyModal (false))
        {
            parent->exitModalState (result);
            return;
        }
    }
}
