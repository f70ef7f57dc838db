#include "CommandSweep.h"

namespace
{
using sweep::CommandSweep;
using sweep::KnownCase;

// Doors the sweep leaves alone: Quit ends the program (the program-window tests choose it).
const std::vector<KnownCase> sweepKnownCases {
    { "Quillon > Quit", KnownCase::wholeDoor, "ends the program: ProgramWindows.TheFirstMenuEndsWithQuitAndCtrlQQuitsToo chooses it" },
};

/** What some doors need first, so that what they do shows: a sort to clear, a pitch to reset. */
sweep::Preparations sweepPreparations (CommandSweep& sweep)
{
    return {
        { "Database > Clear Sort Order", [&sweep] { sweep.content->getResultsTable()->getHeader().setSortColumnId (1, true); } },
        { "Edit > Find All", [&sweep] { sweep.searchFor ("door"); } },
        { "Toolbar > Find All", [&sweep] { sweep.searchFor ("door"); } },
        { "Layout > Recall Layout > 1", [&sweep] { HQInitializer::getCommandManager()->invokeDirectly (8389, false); } },
        { "Sampler > Capture Selected Region", [&sweep]
          {
              sweep.content->getOverviewArea()->markIn (0.25f);
              sweep.content->getOverviewArea()->markOut (0.5f);
          } },
        { "View > Reset Zoom", [&sweep] { sweep.content->getOverviewArea()->setZoom (0.5f, 0); } },
        { "View > Zoom Into Selection", [&sweep]
          {
              sweep.content->getOverviewArea()->markIn (0.25f);
              sweep.content->getOverviewArea()->markOut (0.5f);
          } },
        { "View > Mark In", [&sweep]
          {
              // A range moves the player to its start; Mark In is seen once the player is elsewhere.
              sweep.content->getOverviewArea()->markIn (0.25f);
              sweep.content->getOverviewArea()->markOut (0.5f);
              if (auto* player = QLAppController::getInstance()->getPlayer())
                  player->setCurrentPlayPosition (0.4f, false);
          } },
        { "View > Mark Out", [&sweep]
          {
              sweep.content->getOverviewArea()->markIn (0.0f);
              sweep.content->getOverviewArea()->markOut (0.5f);
          } },
        { "Edit > Reset Pitch", [&sweep]
          {
              juce::Slider* pitch = sweep.content->getPitchSlider();
              pitch->setValue (pitch->getMaximum(), juce::sendNotificationSync);
          } },
    };
}

std::vector<sweep::Door> sweepDoorsOf (CommandSweep& sweep, std::initializer_list<const char*> menus)
{
    std::vector<sweep::Door> doors;
    for (auto* menu : menus)
    {
        auto some = sweep.menuDoors (menu);
        EXPECT_FALSE (some.empty()) << menu;
        doors.insert (doors.end(), some.begin(), some.end());
    }
    return doors;
}

// Every item of these menus, on a library of three sounds with one selected, opens something or
// changes something the user can see, or is shown disabled; what it opens fills its area and
// shows its controls, and once closed the main window takes typed keys again.
TEST_F (CommandSweep, EveryItemOfTheFirstEditAndMarkMenusDoesWhatTheUserCanSee)
{
    ASSERT_NO_FATAL_FAILURE (start());
    sweepDoors (sweepDoorsOf (*this, { "Quillon", "Edit", "Mark/Tag" }), sweepKnownCases, sweepPreparations (*this));
}

TEST_F (CommandSweep, EveryItemOfTheViewMenuDoesWhatTheUserCanSee)
{
    ASSERT_NO_FATAL_FAILURE (start());
    sweepDoors (sweepDoorsOf (*this, { "View" }), sweepKnownCases, sweepPreparations (*this));
}

TEST_F (CommandSweep, EveryItemOfTheDatabaseMenuDoesWhatTheUserCanSee)
{
    ASSERT_NO_FATAL_FAILURE (start());
    sweepDoors (sweepDoorsOf (*this, { "Database" }), sweepKnownCases, sweepPreparations (*this));
}

// The nine screensets of each Layout sub-menu are one door each with its number: the first of
// each stands for them.
TEST_F (CommandSweep, EveryItemOfTheTransferAndLayoutMenusDoesWhatTheUserCanSee)
{
    ASSERT_NO_FATAL_FAILURE (start());
    auto doors = sweepDoorsOf (*this, { "Transfer", "Layout" });
    doors.erase (std::remove_if (doors.begin(), doors.end(), [] (const sweep::Door& d)
    {
        return d.name.startsWith ("Layout > ") && d.name.upToLastOccurrenceOf (" > ", false, false).contains (" > ")
               && d.name.fromLastOccurrenceOf (" > ", false, false).getIntValue() > 1;
    }), doors.end());
    sweepDoors (doors, sweepKnownCases, sweepPreparations (*this));
}

// The eight "Load into Sampler Slot" items differ only in their slot: the first stands for them.
TEST_F (CommandSweep, EveryItemOfTheDAWLibrarianSamplerAndHelpMenusDoesWhatTheUserCanSee)
{
    ASSERT_NO_FATAL_FAILURE (start());
    std::vector<sweep::Door> doors;
    for (auto* menu : { "DAW", "Librarian", "Sampler", "Help" })
    {
        auto some = menuDoors (menu);
        doors.insert (doors.end(), some.begin(), some.end());
    }
    doors.erase (std::remove_if (doors.begin(), doors.end(), [] (const sweep::Door& d)
    {
        return d.name.startsWith ("Sampler > Load into Sampler Slot ") && d.name.getTrailingIntValue() > 1;
    }), doors.end());
    EXPECT_GE (doors.size(), 6u);
    sweepDoors (doors, sweepKnownCases, sweepPreparations (*this));
}

// Every button of the top toolbar, clicked on the screen, likewise; in two halves, each within
// its test's time on a loaded machine.
std::vector<sweep::Door> toolbarHalf (CommandSweep& sweep, bool first)
{
    auto doors = sweep.toolbarDoors();
    EXPECT_GE (doors.size(), 5u);
    const auto middle = doors.begin() + (std::ptrdiff_t) (doors.size() / 2);
    return first ? std::vector<sweep::Door> (doors.begin(), middle) : std::vector<sweep::Door> (middle, doors.end());
}

TEST_F (CommandSweep, EveryButtonOfTheToolbarsFirstHalfDoesWhatTheUserCanSee)
{
    ASSERT_NO_FATAL_FAILURE (start());
    sweepDoors (toolbarHalf (*this, true), sweepKnownCases, sweepPreparations (*this));
}

TEST_F (CommandSweep, EveryButtonOfTheToolbarsSecondHalfDoesWhatTheUserCanSee)
{
    ASSERT_NO_FATAL_FAILURE (start());
    sweepDoors (toolbarHalf (*this, false), sweepKnownCases, sweepPreparations (*this));
}
}

