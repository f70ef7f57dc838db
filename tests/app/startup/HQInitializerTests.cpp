/*
 * Tests that run the program's startup object, the log archive and the crash reporter against
 * temporary folders. The startup tests point HOME at a temporary folder first, because the log and
 * its archive are found through it, then build the initializer and read its effects from files,
 * preference trees and the Lua state. The archive tests call the archiver directly with a chosen
 * time and count the rows left in its SQLite table. The crash test needs a process that really
 * dies, so a child process crashes and the parent inspects the dump and log it leaves.
 */
#include "../preferences/QLApplicationTestSupport.h"
#include "QLTestChild.h"

#include "app/startup/HQInitializer.h"
#include "app/startup/QLBreakpad.h"
#include "app/startup/QLLogArchive.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "platform/system/QLDriveType.h"
#include "scripting/mainstate/QLLua.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <lua.hpp>
#include <sys/stat.h>

namespace
{
// The log and its archive live in the application-data folder below the home folder.
struct ScopedConfigHome
{
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // not outlive the change.
    ScopedConfigHome() : previous (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "")
    {
        ::setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    }
    // The destructor's body runs before the members are destroyed, so HOME no longer names the
    // temporary folder when that folder goes.
    ~ScopedConfigHome()  { ::setenv ("HOME", previous.c_str(), 1); }
    qltest::TempFolder folder;
    std::string previous;
};

// Gives -1 when the query can't be prepared, for instance when there is no log table, so that a
// missing table is not mistaken for an empty one.
int countArchiveRows (const juce::File& archive)
{
    QLSQLite db;
    db.open (archive.getFullPathName(), false);
    auto statement = db.prepare ("SELECT count(*) FROM log");
    return statement != nullptr ? sqliteRowGetInt (statement->executeAndFetchRow(), 0) : -1;
}

TEST (HQInitializer, StartsWithTheBannerAndSupportLinesAndTearsDownInOrder)
{
    ScopedConfigHome home;
    qltest::prepareXServer();
    TestApplication test;
    ASSERT_TRUE (HQInitializer::getLogFile().isAChildOf (home.folder.get()));
    auto& app = test.start();
    // Put into the preferences before startup, so that the checks below can see it leave them and
    // turn up in the temporary tree.
    app.ferritePrefs.appendChild (juce::ValueTree ("tagpresets"), nullptr);
    HQInitializer::getLogFile().getParentDirectory().createDirectory();
    // Gives startup an earlier log to archive: this is the single row counted below.
    HQInitializer::getLogFile().replaceWithText ("previous run");
    // As an earlier version left the folder of the log and its archive: open to everyone.
    ::chmod (HQInitializer::getLogFile().getParentDirectory().getFullPathName().toRawUTF8(), 0755);

    HQInitializer::Ptr initializer = new HQInitializer();
    EXPECT_TRUE (initializer->isComplete());
    EXPECT_NE (HQInitializer::getCommandManager(), nullptr);
    EXPECT_TRUE (initializer->hasTooltipWindow());
    EXPECT_EQ (countArchiveRows (HQInitializer::getLogArchiveFile()), 1);
    // Uses lstat, so a symbolic link would be judged itself and not its target. A failed call
    // gives 07777, which no mode masked with 0777 can equal, so a missing file fails the
    // comparison.
    const auto mode = [] (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned) (info.st_mode & 0777) : 07777u;
    };
    EXPECT_EQ (mode (HQInitializer::getLogFile().getParentDirectory()), 0700u);
    EXPECT_EQ (mode (HQInitializer::getLogFile()), 0600u);

    EXPECT_EQ (app.temp.getChild (0).getType().toString(), "catids");
    // The tag presets follow the category ids; the main window's content adds its own children later.
    EXPECT_GT (app.temp.indexOf (app.temp.getChildWithName ("tagpresets")), 0);
    EXPECT_FALSE (app.ferritePrefs.getChildWithName ("tagpresets").isValid());

    auto* L = QLLua::getInstance()->getLuaState();
    for (auto* global : { "crypto", "zlib", "MW", "Hex2Bin", "qlsystem" })
    {
        lua_getglobal (L, global);
        EXPECT_FALSE (lua_isnil (L, -1)) << global;
        // Empties the Lua stack after each lookup, so index -1 is the next global and nothing is
        // left behind in the shared state.
        lua_settop (L, 0);
    }

