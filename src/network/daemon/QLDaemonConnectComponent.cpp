/*
 * Builds the daemon log-in panel, fills it from two stores and hands its answer back through the
 * enclosing modal window. The constructor reads the name from v5Prefs and the password from temp,
 * and the destructor writes both back under the same keys, so the next panel opens with them
 * filled in. Only the password editor has this component as its listener. Its Return and Escape
 * callbacks go through endModal, which looks for the modal window among the parents.
 */
#include "network/daemon/QLDaemonConnectComponent.h"

#include "app/preferences/QLApplication.h"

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

    // The false argument suppresses the change notification, so filling the fields does not count
    // as typing. Without a stored name the field starts with "quillon".
    username.setText (application->v5Prefs.getProperty ("dirserviceusername", "quillon").toString(), false);
    password.setText (application->temp.getProperty ("dirserviceuserpass").toString(), false);
    password.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &ipAddress, &user, &passwordLabel, &username, &password })
        addAndMakeVisible (child);

    // Setting the size runs resized at once. It finds the height 400 instead of 105 and calls
    // setSize (400, 105); the second pass finds the height right and stops there.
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
    // The literal 30 has to match titleBarHeight, since resized starts the rows there.
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (juce::Font (15.0f));
    g.drawText (TRANS ("AUTHENTICATE TO THE QUILLON DAEMON"), juce::Rectangle<int> (0, 0, getWidth(), 36),
                juce::Justification::centred, true);
}

void QLDaemonConnectComponent::resized()
{
    // A flex column of 25-pixel rows below the title bar: the address, then the name and the
    // password, each beside its 100-pixel label. The panel is as tall as the rows and the bar.
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (ipAddress).withHeight ((float) rowHeight));

    // A FlexItem made from a FlexBox only points to it, so both rows must outlive the
    // performLayout call below; a box local to the loop would be gone by then. At a width of 400
    // the editors get 300 pixels, and the rows start at 30, 55 and 80.
    juce::FlexBox rows[2];
    juce::Component* pairs[2][2] = { { &user, &username }, { &passwordLabel, &password } };
    for (int i = 0; i < 2; ++i)
    {
        rows[i].flexDirection = juce::FlexBox::Direction::row;
        rows[i].items.add (juce::FlexItem (*pairs[i][0]).withWidth (100.0f).withHeight ((float) rowHeight));
        rows[i].items.add (juce::FlexItem (*pairs[i][1]).withFlex (1.0f).withHeight ((float) rowHeight));
        column.items.add (juce::FlexItem (rows[i]).withHeight ((float) rowHeight));
    }

    const int laidOutHeight = 3 * rowHeight;
    column.performLayout (juce::Rectangle<int> (0, titleBarHeight, getWidth(), laidOutHeight));

    if (getHeight() != laidOutHeight + titleBarHeight)
        setSize (getWidth(), laidOutHeight + titleBarHeight);
}

void QLDaemonConnectComponent::textEditorReturnKeyPressed (juce::TextEditor&)  { endModal (1); }
void QLDaemonConnectComponent::textEditorEscapeKeyPressed (juce::TextEditor&)  { endModal (0); }

void QLDaemonConnectComponent::endModal (int result)
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        // The first modal parent takes the result, and the walk ends there. With no modal parent
        // the key press has no effect.
        if (parent->isCurrentlyModal())
        {
            parent->exitModalState (result);
            return;
        }
    }
}
