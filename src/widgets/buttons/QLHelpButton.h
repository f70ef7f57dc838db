#pragma once

#include "widgets/buttons/QLInterfaceButton.h"

/** The 20 x 20 help icon placed beside controls in many panels: a click opens its topic's help
    page (QLCustomization::getHelpURL) in the web browser through the desktop launcher, which
    opens only http and https addresses and runs no shell. It shows or hides itself with the
    "extraPrefs" preference "helpVisible" (true when absent), at once when the preference
    changes and whenever it is added to a panel. A topic without a page still gives a working
    button that opens nothing. */
class QLHelpButton : public QLInterfaceButton,
                     private juce::Value::Listener
{
public:
    QLHelpButton (const juce::String& helpTopic, juce::Colour iconColour);
    ~QLHelpButton() override;

    const juce::String& getHelpAddress() const noexcept  { return address; }

    void parentHierarchyChanged() override;

private:
    void valueChanged (juce::Value&) override;
    bool helpShown() const;

    juce::String address;
    juce::Value helpVisible;
    boost::signals2::scoped_connection clickConnection;

    JUCE_DECLARE_NON_COPYABLE (QLHelpButton)
};
