#include "ProgramOnItsDisplay.h"

// A question the program asks while it sets a job up, and the job's progress window, in the
// running program under a window manager: the question is never under the progress window.
namespace
{
using apptest::keepShot;
using apptest::ProgramOnItsDisplay;

/** A library of one sound, another sound beside it not in the library yet, and a text export
    that names the second one with a column the library has no field for. */
void prepareImportHome (const juce::File& home)
{
    apptest::prepareHome (home, { apptest::writeFixtureWav (home.getChildFile ("Sounds/Door Slam.wav"), 4800) });
    const auto added = apptest::writeFixtureWav (home.getChildFile ("Sounds/Bell Ring.wav"), 4800);
    home.getChildFile ("export.txt").replaceWithText ("FilePath\tDescription\tBogusField\n" + added.getFullPathName()
                                                      + "\ta bell\tx\n");
}

// Database > Import Text of an export with a column the library lacks: the "Unmatched Fields"
// question comes alone, with no "Quillon Scanner" progress window over it (the import's window
// was up before the question, and covered its text); answered OK, the import runs and the
// library gets the file it names.
TEST (QuestionsAndProgress, ImportTextsUnmatchedFieldsQuestionIsNotUnderItsProgressWindow)
{
    ProgramOnItsDisplay started (true, {}, prepareImportHome);
    ASSERT_TRUE (started.started) << started.program->outputText();
    const auto library = started.home.child (".config/REVedoDuru/Databases/Fixture.sqlite");
    auto records = [&]
    {
        return qltest::commandOutput ({ "sqlite3", library.getFullPathName(), "select count(*) from Vorlanmetadata" }).trim();
    };
    ASSERT_EQ (records(), "1");

    // Database > Import Text, then the export's path typed into its chooser.
    ASSERT_TRUE (started.chooseMenuItem ({ 240, 9 }, { 265, 169 }, started.windowArea().withSize (1, 1).translated (220, 260).expanded (20, 10),
                                         [&] { return started.windowNamed ("Import Text").isNotEmpty(); }));
    juce::String question;
    ASSERT_TRUE (started.repeatUntil ([&]
    {
        if (const auto chooser = started.windowNamed ("Import Text"); chooser.isNotEmpty())
        {
            started.xdotool ({ "windowactivate", "--sync", chooser });
            started.xdotool ({ "type", "--delay", "20", started.home.child ("export.txt").getFullPathName() });
            started.xdotool ({ "key", "Return" });
        }
    }, [&] { return (question = started.windowNamed ("Unmatched Fields")).isNotEmpty(); }));

    // Asked, and left a moment as the user reads it: nothing comes over it.
    juce::Thread::sleep (1500);
    keepShot (qltest::captureScreen (started.xserver.display), "import-unmatched-fields-question");
    EXPECT_EQ (started.windowNamed ("Quillon Scanner"), juce::String()) << "a progress window is up with the question";
    EXPECT_EQ (started.windowNamed ("Unmatched Fields"), question);

    // OK (Return, its first button): the import runs and the file is in the library.
    EXPECT_TRUE (started.repeatUntil ([&]
    {
        started.xdotool ({ "windowactivate", "--sync", question });
        started.xdotool ({ "key", "Return" });
    }, [&] { return started.windowNamed ("Unmatched Fields").isEmpty(); }));
    EXPECT_TRUE (qltest::waitFor ([&] { return records() == "2"; }, 60000)) << records();
}
}
