/*
 * Checks what an opening changes around the library: the access list and layouts in displayPrefs,
 * the crash marker, the index folder, the recalled result list, the identity of a new library and
 * the answers of Lua scripts. The fixture moves the crash marker into the test's own folder and
 * undoes that at the end. Libraries are written by separate controllers first, and uuidOf reads
 * the id under which preferences and marker know them. The tests of long libraries look at the
 * list before the message loop runs, when only the first screen is there, and again once the rest
 * has arrived.
 */
#include "../ControllerTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "database/stores/QLDatabaseSnapshot.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "QLOutsideLock.h"
#include "scanning/scanstate/QLScanCrashMarker.h"

#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
struct ControllerOpening : public qltest::ControllerFixture
{
    qltest::LogCapture log;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    juce::String previousRuntime;

    ControllerOpening()
    {
        // The crash marker then lives in this test's own support folder.
        previousRuntime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        // Removed for the whole process, not just this fixture, which is why the old value is read
        // first and put back by the destructor.
        unsetenv ("XDG_RUNTIME_DIR");
    }

    ~ControllerOpening() override
    {
        // Has to come before the variable is restored: the marker's place depends on it, and the
        // file written by this test would stay behind.
        QLScanCrashMarker::remove();
        QLDatabaseSnapshot::deleteInstance();

        // An unset variable was read as an empty string, so in that case it simply stays unset.
        if (previousRuntime.isNotEmpty())
            setenv ("XDG_RUNTIME_DIR", previousRuntime.toRawUTF8(), 1);
    }

    // Records are added in index order, so the last ones are the newest; the tests that call
    // whereNewest count on that.
    void makeLibrary (const juce::String& name, int records)
    {
        QLSQLiteController library;
        ASSERT_TRUE (library.createDatabase (name, "Music and FX", false).wasOk());

        for (int i = 0; i < records; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/sounds/" + name + juce::String (i) + ".wav", "FilePath");
            record->setString (name + juce::String (i) + ".wav", "Filename");
            ASSERT_GT (library.addRecord (record, true, 0, false), 0);
        }
    }

    // Reads the id with a controller of its own, so the tested controller and its open library are
    // not disturbed. The id serves as the node type in the preference trees and as the content of
    // the crash marker.
    juce::String uuidOf (const juce::String& name)
    {
        QLSQLiteController library;
        EXPECT_TRUE (library.selectDatabase (name).wasOk());
        return library.getDatabaseUUID();
    }

    // Looked up anew on each call, because a test may remove and rebuild the tree. Before the
    // first opening the result may be an invalid tree.
    juce::ValueTree access()  { return app->displayPrefs.getChildWithName ("dbAccess"); }

    // Returns a copy, so a list can be kept and compared after the controller has moved on.
    // Without a library or a result list it is empty.
    std::vector<int> results (QLAppController& c)
    {
        auto* ids = c.getDatabaseController() != nullptr ? c.getDatabaseController()->getResults() : nullptr;
        return ids != nullptr ? *ids : std::vector<int>();
    }
};

TEST_F (ControllerOpening, OpeningPutsTheLibraryFirstInTheAccessListWithItsTimeInMilliseconds)
{
    makeLibrary ("Lib", 2);
    makeLibrary ("Other", 1);
    auto& c = attached();
    const auto lib = uuidOf ("Lib");

    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    ASSERT_TRUE (c.openDatabase ("Other", QLAppController::SQLiteDatabase));
    EXPECT_EQ (access().getChild (0).getType().toString(), uuidOf ("Other"));

    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    // Opening Lib, Other and Lib again leaves two entries: a known library moves to the front and
    // is not listed twice.
    ASSERT_EQ (access().getNumChildren(), 2);
    EXPECT_EQ (access().getChild (0).getType().toString(), lib);

    const auto time = access().getChild (0)["accessTime"];
    // Milliseconds since 1970 do not fit into 32 bits, so the stored type matters as much as the
    // value.
    EXPECT_TRUE (time.isInt64());
    EXPECT_GE ((juce::int64) time, before);
    EXPECT_LE ((juce::int64) time, juce::Time::currentTimeMillis());
}

