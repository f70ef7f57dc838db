#pragma once

#include "preferences/QLApplicationTestSupport.h"
#include "ProgramOnItsDisplay.h"
#include "QLScreenCapture.h"
#include "TwoFieldTemplate.h"

#include "app/content/TrellisContent.h"
#include "app/branding/QLCustomization.h"
#include "app/startup/HQInitializer.h"
#include "app/startup/JUCETrellis.h"
#include "app/window/MainWindow.h"
#include "app/window/TopToolbarComponent.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/displays/QLDisplays.h"
#include "platform/windowbuffers/QLWindowBufferKeeper.h"
#include "platform/xevents/QLQueuedWindowEvents.h"
#include "platform/launcher/QLLauncher.h"
#include "scripting/mainstate/QLLua.h"
#include "search/filters/SearchBox.h"
#include "waveform/area/QLOverviewArea.h"
#include "widgets/components/controls/QLPitchSlider.h"
#include "widgets/prefs/QLPrefWindow.h"

#include <algorithm>
#include <cxxabi.h>
#include <map>
#include <mutex>
#include <set>

// The program as it starts (its window, menu bar and toolbar) under a window manager, over a
// small library with a row selected, and what a sweep of its doors needs: what the user can see
// before and after an action, the windows that action opened, whether each fills its area, lies
// whole on the screen over the main window, closes with Escape where it offers a close or a
// Cancel and comes back where it was when opened again, and whether the main window takes typed
// keys once they are closed.
namespace sweep
{
/** Answers every box as a careful user does (the button that cancels or declines, else the last
    one) and keeps what each said: a word to the user is something the sweep can see. */
class DecliningAlertPresenter final : public QLAlertPresenter
{
public:
    void show (const QLAlert& alert) override  { keep (alert); }
    int ask (const QLAlert& alert) override
    {
        keep (alert);
        for (int i = 0; i < alert.buttons.size(); ++i)
            for (auto* word : { "Cancel", "No", "Don't", "Close" })
                if (alert.buttons[i].startsWithIgnoreCase (word))
                    return i;
        return juce::jmax (0, alert.buttons.size() - 1);
    }

    int count() const  { std::lock_guard<std::mutex> g (lock); return (int) texts.size(); }
    juce::String last() const  { std::lock_guard<std::mutex> g (lock); return texts.empty() ? juce::String() : texts.back(); }

private:
    void keep (const QLAlert& alert)
    {
        std::lock_guard<std::mutex> g (lock);
        texts.push_back (alert.title + ": " + alert.text);
    }

    mutable std::mutex lock;
    std::vector<juce::String> texts;
};

/** One door of the program: a menu's item or a toolbar's button. */
struct Door
{
    juce::String name;     // "View > Show Sampler", "Toolbar > Scan"
    int menuIndex = -1;    // the menu bar's index, -1 for a button
    int itemID = 0;
    bool isCommand = false;
    bool enabled = true;
    bool ticked = false;   // a menu's chosen entry: choosing it again may rightly change nothing
    juce::Component::SafePointer<juce::Component> button;
};

/** A door the sweep knows will not pass here, or never to be run by a
    test (it would end the program). */
struct KnownCase
{
    enum Aspect { wholeDoor, keysAfter, windowLook, windowPlace };
    const char* door;
    Aspect aspect;
    const char* reason;
};

/** What a door needs first so that what it does can be seen (a sort to clear, a pitch to
    reset), by door name. */
using Preparations = std::map<juce::String, std::function<void()>>;

/** A component's class, for a window with no name. */
inline juce::String kindOf (juce::Component& c)
{
    int status = 0;
    char* name = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
    const juce::String kind (status == 0 && name != nullptr ? name : typeid (c).name());
    std::free (name);
    return kind;
}

/** What the user can see of the program at one moment. */
struct Sight
{
    std::set<juce::Component*> windows;
    int alerts = 0, choosers = 0, launches = 0, modals = 0, windowsShown = 0;
    juce::String rows, label, commandStates, preferences, databases, player;
    int transferred = 0;   // files in the transfer path
    juce::Rectangle<int> ignoredArea;   // of the quarter-size picture: the clicked button's own look
    juce::Image mainPicture;

    /** Whether the main window's picture changed beyond its small live parts (a caret, a
        meter): more than one pixel in 200 of the quarter-size picture. */
    bool pictureChangedFrom (const Sight& before) const
    {
        if (! mainPicture.isValid() || ! before.mainPicture.isValid() || mainPicture.getBounds() != before.mainPicture.getBounds())
            return mainPicture.isValid() != before.mainPicture.isValid();
        int changed = 0;
        for (int y = 0; y < mainPicture.getHeight(); ++y)
            for (int x = 0; x < mainPicture.getWidth(); ++x)
                changed += ! before.ignoredArea.contains (x, y) && mainPicture.getPixelAt (x, y) != before.mainPicture.getPixelAt (x, y) ? 1 : 0;
        return changed * 200 > mainPicture.getWidth() * mainPicture.getHeight();
    }

    juce::String differenceFrom (const Sight& before) const
    {
        juce::StringArray what;
        for (auto* w : windows)
            if (before.windows.count (w) == 0)
                what.add ("window " + (w->getName().isNotEmpty() ? w->getName().quoted() : kindOf (*w)));
        if (modals != before.modals) what.add ("modal window");
        if (windowsShown != before.windowsShown && what.isEmpty()) what.add ("a window that came and went");
        if (alerts != before.alerts) what.add ("box");
        if (choosers != before.choosers) what.add ("chooser");
        if (launches != before.launches) what.add ("launch");
        if (rows != before.rows) what.add ("rows");
        if (label != before.label) what.add ("label");
        if (commandStates != before.commandStates) what.add ("menu state");
        if (preferences != before.preferences) what.add ("preferences");
        if (databases != before.databases) what.add ("libraries");
        if (player != before.player) what.add ("player");
        if (transferred != before.transferred) what.add ("transfer folder");
        if (pictureChangedFrom (before)) what.add ("main window");
        return what.joinIntoString (", ");
    }
};

/** What a window shows on the screen: the tallest band of rows, inside its client area, that is
    black from edge to edge (a page or panel that never drew), and how many controls it has. */
struct WindowLook
{
    int blackBand = 0;
    int controls = 0;
};

class CommandSweep : public ::testing::Test
{
public:
    /** The user in front of a window that runs a modal loop: the action that opened it does not
        return until it closes, so a timer (which runs inside that loop) looks at it and closes
        it as its user would. */
    struct ModalUser : private juce::Timer
    {
        explicit ModalUser (CommandSweep& s) : sweep (s)  { startTimer (20); }
        ~ModalUser() override  { stopTimer(); }

