/*
 * Runs controller commands through perform and checks what they change in libraries, marks,
 * windows, signals and the log. The CommandWindows fixture installs recording presenters for
 * alerts and file choosers, so a test queues an answer, runs an id and then reads what was shown.
 * In alerts the answer 0 confirms and 1 cancels; for modalWindowHook it is the other way round, 0
 * cancels. Small subclasses of the connection, the library and the spot tree fail on demand or
 * record calls in place of doing the work. The Lua state, QLDatabaseOptions and QLSpotManager are
 * shared instances, so tests that fill them reset or release them around their own steps.
 */
#include "../ControllerTestSupport.h"

#include "database/library/ChangeMetadataAction.h"
#include "database/sqlite/QLSQLite.h"
#include "database/stores/QLDatabaseOptions.h"
#include "mysql/handler/MySQLHandler.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/editor/QLAutomatorWindow.h"
#include "search/advancedfind/AdvancedFindWindow.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/views/QLTreeView.h"

#include <lua.hpp>

#include <stdexcept>

namespace
{
/** A server connection that is connected, or refuses with its text. */
class CommandServerConnection : public MySQLConnection
{
public:
    bool isConnected() const override  { return connected; }
    // Counting the calls lets a test tell a connection that was closed after a refusal from one
    // that merely never opened.
    void close() override  { ++closed; connected = false; }
    // The returned text is the error, so an empty refusal means success and sets connected. Host
    // and user are kept for checking; the last two arguments are ignored.
    juce::String connect (const juce::String& host, const juce::String& user,
                          const juce::String&, const juce::String&) override
    {
        lastHost = host;
        lastUser = user;
        connected = refusal.isEmpty();
        return refusal;
    }

    bool connected = false;
    int closed = 0;
    juce::String refusal, lastHost, lastUser;
};

/** A library whose deletion of one record fails, as a broken store would. */
class CommandFailingLibrary : public QLSQLiteController
{
public:
    // The throw comes before the base class is called, so the failing record stays in the store
    // while other ids are really deleted.
    void deleteRecord (int recID) override
    {
        if (recID == failingID)
            throw std::runtime_error ("disk I/O error");

        QLSQLiteController::deleteRecord (recID);
    }

    int failingID = -1;
};
}

namespace qltest
{
struct CommandWindows : public ControllerFixture
{
    QLRecordingAlertPresenter alerts;
    // Each scope takes a reference to the presenter declared just before it. Members are destroyed
    // in reverse order, so the scope ends while its presenter still exists; swapping the
    // declarations would break that.
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingChooserPresenter files;
    QLScopedChooserPresenter filesScope { files };
    LogCapture log;

    // Calls perform directly with the bare id. The result says that the command was handled, not
    // that it changed something: cancelled commands return true too.
    bool run (int id)
    {
        return controller().perform (juce::ApplicationCommandTarget::InvocationInfo (id));
    }

    // Evaluates an expression in the shared Lua state. Nil, a failed run and types other than
    // boolean, string or number give a void var; a number comes back as text, because lua_isstring
    // accepts numbers.
    static juce::var luaValue (const char* expression)
    {
        auto* L = QLLua::getInstance()->getLuaState();
        // The stack height is noted so that whatever runString leaves behind, a result or an error
        // message, can be dropped at the end.
        const int top = lua_gettop (L);
        juce::var value;

        if (QLLua::getInstance()->runString ((juce::String ("return ") + expression).toRawUTF8()) == 0)
        {
            if (lua_isboolean (L, -1))
                value = lua_toboolean (L, -1) != 0;
            else if (lua_isstring (L, -1))
                value = juce::String (lua_tostring (L, -1));
        }

        // The text has been copied into a juce::String by now. The pointer from lua_tostring is
        // valid only while its value stays on the stack, so this line must not move up.
        lua_settop (L, top);
        return value;
    }