TEST_F (ControllerOpening, TheAccessListKeepsFiftyAndPrunesOtherPreferencesOnlyOnceItIsFull)
{
    makeLibrary ("Lib", 1);
    auto& c = attached();
    const auto lib = uuidOf ("Lib");

    // Libraries opened before (the oldest last), and a layout of each kept elsewhere, plus one
    // of a library that is no longer listed.
    struct Case { int listedBefore; int listedAfter; bool stalePruned; bool oldestKept; };
    const Case cases[] = {
        { 48, 49, false, true },   // not full: nothing pruned
        { 49, 50, true, true },    // full now: the unlisted layouts go
        { 50, 50, true, false },   // the 51st: the oldest leaves, and its layouts with it
    };

    for (auto& test : cases)
    {
        // Each case builds its preferences from nothing; only the library file and the controller
        // carry over.
        app->displayPrefs.removeAllChildren (nullptr);
        auto list = app->displayPrefs.getOrCreateChildWithName ("dbAccess", nullptr);
        juce::StringArray prefTrees { "filterBrowserPrefs", "databasePrefs", "browserFieldPrefs" };

        // The list runs from newest to oldest, so u0 stands for the latest library and the highest
        // number for the oldest.
        for (int i = 0; i < test.listedBefore; ++i)
            list.appendChild (juce::ValueTree ("u" + juce::String (i)), nullptr);

        // With 48, 49 and 50 entries this is u47, u48 and u49.
        const auto oldest = "u" + juce::String (test.listedBefore - 1);

        // Each layout tree gets three kinds of entry: one whose library is not listed, one at the
        // end of the list that may fall off, and one near the front that has to survive every
        // case.
        for (auto& name : prefTrees)
        {
            auto tree = app->displayPrefs.getOrCreateChildWithName (name, nullptr);
            tree.appendChild (juce::ValueTree ("stale"), nullptr);
            tree.appendChild (juce::ValueTree (oldest), nullptr);
            tree.appendChild (juce::ValueTree ("u0"), nullptr);
        }

        ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));

        // Lib is new to the list each time: 48 entries become 49, 49 become 50, and 50 would
        // become 51 but are cut back to 50.
        EXPECT_EQ (access().getNumChildren(), test.listedAfter) << test.listedBefore;
        EXPECT_EQ (access().getChild (0).getType().toString(), lib);
        EXPECT_EQ (access().getChildWithName (oldest).isValid(), test.oldestKept) << test.listedBefore;

        for (auto& name : prefTrees)
        {
            auto tree = app->displayPrefs.getChildWithName (name);
            // Unlisted layouts survive only in the first case, where the list ends at 49 and is
            // not yet full.
            EXPECT_EQ (tree.getChildWithName ("stale").isValid(), ! test.stalePruned) << name << test.listedBefore;
            // The layout shares the fate of its list entry: u49 loses both in the last case, while
            // u47 and u48 keep both.
            EXPECT_EQ (tree.getChildWithName (oldest).isValid(), test.oldestKept) << name << test.listedBefore;
            EXPECT_TRUE (tree.getChildWithName ("u0").isValid()) << name << test.listedBefore;
        }
    }
}

TEST_F (ControllerOpening, AFailedSelectionTouchesNeitherTheRememberedLibraryNorTheMarker)
{
    makeLibrary ("Lib", 2);
    auto& c = attached();
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    // Written after the opening, because opening the library that a marker names uses the marker
    // up.
    ASSERT_TRUE (QLScanCrashMarker::write (uuidOf ("Lib")));
    // A ValueTree refers to shared data, so a plain assignment would change along with the list
    // and the comparison could not fail.
    const auto accessBefore = access().createCopy();

    EXPECT_FALSE (c.openDatabase ("Missing", QLAppController::SQLiteDatabase));

    EXPECT_EQ (c.getDatabaseController(), nullptr);
    EXPECT_TRUE (access().isEquivalentTo (accessBefore));
    EXPECT_EQ (app->getPreference ("lastOpenedDB"), "Lib");
    EXPECT_EQ (QLScanCrashMarker::read(), uuidOf ("Lib"));
    // The box belongs to the missing library; the good opening before it showed none.
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts().back().title, "Database error");
}