        void timerCallback() override
        {
            // Every window that shows, even one that comes and goes between two looks of the
            // sweep (a progress window with little to do).
            // A window is told from one gone before it at the same address by a pointer that
            // forgets the one that went (the progress windows of two doors in a row are often
            // given the same memory).
            auto& desktop = juce::Desktop::getInstance();
            auto& seen = sweep.windowsSeen;
            seen.erase (std::remove_if (seen.begin(), seen.end(), [] (const auto& w) { return w == nullptr || ! w->isVisible(); }),
                        seen.end());
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c != sweep.window
                                                        && sweep.startingWindows.count (c) == 0 && c->getName() != "menu"
                                                        && std::none_of (seen.begin(), seen.end(), [c] (const auto& w) { return w == c; }))
                {
                    seen.emplace_back (c);
                    ++sweep.windowsShown;
                }

            if (++ticks % 15 != 0 || busy)
                return;
            if (escaped != nullptr)
            {
                waitForEscapeToClose();
                return;
            }
            auto* modal = juce::Component::getCurrentlyModalComponent();
            if (modal == nullptr || ! modal->isShowing())
                return;
            auto* top = modal->getTopLevelComponent();
            if (top == sweep.window || sweep.startingWindows.count (top) != 0 || dynamic_cast<juce::CallOutBox*> (top) != nullptr
                || top->getName() == "menu")
                return;
            busy = true;
            juce::Component::SafePointer<juce::Component> shown (top), held (modal);
            sweep.modalsSeen.push_back (top->getName());
            sweep.checkWindow (*top, "modal");
            // Closed with Escape where it offers a close or a Cancel, as its user closes it.
            if (shown != nullptr && offersCloseOrCancel (*shown))
            {
                escaped = shown;
                escapedModal = held;
                looksSinceEscape = 0;
                sweep.pressEscapeIn (*shown);
            }
            else
            {
                closeAsTheProgramDoes (shown, held);
            }
            busy = false;
        }

        /** Looks whether the window Escape was pressed in has gone; presses it again now and then
            (a key may come before the window has the keys), and after ten seconds says it did not
            close and closes it as the program does. */
        void waitForEscapeToClose()
        {
            if (escaped == nullptr || ! escaped->isShowing() || escapedModal == nullptr || ! escapedModal->isCurrentlyModal())
            {
                escaped = nullptr;
                return;
            }
            if (++looksSinceEscape % 5 == 0)
                sweep.pressEscapeIn (*escaped);
            if (looksSinceEscape < 33)
                return;
            sweep.escapeProblems.add (sweep.currentDoor + ": modal window " + windowNameOf (*escaped).quoted() + " does not close with Escape");
            closeAsTheProgramDoes (escaped, escapedModal);
            escaped = nullptr;
        }

        /** Whether a modal window Escape was pressed in is still being waited for. */
        bool waitsForEscape() const  { return escaped != nullptr; }

        static void closeAsTheProgramDoes (juce::Component::SafePointer<juce::Component> shown, juce::Component::SafePointer<juce::Component> held)
        {
            if (shown != nullptr)
                shown->userTriedToCloseWindow();
            if (held != nullptr && held->isCurrentlyModal())
                held->exitModalState (0);
        }

        CommandSweep& sweep;
        bool busy = false;
        int ticks = 0, looksSinceEscape = 0;
        juce::Component::SafePointer<juce::Component> escaped, escapedModal;
    };

    /** What reached the program of the user's input: the presses of the mouse, where, and the
        commands invoked (named when a door does nothing, to tell a click that never arrived from
        one that arrived and did nothing). */
    struct InputWitness : juce::MouseListener, juce::ApplicationCommandManagerListener
    {
        void mouseDown (const juce::MouseEvent& e) override  { ++presses; lastPressed = kindOf (*e.eventComponent) + " " + e.eventComponent->getName().quoted(); }
        void mouseUp (const juce::MouseEvent&) override  { ++releases; }
        void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override
        {
            ++invoked;
            lastInvoked = info.commandID;
        }
        void applicationCommandListChanged() override {}

        juce::String describe() const
        {
            return juce::String (presses) + " presses (the last on " + lastPressed + "), " + juce::String (releases) + " releases, "
                   + juce::String (invoked) + " commands invoked (the last " + juce::String (lastInvoked) + ")";
        }

        int presses = 0, releases = 0, invoked = 0, lastInvoked = 0;
        juce::String lastPressed;
    };

