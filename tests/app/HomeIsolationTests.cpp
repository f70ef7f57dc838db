#include "ExternalTool.h"
#include "QLScopedEnvironment.h"
#include "QLTestChild.h"
#include "QLTestHome.h"
#include "RunningProgram.h"

#include "app/preferences/QLApplication.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <cstdio>
#include <cstdlib>
#include <map>

// The test main hides the user's home from every test (qltest::ThrowawayHome). These tests show
// that the start-up paths land in the throwaway home and leave the real one as it was.

QLTEST_CHILD_PROCESS (reportHome)
{
    std::printf ("%s\n%s\n", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toRawUTF8(),
                 juce::SystemStats::getEnvironmentVariable ("QL_TEST_REAL_HOME", {}).toRawUTF8());
    std::fflush (stdout);
    return 0;
}

namespace
{
/** What the real home holds where the program could write: the entries of the home and of its
    .config, .cache and .local folders, and everything below the support folder and the
    application-data folder, each with its kind and, for files and the support folders, size and
    modification time. Folders elsewhere go by name only: other programs of the user's change
    their times. */
using HomeState = std::map<juce::String, juce::String>;

juce::String describeHomeEntry (const juce::File& entry, bool withTime)
{
    if (entry.isSymbolicLink())
        return "link " + entry.getLinkedTarget().getFullPathName();
    if (entry.isDirectory())
        return withTime ? "folder " + juce::String (entry.getLastModificationTime().toMilliseconds()) : "folder";
    return "file " + juce::String (entry.getSize()) + " " + juce::String (entry.getLastModificationTime().toMilliseconds());
}

void addHomeEntries (HomeState& state, const juce::File& home, const juce::File& folder, bool recursive)
{
    if (! folder.isDirectory())
        return;
    state[folder.getRelativePathFrom (home)] = describeHomeEntry (folder, recursive);
    for (const auto& entry : juce::RangedDirectoryIterator (folder, recursive, "*", juce::File::findFilesAndDirectories))
        state[entry.getFile().getRelativePathFrom (home)] = describeHomeEntry (entry.getFile(), recursive);
}

HomeState homeState (const juce::File& home)
{
    HomeState state;
    for (auto* folder : { "", ".config", ".cache", ".local", ".local/share", ".local/state" })
        addHomeEntries (state, home, home.getChildFile (folder), false);
    for (auto* folder : { ".config/REVedoDuru", ".config/Quillon" })
        addHomeEntries (state, home, home.getChildFile (folder), true);
    return state;
}

juce::String homeDifferences (const HomeState& before, const HomeState& after)
{
    juce::String text;
    for (const auto& [path, was] : before)
    {
        const auto now = after.find (path);
        if (now == after.end())
            text << "removed " << path << "\n";
        else if (now->second != was)
            text << "changed " << path << ": " << was << " -> " << now->second << "\n";
    }
    for (const auto& [path, is] : after)
        if (before.count (path) == 0)
            text << "created " << path << ": " << is << "\n";
    return text;
}

TEST (HomeIsolation, EveryUserFolderResolvesInsideTheProcesssOwnHomeAndAChildInheritsIt)
{
    const auto home = qltest::testHome();
    const auto real = qltest::realHome();
    ASSERT_TRUE (home.isDirectory()) << home.getFullPathName();
    ASSERT_NE (real, juce::File()) << "the test main keeps the user's home in QL_TEST_REAL_HOME";
    EXPECT_NE (home, real);
    EXPECT_FALSE (home.isAChildOf (real));

    for (auto location : { juce::File::userHomeDirectory, juce::File::userApplicationDataDirectory,
                           juce::File::userDocumentsDirectory, juce::File::userDesktopDirectory,
                           juce::File::userMusicDirectory })
    {
        const auto folder = juce::File::getSpecialLocation (location);
        EXPECT_TRUE (folder == home || folder.isAChildOf (home)) << location << ": " << folder.getFullPathName();
    }
    EXPECT_TRUE (QLApplication::getApplicationDataFolder().isAChildOf (home));
    EXPECT_TRUE (QLMetrics::getDefaultStoreFile().isAChildOf (home));
    for (auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
                            "QL_COMMON_APPDATA", "MYSQL_UNIX_PORT" })
        EXPECT_TRUE (juce::File (juce::SystemStats::getEnvironmentVariable (variable, "/")).isAChildOf (home)) << variable;