TEST_F (ControllerOpening, KindsThatOpenNothingCloseTheLibraryAndOnlyTheUnusedOnesAssert)
{
    makeLibrary ("Lib", 1);
    auto& c = attached();

    // Each pair is a kind and the number of assertions its opening must log: none for 5 and 4, one
    // each for 0 and 1.
    const std::pair<int, int> cases[] = { { 5, 0 }, { 4, 0 }, { 0, 1 }, { 1, 1 } };

    for (auto& [type, assertions] : cases)
    {
        // Opened again for each kind, so that there is a library for the attempt to close.
        ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
        // The log keeps the assertions of earlier rounds, so only the difference belongs to this
        // attempt.
        const auto before = qltest::countAssertions (log);

        EXPECT_FALSE (c.openDatabase ("Lib", (QLAppController::DatabaseType) type)) << type;
        EXPECT_EQ (c.getDatabaseController(), nullptr) << type;
        EXPECT_EQ (qltest::countAssertions (log) - before, assertions) << type;
    }
}

TEST_F (ControllerOpening, AMarkerOfTheOpenedLibraryShowsItsNewestRecordsAndDropsItsIndex)
{
    makeLibrary ("Lib", 8);
    makeLibrary ("Other", 3);
    auto& c = attached();
    // Recall is switched on so that the second half can show the crash check winning over it.
    app->setPreference ("recallDataset", "1");

    const auto lucene = support.child ("Lucene");
    // create also makes the folders above the file. Each library has its own folder under Lucene,
    // named after it.
    ASSERT_TRUE (lucene.getChildFile ("Lib/segments").create().wasOk());
    ASSERT_TRUE (lucene.getChildFile ("Other/segments").create().wasOk());

    // Another library's marker is left alone and the opening is a normal one.
    ASSERT_TRUE (QLScanCrashMarker::write (uuidOf ("Other")));
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    // All eight records show, which marks a normal opening.
    EXPECT_EQ (results (c).size(), 8u);
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_TRUE (QLScanCrashMarker::markerFile().existsAsFile());

    // A saved list would be recalled, but the crash check comes first.
    c.getDatabaseController()->whereNewest (2);
    // Closing with recall on stores the list of two that was just made, so the next opening has
    // something it could recall.
    c.closeDatabase();
    // The marker of a run that died names the file it was reading, and so does the box.
    ASSERT_TRUE (QLScanCrashMarker::write (uuidOf ("Lib"), { "/sfx/Doors/slam.wav" }));
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Scanning Crash Detected");
    EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("Looks like scanning exited prematurely.\rQuillon will show you"));
    EXPECT_TRUE (alerts.alerts()[0].text.endsWith ("Please be patient!\r\rBeing read when scanning stopped:\r/sfx/Doors/slam.wav"))
        << alerts.alerts()[0].text;
    // The marker is used up by the box, so the next opening is not taken for another crash.
    EXPECT_FALSE (QLScanCrashMarker::markerFile().existsAsFile());
    // The number tells the paths apart: a recalled list would have 2 records and a normal opening
    // 8.
    EXPECT_EQ (results (c).size(), 5u);
    // The whole index folder of the opened library goes, and the one beside it stays.
    EXPECT_FALSE (lucene.getChildFile ("Lib").exists());
    EXPECT_TRUE (lucene.getChildFile ("Other/segments").existsAsFile());
}

// The folder returned here is one that gets deleted, so a doubtful name has to give an invalid
// File rather than some nearby folder.
TEST_F (ControllerOpening, OnlyALibraryNameInsideTheIndexFolderNamesAFolderToDelete)
{
    controller();
    const auto lucene = support.child ("Lucene");
    EXPECT_EQ (QLAppController::getLibraryIndexFolder ("Lib"), lucene.getChildFile ("Lib"));

    // Joined to the path unchecked, "." and "../Lucene" would name the Lucene folder itself, with
    // the indexes of all libraries, and ".." the support folder above it.
    for (auto* name : { "", " ", "/", ".", "..", "../Lucene", "a/b", "C:x", "x\\y" })
        EXPECT_EQ (QLAppController::getLibraryIndexFolder (name), juce::File()) << name;
}