    CommandSweep()
    {
        qltest::prepareXServer();
        display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        manager = std::make_unique<apptest::WindowManager> (display);
        QLApplication::setProgramFolderOverride (juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app"));
        auto& app = test.start();
        app.setLanguage ("en");
        app.setPreference ("testOutputDevice", "Null");
        EXPECT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
        QLCustomization::getInstance()->setLibraryName ({});
        {
            QLSQLiteController library;
            EXPECT_TRUE (library.createDatabase ("Lab", "Music and FX", false).wasOk());
        }
        app.setPreference ("lastOpenedDB", "Lab");
        QLAppController::permitNewInstance();
        QLAppController::installProgramHooks();
        JUCETrellis::installSubsystemServices();
        // What the program's start runs beside its windows: the window system's queued events
        // handled at once (a window manager's notices of where it put a window among them), and
        // the windows' drawing buffers kept.
        QLQueuedWindowEvents::start();
        QLWindowBufferKeeper::start();
        for (auto* name : { "door slam.wav", "rain light.wav", "wind gust.wav" })
            EXPECT_TRUE (qltest::writeSineWav (sounds.child (name), 48000));
        expectedRows = 3;
        chooser.setAnswer ({ sounds.get() });
    }

    ~CommandSweep() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (&witness);
        if (auto* commands = HQInitializer::getCommandManager())
            commands->removeListener (&witness);
        modalUser = nullptr;
        closeWindowsOpenedSince ({});
        qltest::closePopupMenus();
        if (auto* commands = HQInitializer::getCommandManager())
            commands->setFirstCommandTarget (nullptr);
        initializer = nullptr;
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
        QLWindowBufferKeeper::stop();
        QLQueuedWindowEvents::stop();
    }

