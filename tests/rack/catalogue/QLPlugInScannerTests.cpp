/*
 * Runs QLPlugInScanner over temporary plug-in folders and checks what ends up in a catalogue of
 * the test's own. The scanner sends each file not yet listed to a bridge process and stores it in
 * the plugins table or, if it fails, in the deadman table; both kinds are passed over by later
 * scans. When a bridge is lost or stuck, a new one takes the remaining files, and the way the old
 * one ended decides whether its file is marked dead. The tests read the two tables, the scanner's
 * counters and the log. ScanFixture has to exist before a scanner is made, since it sets the
 * search folders through the environment.
 */
#include "rack/catalogue/QLPlugInScanner.h"

#include "BridgeTestPaths.h"
#include "CatalogueTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "foundation/threads/ThreadPriority.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <unistd.h>

namespace
{
using bridgepaths::ChannelFolder;
using bridgepaths::ScopedEnvironment;

// StringArray compares in order, and the catalogue queries sort by path, so expected paths must be
// given in sorted order.
juce::StringArray paths (std::initializer_list<juce::String> list)
{
    juce::StringArray result;
    for (auto& text : list)
        result.add (text);
    return result;
}

// Fetches rows until an empty one marks the end and keeps the first column of each as text, so a
// number such as sixtyfour comes back as "1".
juce::StringArray catalogueColumn (QLPlugInDatabase& catalogue, const juce::String& sql)
{
    juce::StringArray values;
    auto select = catalogue.getConnection()->prepare (sql);
    for (auto row = select->executeAndFetchRow(); ! row.empty(); row = select->fetchRow())
        values.add (sqliteRowGetString (row, 0));
    return values;
}

/** Plug-in folders of the test's own in place of the machine's (VST_PATH, VST3_PATH), with the
    catalogue in a support folder of its own. */
struct ScanFixture
{
    ScanFixture()
    {
        vst2.createDirectory();
        vst3.createDirectory();
    }

    // With rackPaths empty, only the VST_PATH and VST3_PATH folders are searched. A test may pass
    // the test bridge in place of the real program.
    QLPlugInScanner::Options options (const juce::File& program = bridgepaths::editorHost()) const
    {
        QLPlugInScanner::Options o;
        o.bridge = bridgepaths::settingsFor (program);
        o.rackPaths = juce::String();
        return o;
    }

    // The name may include a subfolder, as in "Maschine/eq.so"; the test creates that subfolder
    // first.
    void copyVst2 (const juce::String& source, const juce::String& name) const
    {
        juce::File (source).copyFileTo (vst2.getChildFile (name));
    }

    // A VST3 plug-in is a folder here, so the whole tree is copied.
    void copyBundle (const juce::File& bundle, const juce::String& name) const
    {
        bundle.copyDirectoryTo (vst3.getChildFile (name));
    }

    juce::StringArray plugInPaths()  { return catalogueColumn (*support.catalogue, "select pluginpath from plugins order by pluginpath"); }
    juce::StringArray deadPaths()    { return catalogueColumn (*support.catalogue, "select pluginpath from deadman order by pluginpath"); }