TEST_F (ControllerOpening, WithRecallTheLastResultListComesBackOnTheNextOpening)
{
    makeLibrary ("Lib", 6);
    auto& c = attached();

    for (const bool recall : { true, false })
    {
        // Set before the opening. In the second round the library is still open with the two
        // recalled records, and with recall off the opening must show all six again.
        app->setPreference ("recallDataset", recall ? "1" : "0");
        ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
        ASSERT_EQ (results (c).size(), 6u);

        c.getDatabaseController()->whereNewest (2);
        const auto shown = results (c);
        ASSERT_EQ (shown.size(), 2u);
        // The list is stored when the library closes, so it has to be narrowed before this.
        c.closeDatabase();

        ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
        auto reopened = results (c);
        // Only membership is compared; the order in which a recalled list comes back is left open.
        std::sort (reopened.begin(), reopened.end());
        auto expected = shown;
        std::sort (expected.begin(), expected.end());

        if (recall)
            EXPECT_EQ (reopened, expected);
        else
            EXPECT_EQ (reopened.size(), 6u);
    }
}

TEST_F (ControllerOpening, CreatingALibraryWritesItsIdentityAndTheTemplatesFacetFields)
{
    ASSERT_EQ (QLLua::getInstance()->runString ("function databaseOptions:getFilterBrowser (name) "
                                                "  return { 'Category', '', 'Library' } end"), 0);
    auto customization = QLCustomization::getInstance();   // held: the last reference ends it
    customization->setLibraryName ("Studio");
    auto& c = attached();

    ASSERT_TRUE (c.createDatabase ("X", "Music and FX", QLAppController::SQLiteDatabase));
    // This raw pointer owns nothing and is good only until the next library takes over, so the id
    // and the identity are copied out of it.
    auto* first = c.getDatabaseController().get();
    ASSERT_NE (first, nullptr);
    const auto firstUUID = first->getDatabaseUUID();
    const auto firstIdentity = first->readIdentity();
    EXPECT_EQ (firstIdentity, QLAppController::makeLibraryIdentity (firstUUID, "Studio"));
    EXPECT_EQ (c.getDatabaseController()->getDatabaseName(), "X");

    auto fields = app->displayPrefs.getChildWithName ("filterBrowserPrefs").getChildWithName (firstUUID);
    // The layout is filed under the new library's id, and its fields are numbered from filter0.
    ASSERT_TRUE (fields.isValid());
    EXPECT_EQ (fields["filter0"].toString(), "Category");
    EXPECT_EQ (fields["filter1"].toString(), "Library");
    EXPECT_FALSE (fields.hasProperty ("filter2"));

    // Another library of the same template has another id, so another identity.
    ASSERT_TRUE (c.createDatabase ("Y", "Music and FX", QLAppController::SQLiteDatabase));
    // Template and library name are the same as for X, so only the id can make the difference.
    EXPECT_NE (c.getDatabaseController()->readIdentity(), firstIdentity);

    EXPECT_FALSE (c.createDatabase ("Z", "", QLAppController::SQLiteDatabase));
    // A failed creation ends like a failed opening: Y, open until now, is closed, and no file
    // remains for Z.
    EXPECT_EQ (c.getDatabaseController(), nullptr);
    EXPECT_FALSE (support.child ("Databases/Z.sqlite").exists());
}

TEST_F (ControllerOpening, TheIdentityIsTheSignedStringHashOfTheIdFollowedByTheLibrary)
{
    // 31-multiplier hash over the code points, wrapping at 32 bits, read as signed.
    EXPECT_EQ (QLAppController::makeLibraryIdentity ("0123456789abcdef", "Studio"), "285443752Studio");
    // One character makes the sum easy to follow: 0 * 31 + 98, the code point of b, gives 98.
    EXPECT_EQ (QLAppController::makeLibraryIdentity ("b", "S"), "98S");
    EXPECT_EQ (QLAppController::makeLibraryIdentity ("", "S"), "0S");
}

