/*
 * Supplies the displays for window placement and picks the one a point belongs to. A non-empty
 * installed list hides the framework's. `findFor` returns a pointer into the caller's list, so
 * that list must outlive its use.
 */
#include "platform/displays/QLDisplays.h"

#include <limits>

namespace
{
std::vector<QLDisplayArea>& qlInstalledDisplays()
{
    static std::vector<QLDisplayArea> displays;
    return displays;
}
}

std::vector<QLDisplayArea> QLDisplays::current()
{
    if (! qlInstalledDisplays().empty())
        return qlInstalledDisplays();

    std::vector<QLDisplayArea> result;

    for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        // Goes in front wherever the framework lists it: `areaOver` takes the first entry as the
        // main display.
        if (display.isMain)
            result.insert (result.begin(), { display.totalArea, display.userArea });
        else
            result.push_back ({ display.totalArea, display.userArea });
    }

    return result;
}

void QLDisplays::install (std::vector<QLDisplayArea> displays)
{
    qlInstalledDisplays() = std::move (displays);
}

const QLDisplayArea* QLDisplays::findFor (const std::vector<QLDisplayArea>& displays, juce::Point<int> point)
{
    for (auto& display : displays)
        if (display.totalArea.contains (point))
            return &display;

    const QLDisplayArea* nearest = nullptr;
    auto best = std::numeric_limits<double>::max();

    for (auto& display : displays)
    {
        const auto distance = display.totalArea.getCentre().toDouble().getDistanceFrom (point.toDouble());

        // Strictly less, so at equal distances the earlier display wins.
        if (distance < best)
        {
            best = distance;
            nearest = &display;
        }
    }

    return nearest;
}
