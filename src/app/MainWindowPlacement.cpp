/*
 * Fits a stored window position and size to the displays now present: the display found for the
 * position bounds the window, and the union of them all sets the maximum size.
 */
#include "app/MainWindowPlacement.h"

namespace
{
int mwpLimit (int lowest, int highest, int value)
{
    // A display smaller than the window's least size keeps the least size.
    return juce::jmax (lowest, juce::jmin (highest, value));
}
}

MainWindowPlacement MainWindowPlacement::compute (const std::vector<QLDisplayArea>& displays,
                                                  juce::Point<int> storedPosition, int storedWidth, int storedHeight)
{
    MainWindowPlacement placement;
    auto* display = QLDisplays::findFor (displays, storedPosition);
    const auto user = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, defaultWidth, defaultHeight);

    const auto width = mwpLimit (minimumWidth, user.getWidth(), storedWidth);
    const auto height = mwpLimit (minimumHeight, user.getHeight(), storedHeight);
    const auto x = juce::jlimit (user.getX(), user.getRight(), storedPosition.x);
    const auto y = juce::jlimit (user.getY(), user.getBottom(), storedPosition.y);
    placement.bounds = { x, y, width, height };

    juce::Rectangle<int> all;
    // The first area replaces the empty rectangle instead of joining it, as a union would take in
    // the origin: one display from x 1920 to 3840 would count as 3840 wide, not 1920.
    for (auto& each : displays)
        all = all.isEmpty() ? each.userArea : all.getUnion (each.userArea);

    placement.maximumWidth = juce::jmax (minimumWidth, all.getWidth());
    placement.maximumHeight = juce::jmax (minimumHeight, all.getHeight());
    return placement;
}