    /** The library "Effects" with one record per name (Library "Lib<name>") in the given class,
        listed whole and current in the attached controller. */
    template <typename Library = QLSQLiteController>
    boost::shared_ptr<Library> openLibrary (const juce::StringArray& names, std::vector<int>& ids)
    {
        // New ids are appended to the vector, which is not cleared, so ids[0] belongs to the first
        // name only if the caller passes an empty vector.
        auto& c = attached();
        auto library = boost::make_shared<Library>();
        // EXPECT is used because the function returns a value; the ASSERT macros contain a plain
        // return and compile only in void functions.
        EXPECT_TRUE (library->createDatabase ("Effects", "Music and FX", false).wasOk());

        for (auto& name : names)
        {
            // setString takes the value first and the key second. The name "a" gives the path
            // /sounds/a.wav, the Filename a.wav and the Library Liba.
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/sounds/" + name + ".wav", "FilePath");
            record->setString (name + ".wav", "Filename");
            record->setString ("Lib" + name, "Library");
            ids.push_back (library->addRecord (record, true, 0, false));
        }

        EXPECT_TRUE (listWhole (library, &c));
        // The table learns its new row count here. Without it a later selectRow would be checked
        // against the old number of rows.
        content.table.updateContent();
        return library;
    }
};

//==============================================================================
TEST_F (CommandWindows, NewDatabaseOffersLanguageFieldsByTheInterfaceLanguage)
{
    // createLangFields is the value expected in Lua after confirming; an empty var means that the
    // key must still be nil.
    struct Case { const char* language; bool enableLang; bool toggleShown; juce::var createLangFields; };
    const Case cases[] = {
        { "ja", false, false, true },   // always local fields, never asked
        { "de", true,  true,  true },   // asked, set from "enableLang"
        { "de", false, true,  false },
        { "en", true,  false, {} },     // English: nothing set at all
    };

    attached();

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.language) + (c.enableLang ? " on" : " off"));
        app->setLanguage (c.language);
        app->setBoolPreference ("enableLang", c.enableLang);
        // The options table outlives one case, so both keys are reset. Otherwise the English case
        // would find the value written by the German case before it.
        ASSERT_EQ (QLLua::getInstance()->runString ("databaseOptions.createLangFields = nil databaseOptions.langCode = nil"), 0);
        alerts.clear();
        alerts.setAnswer (1);   // cancelled: nothing is set

        EXPECT_TRUE (run (8240));
        ASSERT_EQ (alerts.count(), 1);
        const auto form = alerts.alerts()[0];
        EXPECT_EQ (form.title, "Create a new Database");
        // The pointer leads into form, a copy of the recorded alert, so it stays valid although
        // more alerts are recorded later.
        const auto* toggle = form.field ("Allow Local Language Fields");
        ASSERT_EQ (toggle != nullptr, c.toggleShown);
        if (toggle != nullptr)
        {
            EXPECT_EQ (toggle->on, c.enableLang);
            EXPECT_EQ (toggle->width, 200);
            EXPECT_EQ (toggle->height, 20);
        }
        EXPECT_TRUE (luaValue ("databaseOptions.createLangFields").isVoid());

        alerts.setAnswer (0);
        alerts.setFieldAnswer ("DBName", "   ");   // no name: the options are set, nothing is made, and it is said
        run (8240);
        // The alerts are not cleared after the cancelled run, so the list holds earlier forms as
        // well; the notice about the name is the last entry.
        ASSERT_GE (alerts.count(), 2);
        EXPECT_EQ (alerts.alerts().back().text, "No database was made: it needs a name.");
        EXPECT_EQ (luaValue ("databaseOptions.createLangFields"), c.createLangFields);
        EXPECT_EQ (luaValue ("databaseOptions.buildIXML"), juce::var (true));
        // langCode is written whenever createLangFields is, even when that is false: the case "de"
        // with the toggle off expects false and a language code, the case "en" neither.
        EXPECT_EQ (luaValue ("databaseOptions.langCode").isVoid(), c.createLangFields.isVoid());
    }

    // A name of blanks trims to nothing, so a database made from it by mistake would be a file
    // called just ".sqlite".
    EXPECT_FALSE (QLSQLiteController::getDatabasesFolder().getChildFile (".sqlite").exists());
}

TEST_F (CommandWindows, NewDatabaseNameIsCutTrimmedAndMadeAFileName)
{
    auto& c = attached();
    alerts.setAnswer (0);
    alerts.setFieldAnswer ("DBName", "  Field Rec/2024.1:a'b and more text  ");

    EXPECT_TRUE (run (8240));
    const auto form = alerts.alerts()[0];
    ASSERT_NE (form.field ("DBName"), nullptr);
    EXPECT_EQ (form.field ("DBName")->maxLength, 27);
    EXPECT_EQ (form.field ("DBName")->label, "Name:");
    ASSERT_NE (form.field ("dbtmplSelection"), nullptr);
    EXPECT_EQ (form.field ("dbtmplSelection")->text, "Music and FX");
    EXPECT_EQ (form.field ("Server Database"), nullptr);

    // The first 27 characters typed, trimmed, ' ' to '_', '/', '.', ':' and the apostrophe to '-'.
    ASSERT_NE (c.getDatabaseController(), nullptr);
    // The cut comes before the trim. The two leading blanks and the one after "and" use up three
    // of the 27 characters, which leaves 24. Trimming first would have kept three more letters and
    // blanks of the text and ended the name in "_mo".
    EXPECT_EQ (c.getDatabaseController()->getDatabaseName(), "Field_Rec-2024-1-a-b_and");
    EXPECT_TRUE (QLSQLiteController::getDatabasesFolder().getChildFile ("Field_Rec-2024-1-a-b_and.sqlite").existsAsFile());
    // The template used is stored as a preference once the database is made.
    EXPECT_EQ (app->getPreference ("lastTemplate", {}), "Music and FX");
}

