/*
 * Runs the program as a separate process in a temporary home and judges it by its output, exit
 * codes and the files it leaves there. One instance stays up throughout: a second launch hands it
 * a path and exits, then the first is interrupted.
 */
#include "RunningProgram.h"

namespace
{
using qltest::RunningProgram;
using qltest::waitFor;

TEST (ProgramStart, TheProgramStartsRunsOneInstanceAndShutsDownOnAnInterrupt)
{
    // Declared before both programs, so it is destroyed after them.
    qltest::TempFolder home;
    auto log = home.child (".config/Quillon/QuillonLog.txt");
    auto support = home.child (".config/REVedoDuru");
    auto preferences = support.getChildFile ("QLHQPrefsWinBeta.xml");

    RunningProgram first (home.get(), {});
    ASSERT_GT (first.pid, 0);
    // The main window's last start-up step runs the start-up script (the program's own here).
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("The start-up script has run"); }, qltest::waitMilliseconds))
        << first.outputText() << log.loadFileAsString();
    EXPECT_TRUE (first.outputText().contains ("Support Folder:" + support.getFullPathName()));
    EXPECT_TRUE (log.loadFileAsString().contains ("Support Path:" + support.getFullPathName() + "\r\n"));
    ASSERT_TRUE (waitFor ([&] { return preferences.loadFileAsString().contains ("lastSupportFolder"); }, qltest::waitMilliseconds));
    // Present while the program runs; the same file must be gone after the interrupt below.
    EXPECT_TRUE (support.getChildFile (".crashfile").existsAsFile());

    RunningProgram second (home.get(), { "/sounds/boom.wav" });
    EXPECT_EQ (second.waitForExit (qltest::waitMilliseconds), 0);
    // Polled, because the first process writes this line in its own time, perhaps after the second
    // has exited.
    EXPECT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("Command line from another launch:/sounds/boom.wav"); }, qltest::waitMilliseconds));
    // Matches two Support Path lines with nothing between them.
    EXPECT_FALSE (log.loadFileAsString().contains ("Support Path:" + support.getFullPathName() + "\r\nSupport Path:"));

    first.interrupt();
    EXPECT_EQ (first.waitForExit (qltest::waitMilliseconds), 0);
    EXPECT_FALSE (support.getChildFile (".crashfile").exists());
    EXPECT_TRUE (preferences.loadFileAsString().contains ("Quillon Razi-"));
    // The false keeps the search to the support folder itself, without its subfolders.
    EXPECT_EQ (support.findChildFiles (juce::File::findFiles, false, "*.dmp").size(), 0);
}
}
