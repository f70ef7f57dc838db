#include "../ProgramOnItsDisplay.h"

// Commands that reach past the program (the desktop's file manager, the DAW), chosen as a user
// chooses them under a window manager: each does what it says or says why not, and leaves no
// process of its own behind.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

void prepareOneSoundHome (const juce::File& home)
{
    apptest::prepareHome (home, { apptest::writeFixtureWav (home.getChildFile ("Sounds/Door Slam.wav"), 48000) });
}

/** The program's children that ended and were not reaped (defunct), from /proc. */
int defunctChildrenOf (pid_t parent)
{
    int defunct = 0;
    for (auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        // "pid (name) state ppid ...": the name may hold blanks, the state follows its ")".
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
        if (fields.size() > 1 && fields[1].getIntValue() == (int) parent && fields[0] == "Z")
            ++defunct;
    }
    return defunct;
}

// On a desktop without xdg-open (the program's PATH holds none, nor a D-Bus client), Quillon >
// Reveal Support Folder and Edit > Reveal Selected File (Ctrl+R) each say in a box that nothing
// could show the folder, and why, and the log says so; no helper process is left defunct.
TEST (CommandsSayWhatTheyDid, RevealWithoutAFileManagerSaysWhyAndLeavesNoProcess)
{
    ProgramOnItsDisplay started (true, {}, prepareOneSoundHome, [] (const juce::File& home)
    {
        home.getChildFile ("no-helpers").createDirectory();
        return juce::StringArray { "PATH=" + home.getChildFile ("no-helpers").getFullPathName() };
    });
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto log = started.home.child (".config/Quillon/QuillonLog.txt");
    auto boxShows = [&] { return started.windowNamed ("Unable to Open").isNotEmpty(); };
    auto answerTheBox = [&]
    {
        ASSERT_TRUE (started.waitUntilFocused ("Unable to Open"));
        keepShot (qltest::captureScreen (started.xserver.display), "reveal-unable-to-open");
        ASSERT_TRUE (started.pressKeys ({ "Return" }, [&] { return ! boxShows(); }));
    };

    // The first menu's "Reveal Support Folder", chosen while its menu shows.
    ASSERT_TRUE (started.chooseMenuItem ({ 22, 9 }, { 94, 79 }, [&] { return started.windowNamed ("menu").isNotEmpty(); }, boxShows))
        << "Reveal Support Folder said nothing";
    ASSERT_NO_FATAL_FAILURE (answerTheBox());
    EXPECT_TRUE (log.loadFileAsString().contains ("Nothing could open")) << log.loadFileAsString();

    ASSERT_TRUE (started.chooseRow (136));
    ASSERT_TRUE (started.pressKeys ({ "ctrl+r" }, boxShows)) << "Reveal Selected File said nothing";
    ASSERT_NO_FATAL_FAILURE (answerTheBox());

    EXPECT_TRUE (qltest::waitFor ([&] { return defunctChildrenOf (started.program->pid) == 0; }, 60000))
        << defunctChildrenOf (started.program->pid) << " defunct";
}

// Spot To DAW (Ctrl+S) with "No DAW" chosen copies the chosen sound into the transfer folder and
// says in a notice (and the log) that no DAW took it and where it went, rather than nothing.
TEST (CommandsSayWhatTheyDid, SpotToDAWWithNoDAWCopiesTheFileAndSaysNoDAWTookIt)
{
    ProgramOnItsDisplay started (true, {}, prepareOneSoundHome);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto log = started.home.child (".config/Quillon/QuillonLog.txt");

    ASSERT_TRUE (started.chooseRow (136));
    auto copies = [&] { return started.home.get().findChildFiles (juce::File::findFiles, false, "Door Slam*.wav").size(); };
    ASSERT_EQ (copies(), 0);
    const bool told = started.pressKeys ({ "ctrl+s" }, [&] { return started.windowNamed ("Notice").isNotEmpty(); });
    keepShot (qltest::captureScreen (started.xserver.display), "spot-to-no-daw");
    EXPECT_TRUE (told) << "nothing said";
    EXPECT_GE (copies(), 1) << "nothing copied into the transfer folder";
    const auto logged = log.loadFileAsString();
    EXPECT_TRUE (logged.contains ("No DAW is chosen: 1 file copied to " + started.home.get().getFullPathName())) << logged;
    EXPECT_TRUE (logged.contains ("Unable to find activate - no valid HWND"));
}
}