TEST_F (CommandWindows, NewDatabaseOffersAServerDatabaseOnlyToAConnectedAdministrator)
{
    // The raw pointer is kept so that the test can switch the connection's state while it is the
    // shared instance.
    auto* connection = new CommandServerConnection();
    MySQLConnection::setInstance (connection);
    auto& c = attached();
    alerts.setAnswer (1);

    struct Case { bool connected, administrator, offered; };
    // Connected alone and administrator alone are each tried first, so that neither condition can
    // be enough by itself.
    for (auto& step : { Case { false, true, false }, Case { true, false, false }, Case { true, true, true } })
    {
        connection->connected = step.connected;
        c.getUserPermissions()->administrator = step.administrator;
        alerts.clear();
        run (8240);
        const auto shown = alerts.alerts();   // a copy: the field below points into it
        ASSERT_FALSE (shown.empty());
        const auto* toggle = shown[0].field ("Server Database");
        ASSERT_EQ (toggle != nullptr, step.offered) << step.connected << step.administrator;
        if (toggle != nullptr)
        {
            EXPECT_EQ (toggle->height, 30);
            // The toggle starts off, so a plain confirmation does not ask for a server database.
            EXPECT_FALSE (toggle->on);
        }
    }
}

TEST_F (CommandWindows, ServerConnectDialogConnectsOrTellsTheErrorAndClosesTheConnection)
{
    auto* connection = new CommandServerConnection();
    MySQLConnection::setInstance (connection);
    auto& c = attached();

    alerts.setAnswer (1);   // Cancel
    EXPECT_TRUE (run (8296));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Database Connect");
    EXPECT_NE (alerts.alerts()[0].component, nullptr);
    // The host is recorded on entry to connect, so an empty one proves that cancelling made no
    // attempt.
    EXPECT_TRUE (connection->lastHost.isEmpty());

    alerts.clear();
    alerts.setAnswer (0);
    connection->refusal = "Access denied";
    run (8296);
    // No field answers were queued, so host and user are the values the form came filled with.
    EXPECT_EQ (connection->lastHost, "127.0.0.1");
    EXPECT_EQ (connection->lastUser, "root");
    // A refused attempt must close the connection once, show the form and then the error, and
    // leave the user without administrator rights.
    EXPECT_EQ (connection->closed, 1);
    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].title, "MySQL Error");
    EXPECT_EQ (alerts.alerts()[1].text, "Access denied");
    EXPECT_FALSE (c.getUserPermissions()->isAdministrator());

    // The same connection object accepts from here on, so the administrator right checked below
    // comes from the successful connect.
    connection->refusal.clear();
    run (8296);
    EXPECT_TRUE (connection->connected);
    EXPECT_TRUE (c.getUserPermissions()->isAdministrator());
}

//==============================================================================
TEST_F (CommandWindows, DeleteAllRecordsKeepsTheMarksOfALibraryWithoutAName)
{
    for (const bool named : { false, true })
    {
        SCOPED_TRACE (named ? "named" : "unnamed");
        std::vector<int> ids;
        auto library = openLibrary ({ "a", "b" }, ids);
        // The name is cleared after the database exists, so records can still be deleted while the
        // controller sees a library without a name.
        if (! named)
            library->databaseName.clear();

        auto* options = QLDatabaseOptions::getInstance();
        // The tables are made before the first mark or play is set, and clearAll() below empties
        // them so that the second round starts without marks from the first.
        options->createTables ("effects-uuid");
        options->mark (ids[0]);
        options->addPlay (ids[1]);

        int reloads = 0;
        // The lambda refers to reloads, which is declared earlier and therefore outlives the
        // scoped connection. The connection ends with each round, so counts do not mix.
        boost::signals2::scoped_connection counting = controller().databaseReloaded.connect ([&] (QLDatabaseController*) { ++reloads; });

        alerts.setAnswer (1);
        EXPECT_TRUE (run (8199));
        EXPECT_EQ (library->getTotalRecordCount(), 2);   // cancelled

        alerts.setAnswer (0);
        run (8199);
        EXPECT_EQ (library->getTotalRecordCount(), 0);
        // getTotalRecordCount() looks at the store and recordCount() at the listed results; both
        // have to be empty.
        EXPECT_EQ (library->recordCount(), 0);
        // Without a name the mark, the play and the reload signal are all left alone, although the
        // records are gone. With a name the marks and plays are cleared and one reload is
        // signalled.
        EXPECT_EQ (options->isMarked (ids[0]), ! named);
        EXPECT_EQ (options->isPlayed (ids[1]), ! named);
        EXPECT_EQ (reloads, named ? 1 : 0);

        options->clearAll();
        controller().setCurrentDatabase (nullptr);
    }
}