    // Members are built in the order they are declared: the paths need folders, and the
    // environment entries need the paths. Destruction runs backwards, so the environment entries
    // go before the folders they name.
    ChannelFolder channel;
    cataloguetest::CatalogueFolder support;
    qltest::TempFolder folders;
    juce::File vst2 = folders.child ("vst"), vst3 = folders.child ("vst3");
    ScopedEnvironment vstPath { "VST_PATH", vst2.getFullPathName() };
    ScopedEnvironment vst3Path { "VST3_PATH", vst3.getFullPathName() };
};

TEST (QLPlugInScanner, AFirstScanStoresEveryDescriptionAndASecondSendsNothing)
{
    ScanFixture fixture;
    fixture.copyVst2 ("/usr/lib/vst/3BandEQ-vst.so", "3BandEQ-vst.so");
    fixture.copyVst2 ("/usr/lib/vst/Kars-vst.so", "Kars-vst.so");
    fixture.vst2.getChildFile ("nothing.so").replaceWithText ("no plug-in here");
    fixture.vst2.getChildFile ("Maschine").createDirectory();
    // This copy and the next hold the same working plug-in as the first file, so only their paths
    // can be the reason they are skipped.
    fixture.copyVst2 ("/usr/lib/vst/3BandEQ-vst.so", "Maschine/eq.so");
    fixture.copyVst2 ("/usr/lib/vst/3BandEQ-vst.so", "Harmor.so");
    fixture.copyBundle (juce::File (qltest::testPath ("plugins")).getChildFile ("QLTestPlugIn.vst3"), "QLTestPlugIn.vst3");

    qltest::LogCapture log;
    {
        QLPlugInScanner scanner (true, fixture.options());
        // The real window and worker thread, as the rack runs it.
        EXPECT_TRUE (scanner.runThread (juceThreadPriority (5)));
        // Six files lie in the folders and the two skipped copies are not sent, which leaves four.
        // One bridge is enough, because the text file fails to load without ending the process.
        EXPECT_EQ (scanner.getNumFilesSent(), 4);
        EXPECT_EQ (scanner.getNumBridgesStarted(), 1);
    }

    // The VST folder sorts ahead of the VST3 one because "/" comes before "3" in "vst/" and
    // "vst3/".
    EXPECT_EQ (fixture.plugInPaths(), paths ({ fixture.vst2.getChildFile ("3BandEQ-vst.so").getFullPathName(),
                                                           fixture.vst2.getChildFile ("Kars-vst.so").getFullPathName(),
                                                           fixture.vst3.getChildFile ("QLTestPlugIn.vst3").getFullPathName() }));
    const auto dead = fixture.vst2.getChildFile ("nothing.so").getFullPathName();
    EXPECT_EQ (fixture.deadPaths(), paths ({ dead }));
    EXPECT_TRUE (log.contains ("Dead VST File:" + dead));
    EXPECT_TRUE (log.contains ("Looking for Path:" + fixture.vst3.getFullPathName()));
    EXPECT_FALSE (log.contains ("Scanning:" + fixture.vst2.getChildFile ("Maschine/eq.so").getFullPathName()));
    EXPECT_EQ (catalogueColumn (*fixture.support.catalogue, "select plugintype from plugins where pluginpath like '%.vst3'"),
               juce::StringArray ({ "VST3" }));
    EXPECT_EQ (catalogueColumn (*fixture.support.catalogue, "select sixtyfour from plugins"), juce::StringArray ({ "1", "1", "1" }));

    // Passing true keeps the catalogue, where false would empty it. All four files are now listed,
    // three as plug-ins and one as dead, so nothing is left to send; the dead file is not tried
    // again.
    QLPlugInScanner again (true, fixture.options());
    again.run();
    EXPECT_EQ (again.getNumFilesSent(), 0);
}

TEST (QLPlugInScanner, PlugInsThatAbortOrHangBecomeDeadAndANewBridgeScansTheRest)
{
    ScanFixture fixture;
    // The bridge's 120 s cut to 10 s: short enough for the hanging plug-in, long enough that a
    // good one scanned on a loaded machine is not taken for hung.
    ScopedEnvironment limit ("QL_EDITORHOST_SCAN_CHECKS", "100");
    const auto faulty = bridgepaths::faultyPlugIns();
    fixture.copyBundle (faulty.getChildFile ("QLAbortTestPlugIn.vst3"), "QLAbortTestPlugIn.vst3");
    fixture.copyBundle (faulty.getChildFile ("QLHangTestPlugIn.vst3"), "QLHangTestPlugIn.vst3");
    fixture.copyBundle (juce::File (qltest::testPath ("plugins")).getChildFile ("QLTestPlugIn.vst3"), "QLTestPlugIn.vst3");

    QLPlugInScanner scanner (true, fixture.options());
    scanner.run();
    EXPECT_EQ (scanner.getNumFilesSent(), 3);
    // The first bridge is lost to the aborting plug-in and the second to the hanging one, so the
    // third scans the good one. Three files sent also means that neither faulty file was tried
    // twice.
    EXPECT_EQ (scanner.getNumBridgesStarted(), 3);
    // Losing bridges to plug-ins does not end the run as long as each replacement connects.
    EXPECT_FALSE (scanner.endedForLostBridge());
    EXPECT_EQ (fixture.deadPaths(), paths ({ fixture.vst3.getChildFile ("QLAbortTestPlugIn.vst3").getFullPathName(),
                                                         fixture.vst3.getChildFile ("QLHangTestPlugIn.vst3").getFullPathName() }));
    EXPECT_EQ (fixture.plugInPaths(), paths ({ fixture.vst3.getChildFile ("QLTestPlugIn.vst3").getFullPathName() }));
}

/** The bridge processes this test process started that still run (their parent is this
    process: the reaper thread waits for them). */
std::vector<pid_t> runningBridges()
{
    std::vector<pid_t> found;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        // The line reads "pid (name) state parent ...". A folder without a readable stat file
        // gives empty text and is skipped by the name test.
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        // Cutting after the last ")" keeps spaces or brackets in the process name from shifting
        // the fields. From "812 (editorhost64) S 640 ..." this leaves "S 640 ...", where field 0
        // is the state and field 1 the parent's id.
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        // Z marks a process that has exited but has not been waited for yet, so it no longer
        // counts as running. The kernel cuts names to 15 characters; this one has 12 and can be
        // matched whole.
        if (! stat.contains ("(editorhost64)") || afterName.startsWith ("Z"))
            continue;
        juce::StringArray fields;
        fields.addTokens (afterName, " ", "");
        if (fields.size() > 1 && fields[1].getIntValue() == (int) ::getpid())
            found.push_back ((pid_t) entry.getFileName().getIntValue());
    }
    return found;
}

