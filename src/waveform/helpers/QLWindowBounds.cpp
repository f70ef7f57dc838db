/*
 * Saves and restores window rectangles under preference names. Saving hands the place found by
 * QLDialogPlacement to the application's preferences; restoring reads it back and lets
 * restoredPlace fit it to a reference area and a list of displays. The short restoreWindowBounds
 * uses the displays attached at that moment, the long one the areas it is given.
 */
#include "waveform/helpers/QLWindowBounds.h"

#include "app/preferences/QLApplication.h"
#include "platform/displays/QLDialogPlacement.h"

QLWindowBounds::DisplayAreas QLWindowBounds::DisplayAreas::current()
{
    DisplayAreas areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Without a primary display mainUserArea stays an empty rectangle.
    if (const auto* main = displays.getPrimaryDisplay())
        areas.mainUserArea = main->userArea;
    for (const auto& display : displays.displays)
        areas.displays.push_back ({ display.totalArea, display.userArea });
    return areas;
}

void saveWindowBounds (const juce::Component& window, const juce::String& preferenceName)
{
    QLApplication::getInstance()->setBoundsPreference (preferenceName, QLDialogPlacement::placeOf (window));
}

void restoreWindowBounds (juce::Component& window, const juce::String& preferenceName, int defaultWidth, int defaultHeight)
{
    restoreWindowBounds (window, preferenceName, defaultWidth, defaultHeight, QLWindowBounds::DisplayAreas::current());
}

void restoreWindowBounds (juce::Component& window, const juce::String& preferenceName, int defaultWidth, int defaultHeight,
                          const QLWindowBounds::DisplayAreas& displays)
{
    // For a name with nothing stored the fallback carries only the default size, at position 0, 0.
    const auto stored = QLApplication::getInstance()->getBoundsPreference (preferenceName, { 0, 0, defaultWidth, defaultHeight });

    std::vector<QLDisplayArea> list;
    for (const auto& display : displays.displays)
        list.push_back ({ display.totalArea, display.userArea });

    // A child's bounds are relative to its parent, so the parent's local area serves both as the
    // reference area and as the only display, and no frame is counted.
    if (auto* parent = window.getParentComponent())
    {
        const auto area = parent->getLocalBounds();
        const auto bounds = QLDialogPlacement::restoredPlace (stored, {}, area, { { area, area } });
        window.setBounds (bounds);
        return;
    }

    // Opened over the window it was asked from; the window manager's frame around it counts, so
    // that it lies whole on the screen, its title bar too.
    const auto* opener = QLDialogPlacement::dialogParent();
    // The window may itself be the current dialog parent and must not be placed over itself.
    const auto over = opener != nullptr && opener != &window ? opener->getScreenBounds() : displays.mainUserArea;
    QLDialogPlacement::placeClientAt (window, QLDialogPlacement::restoredPlace (stored, QLDialogPlacement::frameOf (window), over, list));
}