TEST_F (CommandWindows, RemoveSelectedRecordsSkipsRowsWithoutRecordsAndSelectsTheRowAboveTheTopmostRemoved)
{
    std::vector<int> ids;
    auto library = openLibrary ({ "a", "b", "c" }, ids);
    auto* options = QLDatabaseOptions::getInstance();
    options->createTables ("effects-uuid");
    for (auto id : ids)
        options->mark (id);
    options->addPlay (ids[2]);

    // A row of a deleted record (id 0) between the first and the second record.
    library->results = { ids[0], 0, ids[1], ids[2] };
    content.table.updateContent();
    // Rows 1 to 3 hold the id 0, the second record and the third. Row 1 is selected but has
    // nothing to delete.
    content.table.selectRangeOfRows (1, 3);

    int reloads = 0;
    boost::signals2::scoped_connection counting = controller().databaseReloaded.connect ([&] (QLDatabaseController*) { ++reloads; });

    alerts.setAnswer (1);
    EXPECT_TRUE (run (8200));
    EXPECT_EQ (library->getTotalRecordCount(), 3);
    // Cancelling must not even signal a reload, since listeners would then refresh for no change.
    EXPECT_EQ (reloads, 0);

    alerts.setAnswer (0);
    run (8200);
    EXPECT_EQ (library->getTotalRecordCount(), 1);
    // The row with id 0 stays in the list, because only rows whose record was deleted are taken
    // out.
    EXPECT_EQ (library->results, (std::vector<int> { ids[0], 0 }));
    EXPECT_TRUE (options->isMarked (ids[0]));
    EXPECT_FALSE (options->isMarked (ids[1]));
    EXPECT_FALSE (options->isMarked (ids[2]));
    EXPECT_FALSE (options->isPlayed (ids[2]));
    EXPECT_EQ (reloads, 1);
    // The topmost removed row was 2: row 1 is selected, alone.
    EXPECT_EQ (content.table.getNumSelectedRows(), 1);
    EXPECT_EQ (content.table.getSelectedRow(), 1);
    options->clearAll();
}

TEST_F (CommandWindows, RemoveSelectedRecordsLogsARecordThatFailsAndGoesOn)
{
    std::vector<int> ids;
    auto library = openLibrary<CommandFailingLibrary> ({ "a", "b", "c" }, ids);
    // The second record, in row 1, fails, and the third, in row 2, follows it in the selection, so
    // the deletion has to go on after the exception.
    library->failingID = ids[1];
    content.table.selectRangeOfRows (1, 2);
    alerts.setAnswer (0);

    EXPECT_TRUE (run (8200));
    EXPECT_TRUE (log.contains ("Remove Selected Records: record " + juce::String (ids[1]) + " failed: disk I/O error"));
    EXPECT_EQ (library->getTotalRecordCount(), 2);
    // The failed record is still stored, so it must stay listed; dropping both selected rows would
    // hide a record that exists.
    EXPECT_EQ (library->results, (std::vector<int> { ids[0], ids[1] }));
    EXPECT_EQ (content.table.getSelectedRow(), 1);   // above row 2, the only one removed
}

//==============================================================================
TEST_F (CommandWindows, LibraryWeightingIsStoredOnlyWhenConfirmed)
{
    std::vector<int> ids;
    auto library = openLibrary ({ "a", "b", "c" }, ids);
    auto& c = controller();
    const auto before = library->getLibraryWeighting()->joinIntoString (",");

    for (const int answer : { 0, 1 })
    {
        std::shared_ptr<juce::StringArray> shown;
        // The hook refers to locals of this round, so a new one is set before each run of the
        // command.
        c.modalWindowHook = [&] (const QLAppController::CommandWindow& window)
        {
            // The list is shared by pointer, so reversing it edits the very list the window works
            // on. With the answer 0 the edit must not reach the library, which is what the
            // comparison with before checks.
            shown = window.libraries;
            std::reverse (shown->begin(), shown->end());
            return answer;
        };

        EXPECT_TRUE (run (8256));
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (library->getLibraryWeighting()->joinIntoString (","),
                   answer != 0 ? shown->joinIntoString (",") : before);
    }

    // Spelling out the final order guards against a loop that passes because both lists are empty.
    EXPECT_EQ (library->getLibraryWeighting()->joinIntoString (","), "Libc,Libb,Liba");
}