TEST (QLPlugInScanner, ABridgeKilledFromOutsideLeavesItsFileOffTheDeadList)
{
    // The arguments are the ending signal, or 0, and the exit code, which for a signal is 128 plus
    // its number: SIGSEGV, 11, gives 139. Crashes and the exit codes 2 and 3 are blamed on the
    // plug-in. SIGKILL, SIGTERM and a plain exit with 0 are not, as they say nothing about the
    // file.
    EXPECT_FALSE (QLPlugInHostBridge::endedFromOutside (SIGSEGV, 128 + SIGSEGV));
    EXPECT_FALSE (QLPlugInHostBridge::endedFromOutside (SIGABRT, 128 + SIGABRT));
    EXPECT_FALSE (QLPlugInHostBridge::endedFromOutside (0, 2)) << "the bridge's own time limit";
    EXPECT_FALSE (QLPlugInHostBridge::endedFromOutside (0, 3));
    EXPECT_TRUE (QLPlugInHostBridge::endedFromOutside (SIGKILL, 128 + SIGKILL));
    EXPECT_TRUE (QLPlugInHostBridge::endedFromOutside (SIGTERM, 128 + SIGTERM));
    EXPECT_TRUE (QLPlugInHostBridge::endedFromOutside (0, 0));

    for (const int signal : { SIGKILL, SIGTERM })
    {
        SCOPED_TRACE (signal);
        ScanFixture fixture;
        // The hanging plug-in comes first in name order; its bridge is killed while it waits.
        fixture.copyBundle (bridgepaths::faultyPlugIns().getChildFile ("QLHangTestPlugIn.vst3"), "QLHangTestPlugIn.vst3");
        fixture.copyBundle (juce::File (qltest::testPath ("plugins")).getChildFile ("QLTestPlugIn.vst3"), "QLTestPlugIn.vst3");

        qltest::LogCapture log;
        // The scan limit is not shortened here, so the bridge does not give up on the hanging
        // plug-in by itself before the signal arrives.
        QLPlugInScanner scanner (true, fixture.options());
        // The scan runs on its own thread because the test has to act while it is under way.
        scanner.startThread();
        std::vector<pid_t> bridges;
        // Both conditions matter: one file sent means the hanging plug-in is with the bridge, and
        // a single running bridge means the id found is the right one.
        ASSERT_TRUE (qltest::waitUntil ([&] { bridges = runningBridges(); return scanner.getNumFilesSent() == 1 && bridges.size() == 1; }));
        ::kill (bridges.front(), signal);
        ASSERT_TRUE (scanner.waitForThreadToExit (60000));

        EXPECT_EQ (scanner.getNumFilesSpared(), 1);
        // The second bridge replaces the killed one and scans the good plug-in.
        EXPECT_EQ (scanner.getNumBridgesStarted(), 2);
        // The spared file is in neither table, so nothing in the catalogue keeps a later scan from
        // trying it again.
        EXPECT_TRUE (fixture.deadPaths().isEmpty());
        EXPECT_EQ (fixture.plugInPaths(), paths ({ fixture.vst3.getChildFile ("QLTestPlugIn.vst3").getFullPathName() }));
        EXPECT_TRUE (log.contains ("not recorded as dead:" + fixture.vst3.getChildFile ("QLHangTestPlugIn.vst3").getFullPathName()));
    }
}