TEST_F (ControllerOpening, ATemplateNameReachesLuaAsAStringAndNeverAsCode)
{
    controller();
    ASSERT_EQ (QLLua::getInstance()->runString ("function databaseOptions:getFilterBrowser (name) "
                                                "  askedFor = name return { name } end"), 0);
    // Pasted into a quoted Lua call, this name would end the string and the call, set the global
    // injected and turn the rest of the line into a comment.
    const juce::String hostile ("x\") injected = true --");

    // The function returns the name it was given, so an equal result means that it went to Lua and
    // back unchanged.
    EXPECT_EQ (QLAppController::getTemplateFilterBrowserFields (hostile), juce::StringArray (hostile));

    auto* L = QLLua::getInstance()->getLuaState();
    lua_getglobal (L, "injected");
    EXPECT_TRUE (lua_isnil (L, -1));
    lua_getglobal (L, "askedFor");
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (lua_tostring (L, -1))), hostile);
    // The two globals read above are still on the shared stack.
    lua_settop (L, 0);
}

TEST_F (ControllerOpening, APermissionScriptThatFailsGrantsNothing)
{
    auto& c = attached();
    auto perms = c.getUserPermissions();
    ASSERT_NE (perms, nullptr);

    // answered is the return value of runPermissionScript, access the librarianAccess it must
    // leave, and alertStart the beginning of the box text, or null where no box may come.
    struct Case { const char* script; bool answered; bool access; const char* alertStart; };
    // A usable answer is a boolean followed by a table, and the boolean then decides the access.
    // The last two scripts return true as well, but with no table or with a string in its place,
    // and so grant nothing.
    const Case cases[] = {
        { "function getPermissions (db, user) return true, { editRecords = true, db = db } end", true, true, nullptr },
        { "function getPermissions (db, user) return false, {} end", true, false, nullptr },
        { "function getPermissions (db, user) error ('no table here') end", false, false, "[ ERROR ] 2:" },
        { "function getPermissions (db, user) return true end", false, false, "[ ERROR ] 0:" },
        { "function getPermissions (db, user) return true, 'yes' end", false, false, "[ ERROR ] 0:" },
    };

    for (auto& test : cases)
    {
        ASSERT_EQ (QLLua::getInstance()->runString (test.script), 0) << test.script;
        // Access and an entry are put in place first, so a failure that merely left the old values
        // alone would be noticed.
        perms->librarianAccess = true;
        perms->currentEntry = juce::var (new juce::DynamicObject());
        const auto alertsBefore = alerts.count();

        EXPECT_EQ (c.runPermissionScript ("Shared"), test.answered) << test.script;
        if (test.answered)
            qltest::runMessageLoopFor (20);   // shows that no alert follows
        else
            EXPECT_TRUE (qltest::waitUntil ([&] { return alerts.count() > alertsBefore; })) << test.script;

        EXPECT_EQ (perms->librarianAccess, test.access) << test.script;
        // Holds after errors too: neither the message nor half of an answer may stay on the stack.
        EXPECT_EQ (lua_gettop (QLLua::getInstance()->getLuaState()), 0) << test.script;

        if (test.answered)
        {
            EXPECT_EQ (alerts.count(), alertsBefore) << test.script;
            EXPECT_FALSE (perms->currentEntry.isVoid()) << test.script;
        }
        else
        {
            // The entry given before the call has to be gone, so the rights of an earlier answer
            // do not live on after a failure.
            EXPECT_TRUE (perms->currentEntry.isVoid()) << test.script;
            ASSERT_EQ (alerts.count(), alertsBefore + 1) << test.script;
            EXPECT_EQ (alerts.alerts().back().title, "ERROR");
            EXPECT_TRUE (alerts.alerts().back().text.startsWith (test.alertStart)) << alerts.alerts().back().text;
        }
    }

    ASSERT_EQ (QLLua::getInstance()->runString ("function getPermissions (db, user) return true, { db = db } end"), 0);
    EXPECT_TRUE (c.runPermissionScript ("Shared"));
    // The script hands its first argument back in the table, which shows that it receives the
    // library's name.
    EXPECT_EQ (perms->currentEntry["db"].toString(), "Shared");
    ASSERT_EQ (QLLua::getInstance()->runString ("getPermissions = nil"), 0);
    // No function at all counts as a failure, just like one that raises an error.
    EXPECT_FALSE (c.runPermissionScript ("Shared"));
}

