#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The browser's lower panel: tabs at the top, 25 pixels deep ("Metadata", "Summary",
    "Artwork", then the spotting and transfer pages). Turning to "Summary" runs the first
    callback (the owner has the summary rebuilt), turning to "Artwork" the second (the owner has
    the artwork refreshed); other tabs run none. The tabs are told apart by name, not index,
    because the "Metadata" tab leaves the bar while the panel is popped out. Owned by the main
    content, which adds the pages.
*/
class OrmondTabbedComponent : public juce::TabbedComponent
{
public:
    static constexpr int tabBarDepth = 25;
    static constexpr const char* summaryTabName = "Summary";
    static constexpr const char* artworkTabName = "Artwork";
    static constexpr juce::uint32 artworkTabColour = 0xfff9f8f9;

    OrmondTabbedComponent();

    std::function<void()> summaryTabShown;
    std::function<void()> artworkTabShown;

    /** The "Summary" tab's colour: the colour preference "summaryBGColor" (hex, "ffffff" by
        default, opaque when no alpha is given). */
    static juce::Colour summaryTabColour (const juce::ValueTree& colourPreferences);

    /** Adds the summary page (not owned) as the "Summary" tab in its colour. */
    void addSummaryTab (juce::Component* summary, const juce::ValueTree& colourPreferences, int insertIndex = -1);
    /** Adds the artwork grid (not owned) as the "Artwork" tab. */
    void addArtworkTab (juce::Component* artwork, int insertIndex = -1);

    void currentTabChanged (int newIndex, const juce::String& newName) override;

private:
    JUCE_DECLARE_NON_COPYABLE (OrmondTabbedComponent)
};