TEST (QLPlugInScanner, TheScanGoesOnWithTheOtherFilesWhileAPlugInHangs)
{
    ScanFixture fixture;
    // The bridge's limit cut to 10 s; the scan waits 1 s before it goes on without that bridge.
    ScopedEnvironment limit ("QL_EDITORHOST_SCAN_CHECKS", "100");
    fixture.copyBundle (bridgepaths::faultyPlugIns().getChildFile ("QLHangTestPlugIn.vst3"), "QLHangTestPlugIn.vst3");
    fixture.copyBundle (juce::File (qltest::testPath ("plugins")).getChildFile ("QLTestPlugIn.vst3"), "QLTestPlugIn.vst3");
    fixture.copyVst2 ("/usr/lib/vst/3BandEQ-vst.so", "3BandEQ-vst.so");

    auto options = fixture.options();
    // Patience has to be shorter than the bridge's own limit; otherwise the bridge would end first
    // and the scan would never move on while the plug-in hangs.
    options.patienceMilliseconds = 1000;
    qltest::LogCapture log;
    QLPlugInScanner scanner (true, options);
    scanner.run();

    const auto hung = fixture.vst3.getChildFile ("QLHangTestPlugIn.vst3").getFullPathName();
    // In name order the good bundle follows the hung one, so the position of its log line shows
    // whether the scan went on.
    const auto good = fixture.vst3.getChildFile ("QLTestPlugIn.vst3").getFullPathName();
    EXPECT_EQ (scanner.getNumFilesWaitedFor(), 1);
    // The first bridge stays with the hung plug-in while a second takes over the rest; the first
    // is not replaced again when it finally ends.
    EXPECT_EQ (scanner.getNumBridgesStarted(), 2);
    // The verdict on the hung file arrives after the scan has moved on, so run must not return
    // before it is stored.
    EXPECT_EQ (fixture.deadPaths(), paths ({ hung }));
    EXPECT_EQ (fixture.plugInPaths(), paths ({ fixture.vst2.getChildFile ("3BandEQ-vst.so").getFullPathName(), good }));
    // The files after the hung one were examined before its bridge gave up on it.
    const auto lines = log.lines();
    const auto deadAt = lines.indexOf ("Dead VST File:" + hung);
    // indexOf gives -1 for a missing line, and the comparison of positions needs a real one.
    ASSERT_GE (deadAt, 0);
    EXPECT_LT (lines.indexOf ("Scanning:" + good), deadAt);
    EXPECT_GE (lines.indexOf ("Still examining, the scan goes on meanwhile:" + hung), 0);
}

TEST (QLPlugInScanner, AReplacementBridgeThatDoesNotConnectEndsTheRunWithoutRecordingTheRest)
{
    ScanFixture fixture;
    qltest::TempFolder markerFolder;
    // The first bridge creates the situation by dying on its first file; its replacement starts
    // but never connects. The files can be plain text because the test bridge's mode, not their
    // content, decides the outcome.
    ScopedEnvironment mode ("QL_TEST_BRIDGE_MODE", "once");
    ScopedEnvironment marker ("QL_TEST_BRIDGE_MARKER", markerFolder.child ("marker").getFullPathName());
    for (auto* name : { "a.so", "b.so", "c.so" })
        fixture.vst2.getChildFile (name).replaceWithText ("x");

    auto options = fixture.options (bridgepaths::testBridge());
    // The replacement uses up all its connect rounds, so 400 in place of 2400 shortens the wait.
    options.bridge.connectRounds = 400;
    qltest::LogCapture log;
    QLPlugInScanner scanner (true, options);
    scanner.run();

    EXPECT_TRUE (scanner.endedForLostBridge());
    // The count includes the replacement that was started but did not connect.
    EXPECT_EQ (scanner.getNumBridgesStarted(), 2);
    // Only a.so was with a bridge when it died. Files b.so and c.so were never examined, so they
    // must not be listed as dead.
    EXPECT_EQ (fixture.deadPaths(), paths ({ fixture.vst2.getChildFile ("a.so").getFullPathName() }));
    EXPECT_TRUE (log.contains ("could not be restarted"));
}

TEST (QLPlugInScanner, TheSearchPathHoldsEachFolderOnce)
{
    qltest::TempFolder folders;
    const auto a = folders.child ("A"), b = folders.child ("B"), c = folders.child ("C"), d = folders.child ("D");
    for (auto& f : { a, b, c, d })
        f.createDirectory();
    ScopedEnvironment vstPath ("VST_PATH", a.getFullPathName());
    ScopedEnvironment vst3Path ("VST3_PATH", b.getFullPathName());

    struct Case { juce::String rackPaths; juce::Array<juce::File> expected; };
    // The environment folders come first, then the rack's paths in their given order, split at
    // semicolons or line breaks and trimmed. Empty pieces, relative paths and repeats drop out. A
    // folder below a listed one is left out too: findPlugInFiles descends into subfolders, so its
    // files would turn up twice.
    const Case cases[] = {
        { "", { a, b } },
        { c.getFullPathName() + ";" + d.getFullPathName(), { a, b, c, d } },
        { c.getFullPathName() + "\n" + d.getFullPathName(), { a, b, c, d } },
        { c.getFullPathName() + "\r\n" + d.getFullPathName(), { a, b, c, d } },
        { " " + c.getFullPathName() + " ; ", { a, b, c } },
        { a.getFullPathName() + ";" + a.getChildFile ("inside").getFullPathName(), { a, b } },
        { "relative;" + c.getFullPathName(), { a, b, c } },
    };
    for (auto& k : cases)
    {
        const auto path = QLPlugInScanner::buildSearchPath (k.rackPaths);
        juce::Array<juce::File> got;
        for (int i = 0; i < path.getNumPaths(); ++i)
            got.add (path[i]);
        EXPECT_EQ (got, k.expected) << k.rackPaths;
    }
}