    qltest::ChildProcess child ("reportHome", {});
    juce::String childHome, childReal;
    ASSERT_TRUE (child.readLine (childHome, qltest::waitMilliseconds));
    ASSERT_TRUE (child.readLine (childReal, qltest::waitMilliseconds));
    EXPECT_EQ (child.waitForExit (qltest::waitMilliseconds), 0);
    EXPECT_EQ (childHome, home.getFullPathName());
    EXPECT_EQ (childReal, real.getFullPathName());
}

// The steps run in a second run of this test executable whose "user's home" is a folder of this
// test's own: what another process of the same user (a benchmark, the user's desktop) writes in
// the real home meanwhile cannot count against them.
constexpr const char* ownUsersHomeVariable = "QL_TEST_HOME_ISOLATION_INNER";

TEST (HomeIsolation, TheModelAndTheStartedProgramWriteInTheThrowawayHomeAndLeaveTheRealOneAsItWas)
{
    if (juce::SystemStats::getEnvironmentVariable (ownUsersHomeVariable, {}).isEmpty())
    {
        qltest::TempFolder folder;
        const auto users = folder.child ("user");
        for (auto* sub : { ".config", ".cache", ".local/share", ".local/state" })
            ASSERT_TRUE (users.getChildFile (sub).createDirectory().wasOk());
        const auto before = homeState (users);

        qltest::ScopedEnvironment inner (ownUsersHomeVariable, "1");
        qltest::ScopedEnvironment home ("HOME", users.getFullPathName());
        qltest::ScopedEnvironment real ("QL_TEST_REAL_HOME", users.getFullPathName());
        const auto run = qltest::runExternalTool ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                    "--gtest_filter=HomeIsolation.TheModelAndTheStartedProgramWriteInTheThrowawayHomeAndLeaveTheRealOneAsItWas" },
                                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 4 * qltest::waitMilliseconds);
        EXPECT_TRUE (run.finished && run.exitCode == 0) << run.output;
        EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;

        const auto differences = homeDifferences (before, homeState (users));
        EXPECT_TRUE (differences.isEmpty()) << "in " << users.getFullPathName() << ":\n" << differences;
        return;
    }

    const auto home = qltest::testHome();
    const auto real = qltest::realHome();
    ASSERT_TRUE (real.isDirectory()) << real.getFullPathName();
    EXPECT_NE (home, real);
    const auto before = homeState (real);

    // The preferences model and the metrics store on their default folders, as the program makes them.
    const auto support = home.getChildFile (".config/REVedoDuru");
    {
        QLRecordingAlertPresenter alerts;
        QLScopedAlertPresenter alertScope { alerts };
        auto app = QLApplication::getInstance();
        EXPECT_EQ (app->getSupportFolder(), support);
        app->setPreference ("homeIsolation", "written");
        ASSERT_NE (QLMetrics::getInstance(), nullptr);
        EXPECT_TRUE (QLMetrics::getInstance()->isOpen());
        QLMetrics::deleteInstance();
    }
    EXPECT_TRUE (support.getChildFile ("QLHQPrefsWinBeta.xml").loadFileAsString().contains ("homeIsolation"));
    EXPECT_TRUE (support.getChildFile ("metrics.sqlite").existsAsFile());
    support.getChildFile (".crashfile").deleteFile();

    // The program itself, with the test's environment as it is (as the start-up test starts it,
    // less the home of its own), through its whole start-up and an interrupt.
    const auto log = home.getChildFile (".config/Quillon/QuillonLog.txt");
    {
        qltest::RunningProgram program ({}, {});
        ASSERT_GT (program.pid, 0);
        // The main window's last start-up step runs the start-up script (the program's own here).
        ASSERT_TRUE (qltest::waitFor ([&] { return log.loadFileAsString().contains ("The start-up script has run"); }, qltest::waitMilliseconds))
            << program.outputText() << log.loadFileAsString();
        EXPECT_TRUE (program.outputText().contains ("Support Folder:" + support.getFullPathName()));
        program.interrupt();
        EXPECT_EQ (program.waitForExit (qltest::waitMilliseconds), 0);
    }
    EXPECT_TRUE (support.getChildFile (".keyfile").existsAsFile());
    EXPECT_TRUE (support.getChildFile ("Scripts").isDirectory());

    const auto differences = homeDifferences (before, homeState (real));
    EXPECT_TRUE (differences.isEmpty()) << "in " << real.getFullPathName() << ":\n" << differences;
}
}
