#pragma once

#include "QLJuce.h"

#include <vector>

/** One display as window placement sees it: its whole area and its user area (the whole area
    less task bars and panels), both in desktop pixels. */
struct QLDisplayArea
{
    juce::Rectangle<int> totalArea, userArea;
};

/**
    The displays that windows are placed on. The program reads them from the framework's display
    list; tests install a list of their own, since a virtual X server without a panel reports
    the whole screen as the user area. Message thread only.
*/
class QLDisplays
{
public:
    /** The installed list, else the framework's displays (main display first). */
    static std::vector<QLDisplayArea> current();

    /** Puts a list in place of the framework's; an empty list puts the framework's back. */
    static void install (std::vector<QLDisplayArea> displays);

    /** The display whose whole area contains the point, else the one whose centre is nearest;
        null for an empty list. */
    static const QLDisplayArea* findFor (const std::vector<QLDisplayArea>& displays, juce::Point<int> point);
};

/** Installs a display list for its lifetime (tests). */
class QLScopedDisplays
{
public:
    explicit QLScopedDisplays (std::vector<QLDisplayArea> displays)  { QLDisplays::install (std::move (displays)); }
    ~QLScopedDisplays()  { QLDisplays::install ({}); }

    JUCE_DECLARE_NON_COPYABLE (QLScopedDisplays)
};
