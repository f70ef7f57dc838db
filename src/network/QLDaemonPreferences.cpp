/*
 * Keeps the page's toggle and two text fields in step with the preferences tree and answers
 * changes to it. The constructor binds each control to its property, so an edit lands in the tree
 * without a handler here, and valueTreePropertyChanged then sees the change, whoever made it. It
 * is there, not in the controls, that the address is tidied and the bubble raised. Layout goes
 * through resized alone, which also settles the page's height.
 */
#include "network/QLDaemonPreferences.h"

#include "app/preferences/QLApplication.h"
#include "widgets/buttons/QLHelpButton.h"

namespace
{
constexpr int qlDaemonRowHeight = 25;

void qlDaemonValueLabel (juce::Label& label, juce::Component& lookAndFeelSource)
{
    // One click opens the editor, a double click adds nothing, and losing the focus keeps the
    // typed text instead of dropping it.
    label.setEditable (true, false, false);
    auto& look = lookAndFeelSource.getLookAndFeel();
    label.setColour (juce::Label::outlineColourId, look.findColour (juce::Label::outlineColourId));
    label.setColour (juce::Label::backgroundColourId, look.findColour (juce::TextEditor::backgroundColourId).withAlpha (0.4f));
}
}

QLDaemonPreferences::QLDaemonPreferences()
    : prefs (QLApplication::getInstance()->v5Prefs)
{
    helpButton = std::make_unique<QLHelpButton> ("prefs-daemon", juce::Colour (0xffadd8e6));
    addChildComponent (*helpButton);
    helpButton->setTopLeftPosition (5, 5);

    toggle.setButtonText (TRANS ("AUTHORIZE VIA DAEMON"));
    ipLabel.setText (TRANS ("IP ADDRESS") + ":", juce::dontSendNotification);
    portLabel.setText (TRANS ("PORT") + ":", juce::dontSendNotification);

    toggle.getToggleStateValue().referTo (prefs.getPropertyAsValue ("useDaemon", nullptr));
    access.getTextValue().referTo (prefs.getPropertyAsValue ("dirserviceip", nullptr));
    port.getTextValue().referTo (prefs.getPropertyAsValue ("dirserviceport", nullptr));

    for (auto* label : { &access, &port })
    {
        qlDaemonValueLabel (*label, *this);
        label->addListener (this);
    }

    for (auto* child : std::initializer_list<juce::Component*> { &toggle, &ipLabel, &access, &portLabel, &port })
        container.addAndMakeVisible (child);
    addAndMakeVisible (container);
    // Added after the container, so it is drawn over the rows.
    addChildComponent (bubble);

    prefs.addListener (this);
    // Calls resized, so the help button and the rows must exist by now. The height is 3 * 25 + 70
    // = 145, the same sum resized checks.
    setSize (990, 3 * qlDaemonRowHeight + 70);
}

QLDaemonPreferences::~QLDaemonPreferences()
{
    prefs.removeListener (this);
    for (auto* label : { &access, &port })
        label->removeListener (this);
}

void QLDaemonPreferences::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    // A label makes a new editor for each edit, so the limit is set each time one opens.
    if (label == &port)
        editor.setInputRestrictions (5, "0123456789");
}

void QLDaemonPreferences::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != prefs || ! (property == juce::Identifier ("useDaemon") || property == juce::Identifier ("dirserviceip")
                            || property == juce::Identifier ("dirserviceport")))
        return;

    if (! (bool) prefs.getProperty ("useDaemon", false))
        return;

    const auto address = prefs.getProperty ("dirserviceip").toString();
    if (property == juce::Identifier ("dirserviceip") && address.endsWithChar ('/'))
    {
        // Storing the trimmed address reports a second change, which shows the bubble.
        prefs.setProperty ("dirserviceip", address.dropLastCharacters (1), nullptr);
        return;
    }

    ++bubbleCount;
    // The toggle's position counts from the container while the bubble is a child of the page,
    // hence the added offset. The last argument keeps the bubble from deleting itself after use,
    // as it is a member.
    bubble.showAt (juce::Rectangle<int> (toggle.getX(), toggle.getY(), 40, toggle.getHeight()) + container.getPosition(),
                   juce::AttributedString (TRANS ("Relaunch Quillon to connect.")), bubbleMilliseconds, true, false);
}

void QLDaemonPreferences::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (juce::Font (15.0f));
    g.drawText (TRANS ("DAEMON (QLSERVER USERS ONLY)"), juce::Rectangle<int> (0, 0, getWidth(), 36), juce::Justification::centred, true);
}

void QLDaemonPreferences::resized()
{
    // A flex column of 25-pixel rows: the toggle, then each label (100) with its value (120).
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (toggle).withHeight ((float) qlDaemonRowHeight).withWidth (220.0f));

    // The flex items only point to these boxes, so both must live until performLayout has run.
    juce::FlexBox rows[2];
    juce::Label* pairs[2][2] = { { &ipLabel, &access }, { &portLabel, &port } };
    for (int i = 0; i < 2; ++i)
    {
        rows[i].flexDirection = juce::FlexBox::Direction::row;
        rows[i].items.add (juce::FlexItem (*pairs[i][0]).withWidth (100.0f).withHeight ((float) qlDaemonRowHeight));
        rows[i].items.add (juce::FlexItem (*pairs[i][1]).withWidth (120.0f).withHeight ((float) qlDaemonRowHeight));
        column.items.add (juce::FlexItem (rows[i]).withHeight ((float) qlDaemonRowHeight).withWidth (220.0f));
    }

    const int laidOutHeight = 3 * qlDaemonRowHeight;
    container.setBounds (0, 36, getWidth(), laidOutHeight);
    column.performLayout (container.getLocalBounds());
    helpButton->setTopLeftPosition (5, 5);

    // setSize calls this method again; the height then matches, so the second pass stops here.
    if (getHeight() != laidOutHeight + 70)
        setSize (getWidth(), laidOutHeight + 70);
}