    // Splitting at the newline alone leaves the carriage return on each line, which is why the
    // expected texts end in one.
    auto lines = juce::StringArray::fromTokens (HQInitializer::getLogFile().loadFileAsString(), "\n", {});
    ASSERT_GE (lines.size(), 8);
    EXPECT_EQ (lines[0], "\r");
    EXPECT_EQ (lines[1], juce::String::repeatedString ("*", 58) + "\r");
    EXPECT_TRUE (lines[2].startsWith ("Quillon Razi 1.0.0 ")) << lines[2];
    EXPECT_TRUE (lines[2].trimEnd().endsWithIgnoreCase ("am") || lines[2].trimEnd().endsWithIgnoreCase ("pm"));
    EXPECT_TRUE (lines[3].startsWith ("Log started: "));
    auto rest = lines;
    // Drops the four header lines checked above, then the blank ones, both empty and lone carriage
    // returns, so the indexes below count only lines with text.
    rest.removeRange (0, 4);
    rest.removeEmptyStrings();
    rest.removeString ("\r");
    EXPECT_EQ (rest[0], juce::SystemStats::getOperatingSystemName() + "\r");
    EXPECT_EQ (rest[1], "Support Path:" + test.support.getFullPathName() + "\r");
    EXPECT_EQ (rest[2], "initializing crash reporter\r");

