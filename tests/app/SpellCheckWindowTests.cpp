#include "ProgramOnItsDisplay.h"

// The spell checker's window in the running program under a window manager, used with the mouse
// as a user does: its size and place on the screen, its bubble's suggestion and menu, and what
// the library holds afterwards (sqlite3).
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** A library of three sounds, the first ("Door Creak") with a Description whose first word is a
    slip of one letter that the dictionary's own first suggestion does not mend ("sodden"). */
void prepareSlipHome (const juce::File& home)
{
    juce::Array<juce::File> sounds;
    for (auto* name : { "Door Creak", "Rain Light", "Wind Gust" })
        sounds.add (apptest::writeFixtureWav (home.getChildFile (juce::String ("Sounds/") + name + ".wav"), 4800));
    apptest::prepareHome (home, sounds);
    const auto library = home.getChildFile (".config/REVedoDuru/Databases/Fixture.sqlite");
    qltest::runExternalTool ({ "sqlite3", library.getFullPathName(),
                               "update Vorlanmetadata set Description = 'Wodden door creaks' where Filename = 'Door Creak.wav'" });
}

/** How many strongly red pixels (a misspelt word) the area of the screen shows. */
int redPixels (const juce::Image& screen, juce::Rectangle<int> area)
{
    int red = 0;
    area = area.getIntersection (screen.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = screen.getPixelAt (x, y);
            red += c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90 ? 1 : 0;
        }
    return red;
}

// Ctrl+E on the Description cell opens the checker at its size, 1000 by 300, over the main
// window; the misspelt word is red with its bubble under it, which takes the mouse: a right
// click opens its menu, and a click puts its suggestion in, the word meant ("Wooden", not
// "Sodden"). Return commits it to the library, and the window's layout left nothing to log.
TEST (SpellCheckWindow, OpensAtItsSizeAndItsBubbleTakesTheWordMeantIntoTheLibrary)
{
    ProgramOnItsDisplay started (true, {}, prepareSlipHome);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto library = started.home.child (".config/REVedoDuru/Databases/Fixture.sqlite");
    const auto log = started.home.child (".config/Quillon/QuillonLog.txt");
    auto stored = [&]
    {
        return qltest::commandOutput ({ "sqlite3", library.getFullPathName(),
                                        "select Description from Vorlanmetadata where Filename = 'Door Creak.wav'" }).trim();
    };
    ASSERT_EQ (stored(), "Wodden door creaks");

    // The first row's Description cell, then Ctrl+E, again until the checker's window comes.
    juce::String checker;
    ASSERT_TRUE (qltest::waitFor ([&]
    {
        started.xdotool ({ "windowactivate", "--sync", started.window });
        started.clickAt (started.window, { 700, 132 });
        started.xdotool ({ "sleep", "0.5", "key", "--clearmodifiers", "ctrl+e" });
        return qltest::waitFor ([&] { return (checker = started.windowNamed ("Quillon Spellcheck")).isNotEmpty(); }, 3000);
    }, 60000));
    const auto area = started.settledAreaOf (checker);
    const auto main = started.areaOf (started.window);
    EXPECT_EQ (area.getWidth(), 1000);
    EXPECT_EQ (area.getHeight(), 300);
    EXPECT_TRUE (main.contains (area.getCentre())) << area.toString() << " over " << main.toString();

    // The text's first line, below the window's 18-pixel menu bar and the panel's margin, shows
    // the slip in red once the panel has it.
    const juce::Rectangle<int> firstLine (area.getX() + 10, area.getY() + 28, 300, 18);
    juce::Image screen;
    ASSERT_TRUE (qltest::waitFor ([&]
    {
        screen = qltest::captureScreen (started.xserver.display);
        return redPixels (screen, firstLine) > 20;
    }, 60000));
    keepShot (screen, "spellcheck-slip-shown");

    // The bubble hangs below the word, at the window's left: its right-click menu opens.
    const juce::Point<int> bubble (40, 70);
    EXPECT_TRUE (started.repeatUntil ([&]
    {
        started.xdotool ({ "mousemove", "--window", checker, juce::String (bubble.x), juce::String (bubble.y), "sleep", "0.3", "click", "3" });
    }, [&] { return started.windowNamed ("menu").isNotEmpty(); })) << "the bubble's menu";
    keepShot (qltest::captureScreen (started.xserver.display), "spellcheck-bubble-menu");
    started.repeatUntil ([&] { started.xdotool ({ "key", "Escape" }); }, [&] { return started.windowNamed ("menu").isEmpty(); });

    // A click on it takes its suggestion: the red word goes.
    EXPECT_TRUE (started.repeatUntil ([&]
    {
        started.xdotool ({ "mousemove", "--window", checker, juce::String (bubble.x), juce::String (bubble.y), "sleep", "0.3", "click", "1" });
    }, [&] { return redPixels (qltest::captureScreen (started.xserver.display), firstLine) == 0; })) << "the suggestion taken";
    keepShot (qltest::captureScreen (started.xserver.display), "spellcheck-suggestion-taken");

    // Return commits the panel's text to the record.
    EXPECT_TRUE (started.repeatUntil ([&]
    {
        started.xdotool ({ "windowactivate", "--sync", checker });
        started.xdotool ({ "key", "--clearmodifiers", "Return" });
    }, [&] { return stored() != "Wodden door creaks"; }));
    EXPECT_EQ (stored(), "Wooden door creaks");
    EXPECT_FALSE (log.loadFileAsString().contains ("QLSpellCheckSuggestions.cpp")) << "an assertion of the panel's layout";
}
}
