#include "waveform/helpers/QLWindowBounds.h"

#include "app/preferences/QLApplication.h"
#include "platform/displays/QLDialogPlacement.h"

namespace
{
void centreWindowWithSize (juce::Component& window, int width, int height, const QLWindowBounds::DisplayAreas& displays)
{
    if (auto* parent = window.getParentComponent())
        window.setBounds (parent->getLocalBounds().withSizeKeepingCentre (width, height));
    else
        window.setBounds (displays.mainUserArea.withSizeKeepingCentre (width, height));
}
}

QLWindowBounds::DisplayAreas QLWindowBounds::DisplayAreas::current()
{
    DisplayAreas areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* main = displays.getPrimaryDisplay())
        areas.mainUserArea = main->userArea;
    for (const auto& display : displays.displays)
        areas.displays.push_back ({ display.totalArea, display.userArea });
    return areas;
}

void saveWindowBounds (const juce::Component& window, const juce::String& preferenceName)
{
    QLApplication::getInstance()->setBoundsPreference (preferenceName, window.getBounds());
}

void restoreWindowBounds (juce::Component& window, const juce::String& preferenceName, int defaultWidth, int defaultHeight)
{
    restoreWindowBounds (window, preferenceName, defaultWidth, defaultHeight, QLWindowBounds::DisplayAreas::current());
}

void restoreWindowBounds (juce::Component& window, const juce::String& preferenceName, int defaultWidth, int defaultHeight,
                          const QLWindowBounds::DisplayAreas& displays)
{
    const auto stored = QLApplication::getInstance()->getBoundsPreference (preferenceName, { 0, 0, defaultWidth, defaultHeight });

    if (stored.getX() == 0 && stored.getY() == 0)
    {
        centreWindowWithSize (window, stored.getWidth(), stored.getHeight(), displays);
    }
    else
    {
        QLDialogPlacement::placeClientAt (window, stored);
        // A window whose title bar would sit under a top task bar could not be grabbed.
        const auto topLeft = window.getScreenPosition();
        for (const auto& display : displays.displays)
        {
            if (! display.totalArea.contains (topLeft))
                continue;
            const int userTop = display.userArea.getY();
            if (topLeft.y < userTop)
                window.setTopLeftPosition (window.getX(), window.getY() + userTop - topLeft.y);
            break;
        }
    }

    juce::Rectangle<int> all;
    for (const auto& display : displays.displays)
        all = all.isEmpty() ? display.userArea : all.getUnion (display.userArea);
    if (! all.isEmpty() && ! all.contains (stored))
        centreWindowWithSize (window, juce::jmin (window.getWidth(), all.getWidth()), juce::jmin (window.getHeight(), all.getHeight()),
                              displays);
}