    // Lets go of the test's reference, which ends the initializer. The Lua check after it must not
    // use getInstance, as that would create a new instance.
    initializer = nullptr;
    EXPECT_EQ (QLLua::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (HQInitializer::getCommandManager(), nullptr);
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
}

TEST (HQInitializer, ANetworkVolumeIsRefusedWithLaunchErrorAndAQuit)
{
    ScopedConfigHome home;
    TestApplication test;
    ASSERT_TRUE (HQInitializer::getLogFile().isAChildOf (home.folder.get()));
    test.start();
    QLDriveType::setOverride ("remote");

    HQInitializer::Ptr initializer = new HQInitializer();
    // Cleared as soon as the constructor has returned, so that the pretended network drive doesn't
    // reach later tests.
    QLDriveType::setOverride ({});

    EXPECT_FALSE (initializer->isComplete());
    ASSERT_EQ (test.alerts.count(), 1);
    EXPECT_EQ (test.alerts.alerts()[0].title, "Launch Error");
    EXPECT_EQ (test.alerts.alerts()[0].text, "You cannot launch this application from a network volume.  "
                                             "Please copy the application and its support files to a local hard drive");
    EXPECT_EQ (test.quitRequests, 1);
    EXPECT_FALSE (HQInitializer::getLogFile().exists()) << HQInitializer::getLogFile().getFullPathName() << " "
                                                        << HQInitializer::getLogFile().loadFileAsString();
    initializer = nullptr;
}

TEST (HQInitializer, TooltipDelaysAreWholeMillisecondsOfASinglePrecisionTime)
{
    // Negative times pass through unclamped, and a fraction of a millisecond is lost: 0.0004 s is
    // 0.4 ms and gives 0.
    const std::pair<double, int> cases[] = { { 2.5, 2500 }, { 0.0, 0 }, { -1.0, -1000 }, { 0.0004, 0 } };
    for (auto& [seconds, delay] : cases)
        EXPECT_EQ (HQInitializer::tooltipDelayFor (seconds), delay) << seconds;
}

//==============================================================================
TEST (QLLogArchive, TwoArchivingsInOneSecondKeepBothLogs)
{
    qltest::TempFolder folder;
    auto log = folder.child ("QuillonLog.txt");
    auto archive = folder.child ("LogArchiveVantor.sqlite");
    // One time serves both calls, so the rows share their timestamp and the second must not
    // replace the first.
    auto now = juce::Time::getCurrentTime();

    log.replaceWithText ("first");
    EXPECT_TRUE (QLLogArchive::archive (log, archive, now));
    log.replaceWithText ("second");
    EXPECT_TRUE (QLLogArchive::archive (log, archive, now));
    EXPECT_EQ (countArchiveRows (archive), 2);
}

TEST (QLLogArchive, LogsOfTenMebibytesAndRowsTwoWeeksOldAreNotKept)
{
    qltest::TempFolder folder;
    auto log = folder.child ("QuillonLog.txt");
    auto archive = folder.child ("LogArchiveVantor.sqlite");
    auto now = juce::Time::getCurrentTime();

    {
        juce::FileOutputStream out (log);
        // Exactly the maximum size, which shows that the limit itself is already refused.
        out.writeRepeatedByte ('x', (size_t) QLLogArchive::maximumLogSize);
    }
    EXPECT_FALSE (QLLogArchive::archive (log, archive, now));
    log.replaceWithText (juce::String::repeatedString ("x", 100));
    // Three rows go in, dated 14 days ago, a second later than that, and now; two are left after
    // the last call.
    EXPECT_TRUE (QLLogArchive::archive (log, archive, now - juce::RelativeTime::days (14)));
    EXPECT_TRUE (QLLogArchive::archive (log, archive, now - juce::RelativeTime::days (14) + juce::RelativeTime::seconds (1)));
    EXPECT_TRUE (QLLogArchive::archive (log, archive, now));
    // The row exactly 14 days old goes; the one a second younger stays.
    EXPECT_EQ (countArchiveRows (archive), 2);
}

//==============================================================================
QLTEST_CHILD_PROCESS (crashWithReporter)
{
    // The program starts with the default action for a crash; a sanitized test executable has
    // the sanitizer's handler there, which would end the crash with exit code 1, not the signal.
    std::signal (SIGSEGV, SIG_DFL);

    juce::File folder (arguments[0]);
    auto reporter = std::make_unique<QLBreakpad> (folder, folder.getChildFile ("log.txt"));

    if (arguments[1] == "removed")
        reporter.reset();

    std::printf ("ready\n");
    // Output to a pipe is buffered and a crash doesn't flush it, so without this the parent would
    // never read the line.
    std::fflush (stdout);
    // Volatile keeps the compiler from dropping the read through the null pointer that raises
    // SIGSEGV.
    volatile int* nowhere = nullptr;
    return *nowhere;
}

TEST (QLBreakpad, ACrashWritesOneDumpAndLogsItsPathUntilTheReporterIsDeleted)
{
    for (auto* mode : { "installed", "removed" })
    {
        qltest::TempFolder folder;
        folder.child ("log.txt").create();
        qltest::ChildProcess child ("crashWithReporter", { folder.get().getFullPathName(), mode });
        juce::String line;
        EXPECT_TRUE (child.readLine (line, qltest::waitMilliseconds));
        // Expected in both modes: the reporter, present or deleted, must leave the process to die
        // of the signal.
        EXPECT_EQ (child.waitForExit (qltest::waitMilliseconds), -1);

        auto dumps = folder.get().findChildFiles (juce::File::findFiles, false, "*.dmp");
        if (juce::String (mode) == "removed")
        {
            EXPECT_EQ (dumps.size(), 0);
            continue;
        }

        ASSERT_EQ (dumps.size(), 1);
        EXPECT_EQ (dumps[0].getFileNameWithoutExtension().length(), 36);
        // The name has the form of a UUID, 36 characters with hyphens. Index 14 follows 8 digits,
        // a hyphen, 4 digits and a hyphen, and holds the version, 4 for a random one.
        EXPECT_EQ (dumps[0].getFileNameWithoutExtension()[14], '4');
        auto dump = dumps[0].loadFileAsString();
        // 0x0b is 11, the number of SIGSEGV on Linux.
        EXPECT_TRUE (dump.startsWith ("signal=0x000000000000000b\n")) << dump.substring (0, 100);
        EXPECT_TRUE (dump.contains ("frames:\n"));
        EXPECT_TRUE (dump.contains ("maps:\n"));
        // The log was created empty, so comparing the whole text also proves that the crash was
        // logged only once.
        EXPECT_EQ (folder.child ("log.txt").loadFileAsString(), "Crash Log:" + dumps[0].getFullPathName() + "\r\n");
    }
}
}
