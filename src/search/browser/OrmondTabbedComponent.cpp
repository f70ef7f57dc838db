#include "search/browser/OrmondTabbedComponent.h"

OrmondTabbedComponent::OrmondTabbedComponent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    setTabBarDepth (tabBarDepth);
}

juce::Colour OrmondTabbedComponent::summaryTabColour (const juce::ValueTree& colourPreferences)
{
    const auto text = colourPreferences.getProperty ("summaryBGColor", "ffffff").toString().trim();
    auto argb = (juce::uint32) text.getHexValue64();
    // Six digits name an opaque colour; the stored default has no alpha.
    if (text.length() <= 6)
        argb |= 0xff000000u;
    return juce::Colour (argb);
}

void OrmondTabbedComponent::addSummaryTab (juce::Component* summary, const juce::ValueTree& colourPreferences, int insertIndex)
{
    addTab (summaryTabName, summaryTabColour (colourPreferences), summary, false, insertIndex);
}

void OrmondTabbedComponent::addArtworkTab (juce::Component* artwork, int insertIndex)
{
    addTab (artworkTabName, juce::Colour (artworkTabColour), artwork, false, insertIndex);
}

void OrmondTabbedComponent::currentTabChanged (int, const juce::String& newName)
{
    if (newName == summaryTabName)
    {
        if (summaryTabShown != nullptr)
            summaryTabShown();
    }
    else if (newName == artworkTabName)
    {
        if (artworkTabShown != nullptr)
            artworkTabShown();
    }
}