TEST_F (CommandWindows, FullTextIndexOffersTheSearchedFieldsFirstAndRebuildsOverTheTickedOnes)
{
    std::vector<int> ids;
    auto library = openLibrary ({ "a" }, ids);
    auto& c = controller();
    const auto searched = library->getFullTextFieldNames();
    ASSERT_FALSE (searched.isEmpty());

    juce::ValueTree offered;
    juce::StringArray tick;
    int answer = 0;
    // tick and answer are captured by reference, so changing them between runs steers the next one
    // without setting a new hook.
    c.modalWindowHook = [&] (const QLAppController::CommandWindow& window)
    {
        // A ValueTree is a handle to shared data. Without createCopy() the flags written in the
        // loop below would overwrite those being recorded.
        offered = window.options.createCopy();
        // The entry is a copy of the handle only, so setProperty changes the window's own options.
        for (auto entry : window.options)
            entry.setProperty ("flag", tick.contains (entry["name"].toString()), nullptr);
        return answer;
    };

    // Cancelled: the index stays.
    EXPECT_TRUE (run (8257));
    // The hook cleared all the flags before cancelling, so this also shows that edits in a
    // cancelled window are dropped.
    EXPECT_EQ (library->getFullTextFieldNames(), searched);
    ASSERT_TRUE (offered.isValid());

    juce::StringArray names, flaggedFirst;
    bool seenUnflagged = false;
    for (const auto& entry : offered)
    {
        const auto name = entry["name"].toString();
        names.add (name);
        EXPECT_FALSE (name.startsWith ("_")) << name;
        if ((bool) entry["flag"])
        {
            // Once an entry without the flag has been seen, a flagged one breaks the rule that the
            // searched fields come first.
            EXPECT_FALSE (seenUnflagged) << name;
            flaggedFirst.add (name);
        }
        else
            seenUnflagged = true;
    }
    // The library returns its fields in its own order, while the window lists the flagged group
    // sorted without regard to case, so the expected list is sorted the same way.
    auto sortedSearched = searched;
    sortedSearched.sort (true);
    EXPECT_EQ (flaggedFirst, sortedSearched);
    EXPECT_TRUE (names.contains ("Filename"));

    // Nothing ticked: told, and the index stays.
    answer = 1;
    run (8257);
    EXPECT_EQ (alerts.alerts().back().title, "Error");
    EXPECT_EQ (alerts.alerts().back().text, "You need to specify at least one field to use.");
    EXPECT_EQ (library->getFullTextFieldNames(), searched);

    tick = { "Filename" };
    run (8257);
    EXPECT_EQ (library->getFullTextFieldNames(), juce::StringArray ("Filename"));
}

//==============================================================================
TEST_F (CommandWindows, AdvancedFindIsMadeOnceForALibraryAndReleasedWhenItCloses)
{
    // This comes before the first command that opens a real window.
    prepareXServer();
    auto& c = attached();

    EXPECT_TRUE (run (8197));
    EXPECT_EQ (c.getAdvancedFindWindow(), nullptr);   // no library

    c.setCurrentDatabase (listOf ({ 1, 2 }));
    run (8197);
    auto* window = c.getAdvancedFindWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getWidth(), 600);
    EXPECT_EQ (window->getHeight(), 300);

    // Hiding is not closing: the object is kept, and the next run has to show the same one again,
    // although the library has changed.
    window->setVisible (false);
    c.setCurrentDatabase (listOf ({ 3 }));   // another library: the same window
    run (8197);
    EXPECT_EQ (c.getAdvancedFindWindow(), window);
    EXPECT_TRUE (window->isVisible());

    c.closeDatabase();
    // closeDatabase() releases the window, so the pointer fetched above must not be used after
    // this.
    EXPECT_EQ (c.getAdvancedFindWindow(), nullptr);
}