namespace
{
TEST_F (ControllerOpening, OpeningClearsTheLeftLibrarysFiltersQuietlyAndTheNewOnesWithASearch)
{
    makeLibrary ("Lib", 3);
    auto& c = attached();
    // Set while no library is open, so the opening has filters to clear.
    content.setPreFilters ({ "Category" });

    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));

    // Quietly before the old library closes (a search there would only replace the list kept
    // for its next opening), then with the new library's search before every record shows.
    EXPECT_EQ (content.filterClears, juce::Array<bool> ({ false, true }));
    EXPECT_TRUE (content.getPreFilters().isEmpty());
    EXPECT_EQ (results (c).size(), 3u);

    // The status text appears only once posted messages have run, so it has to be waited for.
    EXPECT_TRUE (qltest::waitUntil ([&] { return c.getResultStatusText() == "Found:3 in"; }));
    EXPECT_EQ (content.table.getNumSelectedRows(), 0);   // the opening's own list selects no row
}

TEST_F (ControllerOpening, TheColumnsFollowTheSavedFieldOrderUntilTheLibraryCloses)
{
    makeLibrary ("Lib", 1);
    // The order of the children is the order of the columns, and source holds each field's name.
    juce::ValueTree order ("fieldOrder");
    for (auto* name : { "Library", "Description" })
        order.appendChild (juce::ValueTree ("item", { { "source", name } }), nullptr);
    // In place before the opening, because the ordered names are kept once they have been made.
    app->v5Prefs.appendChild (order, nullptr);

    auto& c = attached();
    EXPECT_EQ (c.getOrderedColumnNames(), nullptr);
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));

    const auto ordered = c.getOrderedColumnNames();
    ASSERT_NE (ordered, nullptr);
    // The saved order names two fields; the library's other fields may follow them, so only the
    // start is fixed.
    ASSERT_GE (ordered->size(), 2);
    EXPECT_EQ ((*ordered)[0], "Library");
    EXPECT_EQ ((*ordered)[1], "Description");
    EXPECT_EQ (c.getOrderedColumnNames(), ordered);        // kept, not rebuilt

    // The field list names no internal column and none the configuration ignores, but the
    // library's own fields by their display names.
    const auto* fields = app->temp["fieldList"].getArray();
    ASSERT_NE (fields, nullptr);
    for (auto& field : *fields)
        EXPECT_FALSE (field.toString().containsChar ('_')) << field.toString();
    // Checks the premise: were FilePath not ignored, its absence from the list would say nothing.
    ASSERT_TRUE (app->getIgnoredFields().contains ("FilePath"));
    EXPECT_FALSE (fields->contains (app->localise ("FilePath")));
    EXPECT_TRUE (fields->contains (app->localise ("Description")));

    c.closeDatabase();
    EXPECT_EQ (c.getOrderedColumnNames(), nullptr);
    app->v5Prefs.removeChild (order, nullptr);
}
}

} // namespace

namespace
{
// Libraries longer than a first screen: the first screen shows at once, the whole list follows.
struct ControllerWholeLibrary : public ControllerOpening
{
    /** Every id of the library, as whereAll lists them. */
    std::vector<int> wholeList (const juce::String& name)
    {
        // A separate controller, so the list to compare with does not depend on how the tested one
        // splits its listing.
        QLSQLiteController library;
        EXPECT_TRUE (library.selectDatabase (name).wasOk());
        library.whereAll();
        return library.results;
    }