namespace
{
// Pages of the preferences window whose look the sweep does not judge: none.
const std::vector<KnownCase> sweepKnownPages {};

// Every page of the preferences window, its tab clicked on the screen, fills its area on the
// screen (no band left black from edge to edge) and shows controls; closed, the window gives the
// keyboard back to the component of the main window that had it.
TEST_F (CommandSweep, EveryPreferencesPageFillsItsAreaAndTheMainWindowTakesKeysAfter)
{
    ASSERT_NO_FATAL_FAILURE (start());
    const auto before = sight();
    const juce::Component::SafePointer<juce::Component> hadTheKeys (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (hadTheKeys, nullptr);
    currentDoor = "Preferences";
    ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8192, true));
    juce::Component::SafePointer<juce::DocumentWindow> prefs;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        prefs = controller->getPreferencesWindow();
        return prefs != nullptr && prefs->isShowing();
    }, 60.0));
    auto* tabs = dynamic_cast<juce::TabbedComponent*> (prefs->getContentComponent());
    ASSERT_NE (tabs, nullptr);
    EXPECT_GE (tabs->getNumTabs(), 10);

    juce::StringArray problems, skipped;
    for (int i = 0; i < tabs->getNumTabs(); ++i)
    {
        const auto name = tabs->getTabNames()[i];
        auto* button = tabs->getTabbedButtonBar().getTabButton (i);
        ASSERT_NE (button, nullptr) << name;
        ASSERT_TRUE (qltest::waitUntil ([&]
        {
            if (tabs->getCurrentTabIndex() == i)
                return true;
            const auto centre = button->getScreenBounds().getCentre();
            qltest::runExternalTool ({ "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" });
            return qltest::waitUntil ([&] { return tabs->getCurrentTabIndex() == i; }, 2.0);
        }, 60.0)) << name;

        bool known = false;
        for (const auto& k : sweepKnownPages)
            known = known || name == k.door;
        if (known)
        {
            skipped.add (name);
            continue;
        }

        auto* page = tabs->getCurrentContentComponent();
        ASSERT_NE (page, nullptr) << name;
        juce::Image screen;
        int band = 0;
        const auto painted = page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f);
        qltest::waitUntil ([&]
        {
            screen = qltest::captureScreen (display);
            return screen.isValid() && (band = blackBandOf (screen, page->getScreenBounds(), &painted)) < minimumBand;
        }, 20.0);
        if (screen.isValid())
            apptest::keepShot (screen.getClippedImage (prefs->getScreenBounds()), "sweep-preferences-" + name.replace (" ", "-"));
        if (band >= minimumBand)
            problems.add (name + ": a black band " + juce::String (band) + " px tall");
        if (countControls (*page) == 0)
            problems.add (name + ": no control");
    }
    for (auto& s : skipped)
        std::cout << "[ known ] preferences page " << s << "\n";
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");

    EXPECT_EQ (closeWindowsOpenedSince (before.windows), juce::String());
    ASSERT_NE (hadTheKeys, nullptr);
    EXPECT_TRUE (typedCharacterLandsIn (*hadTheKeys)) << "the keys did not go back to " << sweep::kindOf (*hadTheKeys);
    juce::String reason;
    if (! mainWindowTakesKeys())
    {
        // The keyboard must come back to the main window once the preferences window closes.
        EXPECT_TRUE (isKnown (sweepKnownCases, "*", KnownCase::keysAfter, reason));
        std::cout << "[ known ] Preferences: the main window takes no keys after it (" << reason << ")" << std::endl;
    }
}
}

namespace
{
// The key editor opened from the first menu is a box inside the main window: Escape closes it,
// and the program ends cleanly while it is still open (its user may quit without closing it).
TEST_F (CommandSweep, TheKeyEditorClosesWithEscapeAndTheProgramEndsWithItOpen)
{
    closesModalWindows = false;
    ASSERT_NO_FATAL_FAILURE (start());
    auto editorShows = []
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return dynamic_cast<juce::CallOutBox*> (modal) != nullptr && modal->isShowing();
    };
    ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8285, true));
    ASSERT_TRUE (qltest::waitUntil (editorShows, 60.0));
    EXPECT_EQ (closeBoxInsideTheMainWindow(), juce::String());
    EXPECT_FALSE (editorShows());

    ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8285, true));
    ASSERT_TRUE (qltest::waitUntil (editorShows, 60.0));
}
}