TEST_F (CommandWindows, CommandsThatAskChangeNothingWhenCancelledOrWhenNothingIsChosen)
{
    std::vector<int> ids;
    auto library = openLibrary ({ "a", "b" }, ids);
    content.table.selectRow (0);
    // Cancel is queued once and serves all five asking commands in the loop below.
    alerts.setAnswer (1);
    const int records = library->getTotalRecordCount();

    for (auto id : { 8199, 8200, 8241, 8240, 8296 })
        EXPECT_TRUE (run (id)) << id;

    // The command that deletes the database, 8241, is among them, so the library has to be still
    // current.
    EXPECT_EQ (controller().getDatabaseController(), library);
    EXPECT_EQ (library->getTotalRecordCount(), records);

    // Choosers answering nothing: no artwork, no scan, no import.
    for (auto id : { 8346, 8208, 8237, 8267, 8292 })
        EXPECT_TRUE (run (id)) << id;
    EXPECT_FALSE (log.contains ("assignImageToSelection"));

    // An image that cannot be read is told.
    const auto notAnImage = support.child ("cover.jpg");
    // The name matches the chooser's patterns but the content is no picture, so the refusal can
    // come only from reading the file.
    ASSERT_TRUE (notAnImage.replaceWithText ("not a picture"));
    files.setAnswer ({ notAnImage });
    alerts.clear();
    run (8346);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Invalid Artwork");
    EXPECT_EQ (files.requests().back().title, "Choose an Image to assign to the selected records");
    EXPECT_EQ (files.requests().back().patterns, "*.jpg;*.png");
}

TEST_F (CommandWindows, MarkCommandsWorkOnTheSelectedRecordsAndDumpLeavesOutThePictureColumns)
{
    std::vector<int> ids;
    openLibrary ({ "a", "b", "c" }, ids);
    auto* options = QLDatabaseOptions::getInstance();
    options->createTables ("effects-uuid");
    content.table.selectRangeOfRows (0, 1);

    run (8230);
    EXPECT_TRUE (options->isMarked (ids[0]) && options->isMarked (ids[1]) && ! options->isMarked (ids[2]));
    content.table.deselectAllRows();
    content.table.selectRangeOfRows (1, 2);
    // This command flips the marks of the selected rows: the second record loses its mark, the
    // third gains one, and the first, not selected, keeps its own.
    run (8232);
    EXPECT_TRUE (options->isMarked (ids[0]) && ! options->isMarked (ids[1]) && options->isMarked (ids[2]));
    // Unmarking works on the same two selected rows, one of them already unmarked, so only the
    // first record's mark is left.
    run (8231);
    EXPECT_EQ (options->getMarkCount(), 1);

    // Show Marked lists the marks as a "Checkmarks" filter.
    run (8228);
    EXPECT_EQ (content.handedFilter["vector"].toString(), "Checkmarks");
    ASSERT_EQ (content.handedFilter["items"].size(), 1);
    EXPECT_EQ ((int) content.handedFilter["items"][0], ids[0]);
    // The filter replaces the current one instead of being added to it.
    EXPECT_TRUE (content.handedReplace);
    run (8229);
    EXPECT_EQ (options->getMarkCount(), 0);

    auto& header = content.table.getHeader();
    header.addColumn ("Artwork", 2, 50);
    header.addColumn ("Description", 3, 100);
    header.addColumn ("Waveform", 4, 50);
    header.addColumn ("Hidden", 5, 50, 30, -1, juce::TableHeaderComponent::defaultFlags & ~juce::TableHeaderComponent::visible);
    // The move puts Description, column id 3, in front. The export follows the order shown in the
    // header and leaves out Artwork, Waveform and the invisible column, so it yields Description
    // and then Filename, a column the table already had.
    header.moveColumn (3, 0);
    EXPECT_EQ (controller().getResultsExportColumns().joinIntoString (","), "Description,Filename");
    const int asked = files.count();
    run (8266);
    EXPECT_EQ (files.count(), asked + 1);   // the export's save dialog, answered with a cancel
}
}

namespace
{
/** The spot-list view with one folder holding the spot item of one record. */
class CommandSpotTree : public QLTreeView
{
public:
    // The item gets a parent, as a stored spot item would have, so removing it can be seen in the
    // folder's child count.
    CommandSpotTree()
    {
        folder.appendChild (item, nullptr);
        root.appendChild (folder, nullptr);
    }

    // An invalid tree is the answer for not found; with itemRecID at its initial -1 no real record
    // is expected to match.
    juce::ValueTree findItemByRecId (int recordId) override
    {
        return recordId == itemRecID ? item : juce::ValueTree();
    }
    // Adds up the selected rows instead of making items, so a test sees how much was handed over.
    void addSpotItemsFromMetadata (juce::TableListBox& results) override  { added += results.getNumSelectedRows(); }
    juce::String getSelectedTitle() override  { return "Foley"; }