    /** Runs the message loop until a message posted now has been handled: whatever was posted
        before it has been handled too. */
    static bool settle()
    {
        // Shared and held by the lambda as well: if the wait gives up, the message may still run
        // after this method has returned.
        auto handled = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        return qltest::waitUntil ([handled] { return handled->load(); });
    }
};

TEST_F (ControllerWholeLibrary, TheFirstScreenShowsAtOnceAndTheWholeListTakesItsPlaceKeepingTheViewAndTheSelection)
{
    makeLibrary ("Lib", 80);
    const auto whole = wholeList ("Lib");
    ASSERT_EQ (whole.size(), 80u);
    auto& c = attached();
    // Set before the opening, since the listing is split there; 80 records against 30 leave 50 to
    // follow.
    c.firstScreenRecords = 30;

    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    // The first screen is the start of the whole list in the same order, so the rows already shown
    // keep their numbers when the rest arrives.
    EXPECT_EQ (results (c), std::vector<int> (whole.begin(), whole.begin() + 30));

    // The first screen reaches the window, and the user scrolls to its end and picks a row
    // there before the rest arrives (the message loop has not run since the opening).
    c.getDatabaseController()->handleUpdateNowIfNeeded();
    EXPECT_EQ (c.getResultStatusText(), "");   // the first screen's count is not the library's
    ASSERT_TRUE (c.isWholeLibraryPending());
    // The table has to take in the new number of rows before it can scroll to the last of them.
    content.table.updateContent();
    // Rows count from 0, so 29 is the last of the first thirty.
    content.table.scrollToEnsureRowIsOnscreen (29);
    content.table.selectRow (27);
    const auto scrolled = content.table.getViewport()->getViewPositionY();
    // If the table had not moved, the later check that the view stays in place would prove
    // nothing.
    ASSERT_GT (scrolled, 0);

    const auto refreshes = content.refreshes;
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! c.isWholeLibraryPending(); }));
    EXPECT_EQ (results (c), whole);
    EXPECT_EQ (c.getResultStatusText(), "Found:80 in");
    EXPECT_GT (content.refreshes, refreshes);

    // The table grows under the user: the view stays, the row stays picked, and the rows past
    // the first screen can be reached.
    content.table.updateContent();
    EXPECT_EQ (content.table.getViewport()->getViewPositionY(), scrolled);
    EXPECT_TRUE (content.table.isRowSelected (27));
    EXPECT_EQ (content.table.getNumSelectedRows(), 1);
    // Row 79 is the last of 80, and reaching it has to move the view further down.
    content.table.scrollToEnsureRowIsOnscreen (79);
    EXPECT_GT (content.table.getViewport()->getViewPositionY(), scrolled);

    // What the controller shows once the list is whole does not move again.
    ASSERT_TRUE (settle());
    EXPECT_EQ (results (c), whole);
    EXPECT_TRUE (content.table.isRowSelected (27));
}

// A listing is replaced while its rest is still on the way. The late answer must not land in the
// list that took its place, whether that belongs to a search, to another library or to the same
// library opened again.
TEST_F (ControllerWholeLibrary, AListingReplacedBeforeItsWholeListArrivesNeverAnswers)
{
    makeLibrary ("Lib", 40);
    makeLibrary ("Other", 3);
    const auto whole = wholeList ("Lib"), other = wholeList ("Other");

    // replace does the replacing; shown gives the ids that must be there right after it.
    struct Case
    {
        const char* what;
        std::function<void (QLAppController&)> replace;
        std::function<std::vector<int>()> shown;
    };

    // Newest first: of 40 ids, whereNewest (2) gives the last and then the one before it.
    const std::vector<Case> cases {
        { "a search", [&] (QLAppController& c) { c.getDatabaseController()->whereNewest (2); },
          [&] { return std::vector<int> { whole[39], whole[38] }; } },
        { "another library", [] (QLAppController& c) { ASSERT_TRUE (c.openDatabase ("Other", QLAppController::SQLiteDatabase)); },
          [&] { return other; } },
        { "the same library again", [] (QLAppController& c) { ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase)); },
          [&] { return std::vector<int> (whole.begin(), whole.begin() + 10); } },
    };

    auto& c = attached();
    // Ten lies between the 3 records of Other and the 40 of Lib, so only Lib has a rest to wait
    // for.
    c.firstScreenRecords = 10;

    for (const auto& test : cases)
    {
        ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase)) << test.what;
        // Were the list already whole, the replacement would come too late to test anything.
        ASSERT_TRUE (c.isWholeLibraryPending()) << test.what;
        test.replace (c);
        EXPECT_EQ (results (c), test.shown()) << test.what;

        // The replaced listing's answer, had it been read already, was posted before this.
        ASSERT_TRUE (settle());
        ASSERT_TRUE (qltest::waitUntil ([&] { return ! c.isWholeLibraryPending(); })) << test.what;
        // Waits once more, for an answer that may have been posted while the list was being
        // completed.
        ASSERT_TRUE (settle());

        // The reopened library grows from 10 ids to all 40 through its own listing; the 2 ids of
        // the search and the 3 of Other stay as they are.
        if (juce::String (test.what) == "the same library again")
            EXPECT_EQ (results (c), whole) << test.what;   // its own listing completes it
        else
            EXPECT_EQ (results (c), test.shown()) << test.what;
    }
}

