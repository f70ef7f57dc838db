#include "../ProgramOnItsDisplay.h"

// Tab through a box of the program shows where the keys are, as a user walking it with the
// keyboard alone sees it.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** The box's pixels in the look-and-feel's focus-ring colour (0xff4fa3ff, give or take the
    framework's smoothing) and the area they cover. */
struct RingSeen
{
    int pixels = 0;
    juce::Rectangle<int> area;
};

RingSeen ringIn (const juce::Image& screen, juce::Rectangle<int> box)
{
    RingSeen seen;
    box = box.getIntersection (screen.getBounds());
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto c = screen.getPixelAt (x, y);
            if (std::abs (c.getRed() - 0x4f) < 24 && std::abs (c.getGreen() - 0xa3) < 24 && std::abs (c.getBlue() - 0xff) < 24)
            {
                ++seen.pixels;
                seen.area = seen.area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : seen.area.getUnion ({ x, y, 1, 1 });
            }
        }
    return seen;
}

// Database > Create a New Database: the name field has the keys (its caret shows, no ring);
// Tab brings a ring round the template menu, Tab again round the OK button, and so on.
TEST (FocusRing, TabThroughANewLibraryBoxShowsARingRoundEachControl)
{
    ProgramOnItsDisplay started (true);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const juce::String title ("Create a new Database");

    ASSERT_TRUE (started.chooseMenuItem ({ 240, 9 }, { 300, 79 }, [&] { return started.windowNamed ("menu").isNotEmpty(); },
                                         [&] { return started.windowNamed (title).isNotEmpty(); }));
    ASSERT_TRUE (started.waitUntilFocused (title));
    const auto box = started.areaOf (started.windowNamed (title));

    EXPECT_EQ (ringIn (qltest::captureScreen (started.xserver.display), box).pixels, 0) << "a ring round the name field";

    // Each Tab moves the ring to the next control: it shows, somewhere else each time.
    juce::Array<juce::Rectangle<int>> rings;
    for (int tab = 0; tab < 2; ++tab)
    {
        SCOPED_TRACE (tab);
        started.xdotool ({ "key", "Tab" });
        RingSeen seen;
        juce::Image screen;
        const bool shown = qltest::waitFor ([&]
        {
            screen = qltest::captureScreen (started.xserver.display);
            seen = ringIn (screen, box);
            return seen.pixels > 60 && ! rings.contains (seen.area);
        }, 60000);
        keepShot (screen, "focus-ring-tab-" + juce::String (tab + 1));
        ASSERT_TRUE (shown) << seen.pixels << " ring pixels at " << seen.area.toString();
        rings.add (seen.area);
    }
    EXPECT_FALSE (rings[0].intersects (rings[1]));
    started.xdotool ({ "key", "Escape" });
}
}