    juce::ValueTree root { "spotroot" }, folder { "folder" }, item { "item" };
    int itemRecID = -1, added = 0;
};

/** A server library that remembers what it was asked to drop. */
class CommandServerLibrary : public MySQLHandler
{
public:
    CommandServerLibrary() : MySQLHandler (MySQLConnection::getInstance())  { databaseName = "Shared"; }
    // The override keeps the drop from reaching a server and remembers the name it was given.
    void dropDatabase (const juce::String& name) override  { dropped.add (name); }
    juce::StringArray dropped;
};
}

namespace qltest
{
TEST_F (CommandWindows, RemovingASpotListRecordDeletesItsSpotItem)
{
    auto& c = attached();
    auto spot = c.getSpotDatabase();
    ASSERT_NE (spot, nullptr);
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("/sounds/a.wav", "FilePath");
    const int recID = spot->addRecord (record, true, 0, false);
    spot->whereAll();
    c.setCurrentDatabase (spot);

    // The item stands in a stored spot list, so its removal shows as its track row going.
    qltest::TempFolder spotSupport;
    // An instance left from earlier is released first, so the one fetched next opens its database
    // in the temporary folder.
    QLSpotManager::releaseInstance();
    auto manager = QLSpotManager::getInstance();
    manager->openDatabase (spotSupport.get());
    manager->buildSpottingRoot();
    CommandSpotTree tree;
    tree.folder = manager->getRootTree().getChild (0);
    tree.item = juce::ValueTree ("i");
    tree.item.setProperty ("title", "a", nullptr);
    tree.folder.appendChild (tree.item, nullptr);
    // The test never sets "recid"; it is read after the item has joined the manager's tree,
    // because only then does the item have one.
    const auto trackId = tree.item["recid"].toString();
    // Counts the stored rows for the item, 0 or 1. A statement that fails gives -1, so an SQL
    // error cannot pass for a deleted row.
    auto tracks = [&manager, &trackId]
    {
        auto statement = manager->getDatabase()->prepare ("SELECT count(*) FROM tracks WHERE id=" + trackId);
        return statement->execute().isEmpty() ? sqliteRowGetInt (statement->fetchRow(), 0) : -1;
    };
    // The row has to exist beforehand, or the zero expected after the removal would prove nothing.
    ASSERT_EQ (tracks(), 1);

    tree.itemRecID = recID;
    c.setSpotTreeView (&tree);
    content.table.updateContent();
    content.table.selectRow (0);

    alerts.setAnswer (0);
    run (8200);
    EXPECT_EQ (tree.folder.getNumChildren(), 0);
    EXPECT_EQ (tracks(), 0);
    EXPECT_EQ (spot->getTotalRecordCount(), 0);
    // The test's own hold on the manager is given up before the instance is released, and both
    // happen before the temporary folder goes at the end of the test.
    manager = nullptr;
    QLSpotManager::releaseInstance();

    // Tag Selected hands the selection to the view and names its folder in a bubble.
    c.setCurrentDatabase (listOf ({ 1, 2 }));
    content.table.updateContent();
    content.table.selectRow (1);
    run (8235);
    EXPECT_EQ (tree.added, 1);
    EXPECT_EQ (c.getBubbleText(), "Tagging Into:Foley");
    // The tree is a local object, so the controller's pointer to it is cleared before it is
    // destroyed.
    c.setSpotTreeView (nullptr);
}

TEST_F (CommandWindows, DeletingAServerLibraryDropsItOnTheServerAndClosesIt)
{
    auto& c = attached();
    auto server = boost::make_shared<CommandServerLibrary>();
    c.setCurrentDatabase (server);
    int changes = 0;
    boost::signals2::scoped_connection counting = c.databaseChanged.connect ([&] { ++changes; });

    alerts.setAnswer (0);
    EXPECT_TRUE (run (8241));
    EXPECT_EQ (server->dropped, juce::StringArray ("Shared"));
    EXPECT_EQ (c.getDatabaseController(), nullptr);
    // Closing has to signal the change exactly once, although the library is both dropped and
    // closed.
    EXPECT_EQ (changes, 1);
}

TEST_F (CommandWindows, UndoAndRedoStepThroughTheResultsEditsAndReselect)
{
    std::vector<int> ids;
    auto library = openLibrary ({ "a", "b" }, ids);
    auto& undo = controller().getResultsListModel()->getUndoManager();

    // Commands 8286 and 8287 step through the undo manager of the results list, so the edit has to
    // be made there and not in one of the test's own.
    auto undoValues = boost::make_shared<QLCFDictionary>();
    undoValues->setString ("Liba", "Library");
    auto changes = boost::make_shared<QLCFDictionary>();
    changes->setString ("Changed", "Library");
    undo.beginNewTransaction ("Edit");
    // The action carries the old and the new values and is carried out at once by perform, which
    // also takes ownership of it. The transaction opened above makes it a single undo step.
    undo.perform (new ChangeMetadataAction (ids[0], undoValues, changes, library.get()));
    ASSERT_EQ (library->getFieldForRecID (ids[0], "Library"), "Changed");
    const int refreshes = content.refreshes;

    EXPECT_TRUE (run (8286));
    EXPECT_EQ (library->getFieldForRecID (ids[0], "Library"), "Liba");
    // Undoing the stored value is not enough: the results must be refreshed too, or the table
    // would go on showing "Changed".
    EXPECT_GT (content.refreshes, refreshes);
    EXPECT_TRUE (run (8287));
    EXPECT_EQ (library->getFieldForRecID (ids[0], "Library"), "Changed");
}

TEST_F (CommandWindows, WorkflowWindowIsMadeOnceAtItsStoredBoundsAndRefreshedEachTime)
{
    prepareXServer();
    auto& c = attached();
    // The bounds are stored before the first run, because the window takes them when it is made.
    app->setBoundsPreference ("workflowWindow", { 40, 50, 700, 500 });

    EXPECT_TRUE (run (8337));
    auto* window = c.workflowWindow.get();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getBounds().getWidth(), 700);

