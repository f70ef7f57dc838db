/*
 * Builds a fixed-size icon button that opens a help address and follows a shared preference for
 * its visibility. The constructor looks up the address, draws the icon through setStyle(),
 * connects the click and then starts listening to the preference; both visibility hooks ask
 * helpShown().
 */
#include "widgets/buttons/QLHelpButton.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/launcher/QLLauncher.h"

QLHelpButton::QLHelpButton (const juce::String& helpTopic, juce::Colour iconColour)
    : QLInterfaceButton (helpTopic + "help", false)
{
    auto customization = QLCustomization::getInstance();
    address = customization->getHelpURL (helpTopic);   // an unknown topic logs its own assertion

    QLInterfaceButtonStyle style;
    style.normalPath = customization->getPath ("help");
    style.toggledOnColour = 0;
    style.fillColour = iconColour.getARGB();
    style.outlineColour = 0;
    style.width = style.height = 20;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 3;
    style.placement = juce::Justification::centred;
    setStyle (style, true);

    // The launcher, not JUCE's browser call: that one hands the address to a shell.
    clickConnection = clicked.connect ([url = address] (bool) { QLLauncher::current().openURL (url); });

    setSize (20, 20);
    // Refers to the stored preference instead of copying it, so valueChanged() hears changes made
    // elsewhere.
    helpVisible.referTo (QLApplication::getInstance()->extraPrefs.getPropertyAsValue ("helpVisible", nullptr));
    helpVisible.addListener (this);
}

QLHelpButton::~QLHelpButton()
{
    helpVisible.removeListener (this);
}

bool QLHelpButton::helpShown() const
{
    const auto v = helpVisible.getValue();
    return v.isVoid() ? true : (bool) v;
}

void QLHelpButton::valueChanged (juce::Value&)
{
    setVisible (helpShown());
}

void QLHelpButton::parentHierarchyChanged()
{
    QLInterfaceButton::parentHierarchyChanged();
    // Runs once the button has joined a panel, and so overrides the setVisible (true) that
    // addAndMakeVisible() makes first.
    setVisible (helpShown());
}