TEST (QLPlugInScanner, BundlesAreHandedOnWholeAndLinkedFoldersWalkedOnce)
{
    qltest::TempFolder folder;
    folder.child ("x.vst3/Contents/x86_64-linux").createDirectory();
    // This file has a plug-in extension but lies inside a bundle, so it must not be listed by
    // itself.
    folder.child ("x.vst3/Contents/x86_64-linux/x.so").replaceWithText ("x");
    folder.child ("sub").createDirectory();
    folder.child ("sub/b.so").replaceWithText ("x");
    folder.child ("a.so").replaceWithText ("x");
    folder.child ("readme.txt").replaceWithText ("x");
    // Makes "again" a link to "sub", so b.so can be reached by two paths. Which one is reported
    // depends on the folder met first, so the last check accepts either.
    folder.child ("sub").createSymbolicLink (folder.child ("again"), true);

    juce::StringArray names;
    for (auto& file : QLPlugInScanner::findPlugInFiles (folder.get()))
        names.add (file.getRelativePathFrom (folder.get()));
    // The three are a.so, the bundle and one b.so. Walking the link as well, or going into the
    // bundle, would raise the count, as would taking readme.txt.
    EXPECT_EQ (names.size(), 3);
    EXPECT_TRUE (names.contains ("a.so"));
    EXPECT_TRUE (names.contains ("x.vst3"));
    EXPECT_TRUE (names.contains ("sub/b.so") || names.contains ("again/b.so"));
}

TEST (QLPlugInScanner, RescansForgetDeadFilesAsTheirKindSays)
{
    ScanFixture fixture;
    // Both text files end up dead after the first scan, and only their names tell the shell file
    // from the ordinary one.
    fixture.vst2.getChildFile ("WaveShell1-VST.so").replaceWithText ("x");
    fixture.vst2.getChildFile ("broken.so").replaceWithText ("x");
    fixture.copyBundle (juce::File (qltest::testPath ("plugins")).getChildFile ("QLTestPlugIn.vst3"), "QLTestPlugIn.vst3");
    {
        QLPlugInScanner first (true, fixture.options());
        first.run();
        EXPECT_EQ (first.getNumFilesSent(), 3);
    }
    juce::Image picture (juce::Image::RGB, 60, 30, true);
    // Goes into the images table, so the full rescan below can show that pictures outlast the
    // plug-in entries.
    fixture.support.catalogue->addPlugIn ("VST-picture-1", picture);

    // A shell rescan examines the shell files again, and only them.
    {
        QLPlugInScanner shells (true, fixture.options());
        // Has to come before run, which passes over files that are still listed. It drops the
        // shell file's dead entry but leaves the one for broken.so, so exactly one file is sent.
        shells.removeWavesShellEntries();
        shells.run();
        EXPECT_EQ (shells.getNumFilesSent(), 1);
    }

    // A full rescan: the constructor empties the catalogue, pictures staying, and every file
    // is examined again.
    {
        QLPlugInScanner full (false, fixture.options());
        // Checked before run, because the constructor itself does the emptying.
        EXPECT_TRUE (fixture.plugInPaths().isEmpty());
        EXPECT_TRUE (fixture.deadPaths().isEmpty());
        EXPECT_EQ (catalogueColumn (*fixture.support.catalogue, "select identifier from images"), juce::StringArray ({ "VST-picture-1" }));
        full.run();
        EXPECT_EQ (full.getNumFilesSent(), 3);
    }
    // The full rescan arrives at the same result as the first scan: one working plug-in and two
    // dead files.
    EXPECT_EQ (fixture.plugInPaths().size(), 1);
    EXPECT_EQ (fixture.deadPaths().size(), 2);
}
}