TEST_F (ControllerWholeLibrary, WhatWorksOnTheListAsItStandsBeforeTheWholeListArrivesGetsTheWholeList)
{
    makeLibrary ("Lib", 40);
    const auto whole = wholeList ("Lib");
    auto& c = attached();
    c.firstScreenRecords = 10;
    // Sorting and shuffling change the order, so only membership is compared. The whole list of
    // this library is in ascending order and can be compared as it is.
    auto sorted = [&]
    {
        auto ids = results (c);
        std::sort (ids.begin(), ids.end());
        return ids;
    };

    // Sorting orders every record, not the first screen's.
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    ASSERT_TRUE (c.isWholeLibraryPending());
    c.sortOrderChanged ("Filename", 1);
    // No message loop has run since the opening, so the call itself must have fetched the rest.
    EXPECT_FALSE (c.isWholeLibraryPending());
    EXPECT_EQ (sorted(), whole);

    // A command (here the shuffle) and narrowing within the results act on every record.
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    ASSERT_TRUE (c.isWholeLibraryPending());
    EXPECT_TRUE (c.perform (juce::ApplicationCommandTarget::InvocationInfo (8219)));
    EXPECT_FALSE (c.isWholeLibraryPending());
    EXPECT_EQ (sorted(), whole);

    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    ASSERT_TRUE (c.isWholeLibraryPending());
    c.setSearchLock (true);
    EXPECT_FALSE (c.isWholeLibraryPending());
    // One bit is set for each record that a later search may find; a lock on the first screen
    // alone would give 10.
    EXPECT_EQ (c.getDatabaseController()->withinResultSet.countNumberOfSetBits(), 40);
    // Released so that the next part starts without a restriction on its results.
    c.setSearchLock (false);

    // Closing keeps the whole list for the next opening.
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    ASSERT_TRUE (c.isWholeLibraryPending());
    // Switched on just before the closing, which then has to fetch the rest before it stores the
    // list.
    app->setPreference ("recallDataset", "1");
    c.closeDatabase();
    EXPECT_FALSE (c.isWholeLibraryPending());

    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    // Had only the first screen been stored, 10 ids would come back instead of 40.
    EXPECT_EQ (sorted(), whole);
}
}

// A library the sqlite3 program holds locked past the wait at opening is in use, not damaged:
// the user is asked to retry, and a retry once the lock has gone opens it.
TEST_F (ControllerOpening, ALibraryAnotherProgramHoldsLockedOffersRetryAndOpensOnceTheLockGoes)
{
    makeLibrary ("Held", 2);
    const auto file = QLSQLiteController::getDatabasesFolder().getChildFile ("Held.sqlite");
    qltest::OutsideLock lock (file);
    // Without the lock the opening would succeed at once and no question would come up.
    ASSERT_TRUE (lock.held);

    // The user answers Retry; meanwhile the other program lets go.
    alerts.setAnswer (0);
    // The opening blocks this thread until the box has been answered, so the lock has to be
    // released from another one.
    std::thread release ([&]
    {
        // Waits for the first box, but at most 12000 times 5 ms, one minute, so that the join
        // below returns even if no box ever comes.
        for (int i = 0; i < 12000 && alerts.count() == 0; ++i)
            juce::Thread::sleep (5);
        lock.release();
    });
    auto& c = attached();
    const bool opened = c.openDatabase ("Held", QLAppController::SQLiteDatabase);
    // Joined before any ASSERT, because leaving the test with a joinable std::thread would
    // terminate the program.
    release.join();

    EXPECT_TRUE (opened);
    // At least one: a retry that comes before the lock has gone may ask again.
    ASSERT_GE (alerts.count(), 1);
    const auto asked = alerts.alerts()[0];
    EXPECT_EQ (asked.buttons, juce::StringArray ({ "Retry", "Cancel" }));
    EXPECT_TRUE (asked.text.contains ("is in use by another program")) << asked.text;
    EXPECT_FALSE (asked.text.contains ("damaged")) << asked.text;
    EXPECT_NE (c.getDatabaseController(), nullptr);
}
