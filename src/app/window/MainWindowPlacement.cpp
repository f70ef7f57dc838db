#include "app/window/MainWindowPlacement.h"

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
    auto x = juce::jlimit (user.getX(), user.getRight(), storedPosition.x);
    auto y = juce::jlimit (user.getY(), user.getBottom(), storedPosition.y);

    // Pulled to the right or bottom edge the window would lie wholly outside the user area
    // (beside or below it), so a window stored on a display that has gone would stay unseen:
    // such a window is moved wholly into the user area instead.
    if (! juce::Rectangle<int> (x, y, width, height).intersects (user))
    {
        x = juce::jlimit (user.getX(), juce::jmax (user.getX(), user.getRight() - width), x);
        y = juce::jlimit (user.getY(), juce::jmax (user.getY(), user.getBottom() - height), y);
    }

    placement.bounds = { x, y, width, height };

    juce::Rectangle<int> all;
    for (auto& each : displays)
        all = all.isEmpty() ? each.userArea : all.getUnion (each.userArea);

    placement.maximumWidth = juce::jmax (minimumWidth, all.getWidth());
    placement.maximumHeight = juce::jmax (minimumHeight, all.getHeight());
    return placement;
}
