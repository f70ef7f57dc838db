#include "RunningProgram.h"
#include "ProgramHome.h"
#include "ExternalTool.h"

#include <csignal>

namespace
{
using apptest::prepareHome;

/** The first line of a program's output, trimmed; empty when it printed nothing. */
juce::String firstLine (const juce::StringArray& command)
{
    return qltest::runExternalTool (command).output.upToFirstOccurrenceOf ("\n", false, false).trim();
}

/** A window manager (Debian's openbox) on a display, as a desktop has one: it frames, stacks
    and focuses the windows, which bare Xvfb does not. */
class WindowManager
{
public:
    explicit WindowManager (const juce::String& display)
    {
        process.start (juce::StringArray { "env", "DISPLAY=" + display, "openbox", "--sm-disable" }, 0);
        // Running once it owns the screen's window-manager selection.
        running = qltest::waitFor ([&]
        {
            return qltest::commandOutput ({ "xprop", "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id");
        }, 60000);
    }

    ~WindowManager()  { process.kill(); }

    bool running = false;

private:
    juce::ChildProcess process;
};

/** The built program on a display of its own over a home with an empty library, once its
    main window is up. */
struct ProgramOnItsDisplay
{
    explicit ProgramOnItsDisplay (bool withWindowManager)
    {
        prepareHome (home.get(), {});
        if (withWindowManager)
            manager = std::make_unique<WindowManager> (xserver.display);
        program = std::make_unique<qltest::RunningProgram> (home.get(), juce::StringArray(), xserver.display);
        const auto log = home.child (".config/Quillon/QuillonLog.txt");
        started = qltest::waitFor ([&]
        {
            if (! log.loadFileAsString().contains ("Open Database:Fixture"))
                return false;
            window = firstLine ({ "env", "DISPLAY=" + xserver.display, "xdotool", "search", "--all", "--pid",
                                  juce::String (program->pid), "--name", "^Quillon Razi - build " });
            return window.isNotEmpty();
        }, 60000);
    }

    /** The main window's client area on the screen. */
    juce::Rectangle<int> windowArea() const
    {
        const auto geometry = xdotool ({ "getwindowgeometry", "--shell", window }).output;
        auto value = [&geometry] (const char* name)
        {
            return geometry.fromFirstOccurrenceOf (juce::String ("\n") + name + "=", false, false).getIntValue();
        };
        return { value ("X"), value ("Y"), value ("WIDTH"), value ("HEIGHT") };
    }

    /** xdotool with the program's display. */
    qltest::ExternalToolRun xdotool (const juce::StringArray& arguments) const
    {
        juce::StringArray command { "env", "DISPLAY=" + xserver.display, "xdotool" };
        command.addArray (arguments);
        return qltest::runExternalTool (command);
    }

    qltest::PrivateXServer xserver;
    qltest::TempFolder home;
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<qltest::RunningProgram> program;
    juce::String window;
    bool started = false;
};

// The first menu ends with Quit: chosen with the keyboard from the opened menu (Up from the
// top comes round to the last item), it ends the program as its interrupt does; so does
// Ctrl+Q. Under a window manager and on bare X.
TEST (ProgramWindows, TheFirstMenuEndsWithQuitAndCtrlQQuitsToo)
{
    for (bool withManager : { true, false })
    {
        ProgramOnItsDisplay started (withManager);
        ASSERT_TRUE (started.started) << started.program->outputText();
        if (withManager)
            ASSERT_TRUE (started.manager->running);

        const auto area = started.windowArea();
        // "Quillon", the menu bar's first name, at the window's top-left; tried again while the
        // program has not ended (a loaded machine may open the menu after the keys came).
        const bool quit = qltest::waitFor ([&]
        {
            started.xdotool ({ "windowactivate", "--sync", started.window });
            started.xdotool ({ "mousemove", "--window", started.window, "25", "9", "click", "1" });
            started.xdotool ({ "sleep", "0.5", "key", "Up", "sleep", "0.3", "key", "Return" });
            return started.program->waitForExit (3000) == 0;
        }, 60000);
        if (! quit)
        {
            const auto screen = qltest::captureScreen (started.xserver.display);
            const auto shot = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/quit-from-menu.png");
            shot.getParentDirectory().createDirectory();
            shot.deleteFile();
            juce::FileOutputStream out (shot);
            juce::PNGImageFormat().writeImageToStream (screen, out);
        }
        EXPECT_TRUE (quit) << "window manager: " << (int) withManager << " window " << area.toString();
    }

    ProgramOnItsDisplay started (false);
    ASSERT_TRUE (started.started);
    started.xdotool ({ "windowactivate", "--sync", started.window });
    const auto area = started.windowArea();
    started.xdotool ({ "mousemove", "--window", started.window, juce::String (area.getWidth() / 2), juce::String (area.getHeight() / 3),
                       "click", "1", "sleep", "0.3", "key", "--clearmodifiers", "ctrl+q" });
    EXPECT_EQ (started.program->waitForExit (60000), 0);
}
}