    // The window is hidden but kept, so the second run must show this object again and not build
    // another.
    window->setVisible (false);
    run (8337);
    EXPECT_EQ (c.workflowWindow.get(), window);
    EXPECT_TRUE (window->isVisible());
    auto* workflow = dynamic_cast<QLAutomatorWindow*> (window);
    ASSERT_NE (workflow, nullptr);
    EXPECT_EQ (workflow->getName(), "Workflow");
    ASSERT_NE (workflow->getLane(), nullptr);
    EXPECT_TRUE (workflow->getLane()->isVisible());
}

TEST_F (CommandWindows, SmallCommandsTellOrLogWhatTheyDid)
{
    std::vector<int> ids;
    openLibrary ({ "a", "b" }, ids);
    auto* options = QLDatabaseOptions::getInstance();
    options->createTables ("effects-uuid");
    // The second record is played first, against the order of the ids, so a history sorted by id
    // would fail below.
    options->addPlay (ids[1]);
    options->addPlay (ids[0]);

    run (8378);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Fields Added");

    run (8223);
    EXPECT_EQ (content.handedFilter["vector"].toString(), "Play History");
    ASSERT_EQ (content.handedFilter["items"].size(), 2);
    EXPECT_EQ ((int) content.handedFilter["items"][0], ids[1]);   // oldest play first

    run (8299);
    const auto lines = log.lines();
    const int start = lines.indexOf ("vvvvvvvvvvvvvvvvvvvvvvv");
    // indexOf gives -1 for a line not found. Without this check the next one could pass with the
    // opening line absent.
    EXPECT_GE (start, 0);
    EXPECT_GT (lines.indexOf ("^^^^^^^^^^^^^^^^^^^^^^"), start);

    run (8224);
    EXPECT_FALSE (options->hasAnyPlays());
}
}

namespace qltest
{
TEST_F (CommandWindows, HttpTestGivesUpOnAHostThatNeverAnswers)
{
    // A listening socket that is never served: the connection opens, no reply ever comes.
    juce::StreamingSocket silent;
    // Port 0 lets the system choose a free port, read back with getBoundPort(). The system
    // completes the connection for a listening socket by itself, so the request is stuck waiting
    // for the reply and not at connecting.
    ASSERT_TRUE (silent.createListener (0, "127.0.0.1"));
    const auto url = "http://127.0.0.1:" + juce::String (silent.getBoundPort()) + "/x";

    attached();
    alerts.setFieldAnswer ("url", url);
    // The command blocks until the request ends, so the time taken around run() covers the whole
    // wait.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (run (8351));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_LT (elapsed, qltest::waitSeconds * 1000.0) << "gave up at its time-out, well before a minute";
    ASSERT_EQ (alerts.count(), 2);
    // Status 0 means that no reply arrived. The line after it must carry a reason: a line break
    // directly after "Error String:" would mean an empty one, which the next check rejects.
    EXPECT_TRUE (alerts.alerts()[1].text.startsWith ("Status Code:0\nError String:")) << alerts.alerts()[1].text;
    EXPECT_FALSE (alerts.alerts()[1].text.startsWith ("Status Code:0\nError String:\n")) << "the time-out is told";
}
}
