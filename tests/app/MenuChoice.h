#pragma once

#include "ProgramOnItsDisplay.h"

namespace apptest
{
/** Chooses a menu's item as a user does, on a machine that may be slow to answer: whenever the
    menu is not showing (its light background over the dark window at `menuArea`, on the screen)
    its title is clicked, and whenever it shows the item is clicked, until `chosen` holds (up to
    60 s). A title click that came before the window took it is so made again. */
inline bool chooseMenuItemAgainAndAgain (const ProgramOnItsDisplay& started, juce::Point<int> title, juce::Point<int> item,
                                         juce::Rectangle<int> menuArea, const std::function<bool()>& chosen)
{
    return qltest::waitFor ([&]
    {
        if (chosen())
            return true;
        const auto screen = qltest::captureScreen (started.xserver.display);
        int light = 0;
        for (int y = menuArea.getY(); y < menuArea.getBottom(); ++y)
            for (int x = menuArea.getX(); x < menuArea.getRight(); ++x)
                light += screen.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
        const bool menuShows = light * 2 > menuArea.getWidth() * menuArea.getHeight();
        started.clickAt (started.window, menuShows ? item : title);
        // A menu opened by the click has time to show before the next look.
        juce::Thread::sleep (menuShows ? 300 : 800);
        return chosen();
    }, 60000);
}
}