    /** Starts the program, scans the three sounds, selects the first row and leaves the results
        table with the keyboard; then the chooser answers every later question with nothing. */
    void start()
    {
        ASSERT_TRUE (manager->running);
        initializer = new HQInitializer();
        ASSERT_TRUE (initializer->isComplete());
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && window == nullptr; ++i)
            window = dynamic_cast<MainWindow*> (juce::Desktop::getInstance().getComponent (i));
        ASSERT_NE (window, nullptr);
        controller = QLAppController::getInstanceWithoutCreating();
        content = window->getContent();
        ASSERT_NE (content, nullptr);
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getResultStatusText().startsWith ("Found:"); }));
        ASSERT_TRUE (HQInitializer::getCommandManager()->invokeDirectly (8208, false));
        ASSERT_TRUE (qltest::waitUntil ([&] { return content->getResultsTable()->getNumRows() == expectedRows; }));
        chooser.setAnswer ({});
        ASSERT_TRUE (qltest::waitUntil ([&] { return window->isShowing() && window->getPeer() != nullptr; }));
        startingWindows = sight().windows;
        selectFirstRow();
        // The user clicks the window once, as on a desktop, and the keys reach it.
        giveTheMainWindowTheKeyboard();
        selectFirstRow();
        ASSERT_TRUE (mainWindowTakesKeys (60.0));
        // What the start still does in the background (the scan's last rows and labels) is done
        // once two looks a second apart agree.
        ASSERT_TRUE (qltest::waitUntil ([&]
        {
            selectFirstRow();
            const auto first = sight();
            qltest::runMessageLoopFor (1000);
            return sight().differenceFrom (first).isEmpty();
        }, 60.0));
        if (closesModalWindows)
            modalUser = std::make_unique<ModalUser> (*this);
        juce::Desktop::getInstance().addGlobalMouseListener (&witness);
        HQInitializer::getCommandManager()->addListener (&witness);
    }

    void selectFirstRow()
    {
        auto* table = content->getResultsTable();
        if (table->getNumRows() > 0 && table->getNumSelectedRows() == 0)
            table->selectRow (0);
        table->grabKeyboardFocus();
    }

    /** The doors of one menu of the menu bar, sub-menus walked, as the bar builds it now. */
    std::vector<Door> menuDoors (const juce::String& menuName)
    {
        std::vector<Door> doors;
        const auto names = content->getMenuBarNames();
        const int index = names.indexOf (menuName);
        if (index < 0)
            return doors;
        const auto menu = content->getMenuForIndex (index, menuName);
        std::function<void (const juce::PopupMenu&, const juce::String&)> walk = [&] (const juce::PopupMenu& m, const juce::String& path)
        {
            for (juce::PopupMenu::MenuItemIterator items (m); items.next();)
            {
                const auto& item = items.getItem();
                if (item.subMenu != nullptr)
                {
                    walk (*item.subMenu, path + " > " + item.text);
                    continue;
                }
                if (item.isSeparator || item.itemID == 0)
                    continue;
                Door door;
                door.name = path + " > " + item.text;
                door.menuIndex = index;
                door.itemID = item.itemID;
                door.isCommand = item.commandManager != nullptr;
                door.enabled = item.isEnabled;
                door.ticked = item.isTicked && item.commandManager == nullptr;
                doors.push_back (door);
            }
        };
        walk (menu, menuName);
        return doors;
    }

    /** The top toolbar's buttons, each named after its command's name or its label. */
    std::vector<Door> toolbarDoors()
    {
        std::vector<Door> doors;
        auto& bar = content->getTopToolbar()->getToolbar();
        for (int i = 0; i < bar.getNumItems(); ++i)
            if (auto* item = bar.getItemComponent (i); item != nullptr && item->isShowing() && item->getItemId() > 0)
            {
                Door door;
                door.name = "Toolbar > " + (item->getButtonText().isNotEmpty() ? item->getButtonText() : juce::String (item->getItemId()));
                door.enabled = item->isEnabled();
                door.button = item;
                doors.push_back (door);
            }
        return doors;
    }

    /** Types the terms into the toolbar's search box and presses Return, as a user narrows the
        list, until the rows are fewer. */
    void searchFor (const juce::String& terms)
    {
        auto* box = content->getTopToolbar()->getSearchBox();
        juce::TextEditor* editor = nullptr;
        std::function<void (juce::Component&)> findEditor = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (editor == nullptr)
                    editor = dynamic_cast<juce::TextEditor*> (child);
                if (editor == nullptr)
                    findEditor (*child);
            }
        };
        findEditor (*box);
        if (editor == nullptr)
            return;
        const int rows = content->getResultsTable()->getNumRows();
        qltest::waitUntil ([&]
        {
            editor->setText (terms, false);
            editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            return qltest::waitUntil ([&] { return content->getResultsTable()->getNumRows() < rows; }, 5.0);
        }, 60.0);
        selectFirstRow();
    }

    Sight sight()
    {
        Sight s;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
                s.windows.insert (c);
        s.modals = (int) modalsSeen.size();
        s.windowsShown = windowsShown;
        s.alerts = alerts.count();
        s.choosers = chooser.count();
        s.launches = launcher.openedURLs().size() + launcher.revealedFiles().size();
        if (auto* table = content->getResultsTable())
            s.rows = juce::String (table->getNumRows()) + "/" + juce::String (table->getNumSelectedRows());
        s.label = content->getRecordLabel()->getText();
        s.databases = content->getCurrentDatabaseMenuName();
        if (auto* overview = content->getOverviewArea())
            s.player << "zoom " << overview->getZoom() << " in " << overview->getInPoint() << " out " << overview->getOutPoint();
        if (auto* pitch = content->getPitchSlider())
            s.player << " pitch " << pitch->getValue();
        if (auto* volume = content->getVolumeSlider())
            s.player << " volume " << volume->getValue();
        if (auto* commands = HQInitializer::getCommandManager())
            for (int i = 0; i < commands->getNumCommands(); ++i)
                if (auto* info = commands->getCommandForIndex (i))
                {
                    juce::ApplicationCommandInfo now (info->commandID);
                    if (commands->getTargetForCommand (info->commandID, now) != nullptr)
                        s.commandStates << juce::String (now.commandID) << ":" << now.flags << ";";
                }
        auto app = QLApplication::getInstance();
        s.preferences = app->v5Prefs.toXmlString() + app->valuePrefs.toXmlString();
        if (const auto path = app->valuePrefs.getProperty ("xferPath").toString(); juce::File::isAbsolutePath (path))
            s.transferred = juce::File (path).getNumberOfChildFiles (juce::File::findFiles);
        s.mainPicture = window->createComponentSnapshot (window->getLocalBounds(), true, 0.25f);
        return s;
    }

    /** Opens the door as the user does: the menu's item chosen (its command invoked as the menu
        invokes it, then the bar told of the choice), or the button clicked on the screen. */
    void open (const Door& door)
    {
        if (door.button != nullptr)
        {
            // The pointer is brought onto the button first, as a user's hand moves before it
            // clicks, until the program has it over the button: a click goes where the program
            // last had the pointer, which on a loaded machine may still be where it was before.
            const auto centre = door.button->getScreenBounds().getCentre();
            const juce::Component::SafePointer<juce::Component> button (door.button);
            auto overTheButton = [&button]
            {
                auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
                return button != nullptr && under != nullptr && (under == button.getComponent() || button->isParentOf (under));
            };
            qltest::waitUntil ([&]
            {
                qltest::runExternalTool ({ "xdotool", "mousemove", juce::String (centre.x - 4), juce::String (centre.y),
                                           "mousemove", juce::String (centre.x), juce::String (centre.y) });
                return qltest::waitUntil (overTheButton, 2.0);
            }, 60.0);
            qltest::runExternalTool ({ "xdotool", "click", "1" });
            return;
        }
        juce::MessageManager::callAsync ([this, door]
        {
            if (door.isCommand)
            {
                juce::ApplicationCommandTarget::InvocationInfo info (door.itemID);
                info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
                HQInitializer::getCommandManager()->invoke (info, true);
            }
            content->menuItemSelected (door.itemID, door.menuIndex);
        });
    }

    /** How a window looks on the screen once it has drawn (asked again while a band is still
        black, for a loaded machine draws late), kept as "artefacts/sweep-<name>.png". */
    WindowLook look (juce::Component& window, const juce::String& name)
    {
        // The window may go while it is looked at (the loop below runs the message loop).
        juce::Component::SafePointer<juce::Component> shown (&window);
        WindowLook result;
        juce::Image screen;
        juce::Rectangle<int> bounds;
        qltest::waitUntil ([&]
        {
            if (shown == nullptr || ! shown->isShowing())
                return true;
            auto& inner = innerOf (*shown);
            // What it paints now over its client area, its own background included (a window
            // may still be laying itself out; a window whose background is black by design, as
            // Advanced Find's below its rows, paints that black itself).
            const auto painted = shown->createComponentSnapshot (shown->getLocalArea (&inner, inner.getLocalBounds()), true, 1.0f);
            bounds = shown->getScreenBounds();
            screen = qltest::captureScreen (display);
            if (! screen.isValid() || shown == nullptr)
                return false;
            result.blackBand = blackBandOf (screen, screenAreaOf (*shown), &painted);
            return result.blackBand < minimumBand;
        });
        if (screen.isValid() && ! bounds.isEmpty())
            apptest::keepShot (screen.getClippedImage (bounds.getIntersection (screen.getBounds())),
                               "sweep-" + juce::File::createLegalFileName (name).replace (" ", "-"));
        result.controls = shown != nullptr ? countControls (*shown) : 1;
        return result;
    }

    static juce::Component& innerOf (juce::Component& shown)
    {
        if (auto* document = dynamic_cast<juce::DocumentWindow*> (&shown))
            if (auto* inner = document->getContentComponent())
                return *inner;
        return shown;
    }

    static juce::Rectangle<int> screenAreaOf (juce::Component& shown)  { return innerOf (shown).getScreenBounds(); }

    /** The tallest band of rows of the area that the screen shows black from edge to edge where
        the window does not paint black itself (`painted`: its own picture of that area, when
        given; a page whose design is black is no fault, a page that never drew is). */
    static int blackBandOf (const juce::Image& screen, juce::Rectangle<int> area, const juce::Image* painted = nullptr)
    {
        const auto origin = area.getPosition();
        area = area.getIntersection (screen.getBounds());
        int tallest = 0, run = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            int black = 0;
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = screen.getPixelAt (x, y);
                bool designedBlack = false;
                if (painted != nullptr && painted->getBounds().contains (x - origin.x, y - origin.y))
                {
                    const auto p = painted->getPixelAt (x - origin.x, y - origin.y);
                    designedBlack = p.getAlpha() > 200 && p.getRed() + p.getGreen() + p.getBlue() < 12;
                }
                black += ! designedBlack && c.getRed() + c.getGreen() + c.getBlue() < 12 ? 1 : 0;
            }
            run = black * 10 >= area.getWidth() * 9 ? run + 1 : 0;
            tallest = juce::jmax (tallest, run);
        }
        return tallest;
    }

    static int countControls (juce::Component& parent)
    {
        int n = 0;
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (dynamic_cast<juce::Button*> (child) || dynamic_cast<juce::TextEditor*> (child) || dynamic_cast<juce::ComboBox*> (child)
                || dynamic_cast<juce::Slider*> (child) || dynamic_cast<juce::Label*> (child) || dynamic_cast<juce::ListBox*> (child)
                || dynamic_cast<juce::TreeView*> (child))
                ++n;
            n += countControls (*child);
        }
        return n;
    }

    /** Checks a window that opened fills its area and shows controls; what it finds is kept in
        windowProblems under the door's name. */
    void checkWindow (juce::Component& shown, const juce::String& doorName)
    {
        if (shown.getName() == "menu" || dynamic_cast<juce::TooltipWindow*> (&shown) != nullptr)
            return;
        // A bubble is a word to the user: it has its text and no controls.
        const bool bubble = dynamic_cast<juce::BubbleComponent*> (&shown) != nullptr;
        const auto name = currentDoor + (doorName == "modal" ? juce::String (" (modal)") : juce::String()) + "-" + shown.getName();
        const auto windowName = shown.getName();
        const auto seen = look (shown, name);
        if (seen.blackBand >= minimumBand)
            windowProblems.add (currentDoor + ": window " + windowName.quoted() + " has a black band "
                                + juce::String (seen.blackBand) + " px tall");
        if (seen.controls == 0 && ! bubble)
            windowProblems.add (currentDoor + ": window " + windowName.quoted() + " shows no control");
        checkPlacement (shown);
    }

    /** Where a window stands on the screen as the X server has it: its own area, and the frame
        the window manager put around it. */
    struct ScreenPlace
    {
        juce::Rectangle<int> client;
        juce::BorderSize<int> frame;

        juce::Rectangle<int> framed() const  { return frame.addedTo (client); }
    };

    static juce::String nativeIdOf (juce::Component& shown)
    {
        auto* peer = shown.getPeer();
        return peer != nullptr ? juce::String ((juce::int64) (juce::pointer_sized_uint) peer->getNativeHandle()) : juce::String();
    }

    /** The window's place once the window manager has placed it: once the X server has it where
        the program holds it to be and it stayed so for half a second, or, when the two never
        agree, as the X server has it after ten seconds. An empty place for a window that went. */
    ScreenPlace settledPlaceOf (juce::Component& shown)
    {
        juce::Component::SafePointer<juce::Component> held (&shown);
        auto read = [&]() -> ScreenPlace
        {
            const auto id = held != nullptr ? nativeIdOf (*held) : juce::String();
            if (id.isEmpty() || ! held->isShowing())
                return {};
            return { apptest::clientAreaOn (display, id), apptest::frameOn (display, id) };
        };
        auto last = read();
        for (int look = 0; look < 20 && ! last.client.isEmpty(); ++look)
        {
            qltest::runMessageLoopFor (500);
            const auto now = read();
            const bool same = now.client == last.client;
            last = now;
            if (same && held != nullptr && held->getScreenBounds() == now.client)
                break;
        }
        return last;
    }

    /** The name a window is told by in what the sweep says. */
    static juce::String windowNameOf (juce::Component& shown)
    {
        return shown.getName().isNotEmpty() ? shown.getName() : kindOf (shown);
    }

    /** Whether a window offers its user a close or a Cancel: a close button of the system's title
        bar or of its own, or a button named "Cancel" or "Close". */
    static bool offersCloseOrCancel (juce::Component& shown)
    {
        if (auto* peer = shown.getPeer(); peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowHasCloseButton) != 0)
            return true;
        if (auto* document = dynamic_cast<juce::DocumentWindow*> (&shown); document != nullptr && document->getCloseButton() != nullptr)
            return true;
        std::function<bool (juce::Component&)> holdsCancel = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isShowing()
                    && (button->getButtonText().equalsIgnoreCase ("Cancel") || button->getButtonText().equalsIgnoreCase ("Close")))
                    return true;
                if (holdsCancel (*child))
                    return true;
            }
            return false;
        };
        return holdsCancel (shown);
    }

    /** Gives the window the system's focus, as a click on it would, and presses Escape. */
    void pressEscapeIn (juce::Component& shown)
    {
        const auto id = nativeIdOf (shown);
        if (id.isEmpty())
            return;
        qltest::runExternalTool ({ "xdotool", "windowactivate", "--sync", id });
        qltest::runExternalTool ({ "xdotool", "key", "--clearmodifiers", "Escape" });
    }

    /** Escape pressed in the window until it has closed (up to a minute); false when it stays. */
    bool closesWithEscape (juce::Component& shown)
    {
        juce::Component::SafePointer<juce::Component> held (&shown);
        return qltest::repeatUntil ([&] { if (held != nullptr) pressEscapeIn (*held); },
                                    [&] { return held == nullptr || ! held->isVisible(); });
    }

    /** A window that opened lies whole on the screen with its frame, over the main window; opened
        again by its door (`reopening`), it comes back where it first came up. What it finds is
        kept in placeProblems under the door's name. Menus, tips and boxes inside the main window
        are no windows of their own. */
    void checkPlacement (juce::Component& shown)
    {
        if (! shown.isOnDesktop() || shown.getName() == "menu" || dynamic_cast<juce::TooltipWindow*> (&shown) != nullptr
            || dynamic_cast<juce::CallOutBox*> (&shown) != nullptr)
            return;
        const auto name = windowNameOf (shown);
        const auto place = settledPlaceOf (shown);
        if (place.client.isEmpty())
            return;
        const auto displays = QLDisplays::current();
        if (const auto* screen = QLDisplays::findFor (displays, place.client.getCentre());
            screen != nullptr && ! screen->userArea.contains (place.framed()))
            placeProblems.add (currentDoor + ": window " + name.quoted() + " is not whole on the screen: " + place.framed().toString()
                                + " framed, on " + screen->userArea.toString());
        const auto main = apptest::clientAreaOn (display, nativeIdOf (*window));
        if (! main.contains (place.client.getCentre()))
            placeProblems.add (currentDoor + ": window " + name.quoted() + " at " + place.client.toString()
                                + " is not over the main window at " + main.toString());

        if (! reopening)
        {
            firstPlaces[name] = place.client;
            return;
        }
        reopenedWindows.insert (name);
        // A box's size follows its text; where it stands is its centre.
        if (const auto first = firstPlaces.find (name); first != firstPlaces.end()
            && first->second.getCentre().getDistanceFrom (place.client.getCentre()) > 1)
            placeProblems.add (currentDoor + ": window " + name.quoted() + " came back at " + place.client.toString()
                                + ", not where it was, " + first->second.toString());
    }

    /** Closes what opened since then as its user does (the window's close, the box's or
        callout's dismissal, a menu's Escape) and waits until each has gone; says what would not
        close as its user closes it. */
    juce::String closeWindowsOpenedSince (const std::set<juce::Component*>& before)
    {
        if (content == nullptr)
            return {};
        qltest::closePopupMenus();
        closeDesktopWindowsOpenedSince (before);
        return closeBoxInsideTheMainWindow();
    }

    /** A modal box drawn inside the main window (a callout given the content as its parent) is
        no window of the desktop: its user closes it with Escape, pressed again while it has not
        taken the key. One that stays is closed by hand so the sweep goes on, and named. */
    juce::String closeBoxInsideTheMainWindow()
    {
        auto inside = [this]() -> juce::Component*
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            return modal != nullptr && ! modal->isOnDesktop() && modal->getTopLevelComponent() == window ? modal : nullptr;
        };
        auto* box = inside();
        if (box == nullptr)
            return {};
        const auto kind = kindOf (*box);
        const bool closed = qltest::waitUntil ([&]
        {
            if (inside() == nullptr)
                return true;
            qltest::runExternalTool ({ "xdotool", "key", "--clearmodifiers", "Escape" });
            return qltest::waitUntil ([&] { return inside() == nullptr; }, 2.0);
        }, 60.0);
        if (closed)
            return {};
        while (auto* stuck = inside())
        {
            stuck->exitModalState (0);
            stuck->setVisible (false);
        }
        return kind + " inside the main window does not close with Escape";
    }

    void closeDesktopWindowsOpenedSince (const std::set<juce::Component*>& before)
    {
        for (int round = 0; round < 20; ++round)
        {
            std::vector<juce::Component::SafePointer<juce::Component>> opened;
            for (auto* w : sight().windows)
                if (before.count (w) == 0 && startingWindows.count (w) == 0 && w != window)
                    opened.push_back (w);
            if (opened.empty())
                return;
            for (auto& w : opened)
            {
                if (w == nullptr)
                    continue;
                if (auto* callout = dynamic_cast<juce::CallOutBox*> (w.getComponent()))
                    callout->dismiss();
                else if (w->isCurrentlyModal())
                    w->exitModalState (0);
                else
                    w->userTriedToCloseWindow();
            }
            qltest::waitUntil ([&]
            {
                for (auto& w : opened)
                    if (w != nullptr && w->isVisible())
                        return false;
                return true;
            }, 5.0);
            // A window that ignores its close is hidden, as a last resort, so the sweep goes on
            // (it has been reported by then).
            for (auto& w : opened)
                if (w != nullptr && w->isVisible() && round >= 2)
                    w->setVisible (false);
        }
    }

    /** Ctrl+F typed on the display reaches the main window: the search box takes the keyboard
        (pressed again while it has not, as on a loaded machine a key may come before the focus).
        The results table has the keyboard before, so the box's focus is the key's doing. */
    bool mainWindowTakesKeys (double seconds = 30.0)
    {
        auto* box = content->getTopToolbar()->getSearchBox();
        if (box == nullptr)
            return false;
        const bool taken = qltest::waitUntil ([&]
        {
            if (box->hasKeyboardFocus (true))
                return true;
            qltest::runExternalTool ({ "xdotool", "key", "--clearmodifiers", "ctrl+f" });
            return qltest::waitUntil ([&] { return box->hasKeyboardFocus (true); }, 2.0);
        }, seconds);
        if (! taken)
            giveTheMainWindowTheKeyboard();
        return taken;
    }

    /** After a window has closed: a character typed on the display lands in the component that
        had the keys before it opened, as it was typed (a key listener on that component sees the
        press, with no modifier the user did not hold). Typed again while it has not, as a key may
        come before the focus; a minute at most. Any window the sweep opens can be judged so. */
    static bool typedCharacterLandsIn (juce::Component& hadTheKeys, double seconds = 60.0)
    {
        struct Witness final : juce::KeyListener
        {
            bool keyPressed (const juce::KeyPress& key, juce::Component*) override
            {
                seen = seen || (key.getTextCharacter() == '`' && ! key.getModifiers().isAnyModifierKeyDown());
                return false;
            }
            bool seen = false;
        } witness;

        juce::Component::SafePointer<juce::Component> target (&hadTheKeys);
        hadTheKeys.addKeyListener (&witness);
        const bool landed = qltest::waitUntil ([&]
        {
            if (witness.seen || target == nullptr)
                return witness.seen;
            qltest::runExternalTool ({ "xdotool", "key", "grave" });
            return qltest::waitUntil ([&] { return witness.seen; }, 2.0);
        }, seconds);
        if (target != nullptr)
            target->removeKeyListener (&witness);
        return landed;
    }

    /** What a user does when the keyboard has gone: clicks the main window (its record count). */
    void giveTheMainWindowTheKeyboard()
    {
        qltest::waitUntil ([&]
        {
            const auto at = content->getRecordLabel()->getScreenBounds().getCentre();
            qltest::runExternalTool ({ "xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
            return qltest::waitUntil ([&] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }, 2.0);
        }, 60.0);
    }

    /** What holds the user's input now (for a door that did nothing): the modal component and
        the focused one, each with its kind. */
    static juce::String whatHoldsTheInput()
    {
        auto describe = [] (juce::Component* c) -> juce::String
        {
            if (c == nullptr)
                return "none";
            return kindOf (*c) + " " + c->getName().quoted() + (c->isShowing() ? "" : " (not showing)")
                   + (c->isOnDesktop() ? "" : " in " + kindOf (*c->getTopLevelComponent()));
        };
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto mouse = source.getScreenPosition().roundToInt();
        // Read before the live modifiers below, which replace the program's own idea of them.
        const auto held = juce::String (source.isDragging() ? "a press held" : "no press held") + " on "
                          + describe (source.getComponentUnderMouse()) + ", buttons "
                          + juce::String::toHexString (juce::ModifierKeys::currentModifiers.getRawFlags());
        return held + "; modal: " + describe (juce::Component::getCurrentlyModalComponent()) + ", focus: "
               + describe (juce::Component::getCurrentlyFocusedComponent()) + ", under the pointer at " + mouse.toString()
               + ": " + describe (juce::Desktop::getInstance().findComponentAt (mouse)) + ", modifiers "
               + juce::String::toHexString (juce::ModifierKeys::getCurrentModifiersRealtime().getRawFlags());
    }

    static bool isKnown (const std::vector<KnownCase>& known, const juce::String& door, KnownCase::Aspect aspect, juce::String& reason)
    {
        for (const auto& k : known)
            if (door == k.door && k.aspect == aspect)
            {
                reason = k.reason;
                return true;
            }
        return false;
    }

    /** Opens each door in turn and checks what the user then sees: a disabled door passes as it is;
        an enabled one must open something or change something within a minute; every window it
        opened fills its area and shows controls; once they are closed the main window takes keys.
        The known cases are skipped, named with their reason; what failed is listed at the end. */
    void sweepDoors (const std::vector<Door>& doors, const std::vector<KnownCase>& known, const Preparations& preparations = {})
    {
        juce::StringArray failures;
        auto say = [] (const juce::String& line) { std::cout << line << std::endl; };
        for (const auto& door : doors)
        {
            juce::String reason;
            if (isKnown (known, door.name, KnownCase::wholeDoor, reason))
            {
                say ("[ known ] " + door.name + " (" + reason + ")");
                continue;
            }
            if (! door.enabled)
            {
                say ("[ grey  ] " + door.name);
                continue;
            }

            selectFirstRow();
            currentDoor = door.name;
            if (auto p = preparations.find (door.name); p != preparations.end())
                p->second();
            const juce::Component::SafePointer<juce::Component> hadTheKeys (juce::Component::getCurrentlyFocusedComponent());
            auto before = sight();
            if (door.button != nullptr)
                before.ignoredArea = (window->getLocalArea (door.button, door.button->getLocalBounds()).toFloat() * 0.25f)
                                         .getSmallestIntegerContainer().expanded (2);
            juce::String change;
            // Opened again when nothing came of it: a click that came before the window took it,
            // or a shuffle of three rows that gave the same order (one time in six).
            for (int attempt = 0; attempt < 4 && change.isEmpty(); ++attempt)
            {
                open (door);
                qltest::waitUntil ([&] { return (change = sight().differenceFrom (before)).isNotEmpty(); },
                                   attempt == 0 ? 30.0 : 10.0);
            }
            if (change.isEmpty() && door.ticked)
            {
                say ("[ same  ] " + door.name + ": the chosen entry, chosen again");
                continue;
            }
            if (change.isEmpty())
            {
                failures.add (door.name + ": nothing to see");
                say ("[ FAIL  ] " + door.name + ": nothing to see (" + whatHoldsTheInput() + "; " + witness.describe() + ")");
                if (const auto screen = qltest::captureScreen (display); screen.isValid())
                    apptest::keepShot (screen, "sweep-nothing-" + juce::File::createLegalFileName (door.name).replace (" ", "-"));
                continue;
            }
            if (change.contains ("modal window"))
                change << " " << modalsSeen.back().quoted();
            say ("[ seen  ] " + door.name + ": " + change);

            // Each window it opened, once it shows.
            // Held safely before any is looked at: looking runs the message loop, which may close
            // one of them.
            std::vector<juce::Component::SafePointer<juce::Component>> openedWindows;
            for (auto* w : sight().windows)
                if (before.windows.count (w) == 0 && w != window && dynamic_cast<juce::CallOutBox*> (w) == nullptr)
                    openedWindows.emplace_back (w);
            for (auto& shown : openedWindows)
            {
                qltest::waitUntil ([&] { return shown == nullptr || shown->isShowing(); }, 60.0);
                if (shown != nullptr && shown->isShowing())
                    checkWindow (*shown, door.name);
            }
            if (isKnown (known, door.name, KnownCase::windowLook, reason))
            {
                for (auto& problem : windowProblems)
                    say ("[ known ] " + problem + " (" + reason + ")");
            }
            else
            {
                for (auto& problem : windowProblems)
                    say ("[ FAIL  ] " + problem);
                failures.addArray (windowProblems);
            }
            windowProblems.clear();

            // Closed with Escape where it offers a close or a Cancel, as its user closes it, then
            // opened again: each of its windows comes back where it first came up.
            closeWithEscape (openedWindows);
            if (const auto stuck = closeWindowsOpenedSince (before.windows); stuck.isNotEmpty())
            {
                failures.add (door.name + ": " + stuck);
                say ("[ FAIL  ] " + door.name + ": " + stuck);
            }
            // A window, box or chooser gone, the keys are back where they were.
            const bool openedAWindow = ! openedWindows.empty() || change.contains ("modal window") || change.contains ("came and went")
                                       || change.contains ("box") || change.contains ("chooser");
            if (openedAWindow && hadTheKeys != nullptr && hadTheKeys->isShowing() && ! typedCharacterLandsIn (*hadTheKeys))
            {
                if (isKnown (known, door.name, KnownCase::keysAfter, reason) || isKnown (known, "*", KnownCase::keysAfter, reason))
                {
                    say ("[ known ] " + door.name + ": a typed character does not reach " + kindOf (*hadTheKeys) + " after it (" + reason + ")");
                }
                else
                {
                    failures.add (door.name + ": a typed character does not reach " + kindOf (*hadTheKeys) + " after it");
                    say ("[ FAIL  ] " + door.name + ": a typed character does not reach " + kindOf (*hadTheKeys) + " after it ("
                         + whatHoldsTheInput() + ")");
                }
            }
            if (! firstPlaces.empty())
                openAgainAndLookWhereItsWindowsCome (door);
            firstPlaces.clear();
            reopenedWindows.clear();
            for (auto* problems : { &placeProblems, &escapeProblems })
            {
                const bool knownCase = isKnown (known, door.name, KnownCase::windowPlace, reason);
                for (auto& problem : *problems)
                    say ((knownCase ? "[ known ] " : "[ FAIL  ] ") + problem + (knownCase ? " (" + reason + ")" : juce::String()));
                if (! knownCase)
                    failures.addArray (*problems);
                problems->clear();
            }
            if (! mainWindowTakesKeys())
            {
                const bool openedSomething = change.contains ("window") || change.contains ("box") || change.contains ("chooser");
                if (isKnown (known, door.name, KnownCase::keysAfter, reason)
                    || (openedSomething && isKnown (known, "*", KnownCase::keysAfter, reason)))
                {
                    say ("[ known ] " + door.name + ": the main window takes no keys after it (" + reason + ")");
                }
                else
                {
                    failures.add (door.name + ": the main window takes no keys after it");
                    say ("[ FAIL  ] " + door.name + ": the main window takes no keys after it");
                }
            }
        }
        EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    }

    /** Presses Escape in each of the windows (a door's, not modal) that offers a close or a
        Cancel, until it closes; one that stays is named in escapeProblems (and closed later as
        the program closes it). */
    void closeWithEscape (const std::vector<juce::Component::SafePointer<juce::Component>>& shownWindows)
    {
        // A modal window Escape was pressed in is closing meanwhile (the modal user's).
        qltest::waitUntil ([&] { return modalUser == nullptr || ! modalUser->waitsForEscape(); });
        for (const auto& shown : shownWindows)
            if (shown != nullptr && shown->isShowing() && ! shown->isCurrentlyModal() && offersCloseOrCancel (*shown)
                && ! closesWithEscape (*shown))
                escapeProblems.add (currentDoor + ": window " + windowNameOf (*shown).quoted() + " does not close with Escape");
    }

    /** Opens the door again, once what it first opened has closed, and looks at each window as
        it comes up (checkPlacement, with `reopening`, compares it with where it first came; the
        modal user looks at a modal one); then closes them again. A window that came only the
        first time (a progress window of a job that is over at once) is not waited for beyond
        a few quiet seconds. */
    void openAgainAndLookWhereItsWindowsCome (const Door& door)
    {
        const auto before = sight();
        reopening = true;
        open (door);
        std::set<juce::Component*> looked;
        const auto startedAt = juce::Time::getMillisecondCounterHiRes();
        qltest::waitUntil ([&]
        {
            bool anyShowing = false;
            for (auto* w : sight().windows)
                if (before.windows.count (w) == 0 && w != window)
                {
                    anyShowing = true;
                    juce::Component::SafePointer<juce::Component> held (w);
                    if (! looked.insert (w).second)
                        continue;
                    qltest::waitUntil ([&] { return held == nullptr || held->isShowing(); });
                    if (held != nullptr && held->isShowing() && ! held->isCurrentlyModal())
                        checkPlacement (*held);
                }
            bool allCame = true;
            for (const auto& [name, place] : firstPlaces)
                allCame = allCame && reopenedWindows.count (name) > 0;
            const bool quiet = ! anyShowing && juce::Time::getMillisecondCounterHiRes() - startedAt > 3000.0;
            return allCame || quiet;
        });
        qltest::waitUntil ([&] { return modalUser == nullptr || ! modalUser->waitsForEscape(); });
        reopening = false;

        std::vector<juce::Component::SafePointer<juce::Component>> again;
        for (auto* w : sight().windows)
            if (before.windows.count (w) == 0 && w != window)
                again.emplace_back (w);
        for (const auto& shown : again)
            if (shown != nullptr && shown->isShowing() && ! shown->isCurrentlyModal() && offersCloseOrCancel (*shown))
                closesWithEscape (*shown);
        closeWindowsOpenedSince (before.windows);
    }

    static constexpr int minimumBand = 24;
    /** Whether a timer closes every window that runs a modal loop (the sweep's user); a test
        that works in such a window itself turns it off before start. */
    bool closesModalWindows = true;
    /** The rows the scan of `sounds` makes. */
    int expectedRows = 3;

    TestApplication test;
    juce::String display;
    std::unique_ptr<apptest::WindowManager> manager;
    qltest::TempFolder sounds;
    DecliningAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    QLRecordingLauncher launcher;
    QLScopedLauncher launcherScope { launcher };
    HQInitializer::Ptr initializer;
    MainWindow* window = nullptr;
    QLAppController* controller = nullptr;
    TrellisContent* content = nullptr;
    std::set<juce::Component*> startingWindows;
    std::vector<juce::String> modalsSeen;
    int windowsShown = 0;   // every showing of a window since the start
    std::vector<juce::Component::SafePointer<juce::Component>> windowsSeen;   // those showing now
    juce::StringArray windowProblems, placeProblems, escapeProblems;
    juce::String currentDoor;
    // Where the windows of the door now swept first came up, by name, and which of them came up
    // again once the door was opened a second time.
    bool reopening = false;
    std::map<juce::String, juce::Rectangle<int>> firstPlaces;
    std::set<juce::String> reopenedWindows;
    std::unique_ptr<ModalUser> modalUser;
    InputWitness witness;
};
}
