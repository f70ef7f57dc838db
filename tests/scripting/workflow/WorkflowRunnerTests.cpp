/*
 * Drives QLAutomator with small Lua modules written into the fixture's support folder, then checks
 * the records, undo history, alerts and notices they leave behind. The fixture points the shared
 * hooks at its own members, so a run takes its rows, database and undo manager from the test and
 * reports back to it. A typical test adds records, writes and loads modules, selects rows, runs,
 * and reads the outcome through SQL or through Lua globals. Records must be added before
 * selectAll, which takes their ids at that moment, and modules loaded before run, which passes on
 * the views held then.
 */
#include "../host/ScriptingTestSupport.h"

#include "database/library/ChangeMetadataAction.h"
#include "network/daemon/QLUserPerms.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "scripting/ui/builder/ViewComponent.h"
#include "scripting/workflow/QLAutomator.h"
#include "scripting/workflow/QLAutomatorHooks.h"

#include <memory>
#include <vector>

namespace
{
/** An action module whose panel has one text setting and whose process function runs the body
    (a Lua chunk with `r` the record and `s` the settings). */
juce::String actionModule (const juce::String& processBody, const juce::String& extra = {})
{
    // The chunk gives back a function that builds the view. Its registered function takes the
    // settings and returns the per-record function. `extra` lands inside the argument list of
    // b:register, so it must start with a comma: ", nil, function() ... end" passes no begin
    // function and one end function.
    return "return function()\n"
           "  local b = qlbuilder()\n"
           "  local v = b:createView('{}')\n"
           "  b:create('edit', {id = 'text', text = 'given'})\n"
           "  b:register(v, function(s, flag)\n"
           "    return function(r)\n" + processBody + "\n    end\n"
           "  end" + extra + ")\n"
           "  return v\n"
           "end\n";
}

} // namespace

// At file scope: see WorkflowStore.
struct WorkflowRunner : qltest::ScriptingLibraryFixture
{
    QLRecordingAlertPresenter alerts;
    // Holds a reference to `alerts`, so it must be declared after it; members are destroyed in
    // reverse order, and the presenter is uninstalled while the recorder still exists.
    QLScopedAlertPresenter installedAlerts { alerts };
    juce::UndoManager undo;
    juce::SparseSet<int> rows;
    int refreshes = 0;
    juce::StringArray notices;   // what the user was told at each run's end
    // Held by pointer so that the destructor can close it at a chosen point, after the views and
    // before the hooks are emptied.
    std::unique_ptr<QLAutomator> automator;
    // Owns the views that loadActionView hands out as raw pointers. Their order here is the order
    // of the chain.
    std::vector<std::unique_ptr<ViewComponent>> views;

    WorkflowRunner()
    {
        qltest::prepareXServer();
        support.child ("Workflows").createDirectory();
        auto& hooks = QLAutomatorHooks::get();
        // The hooks are one shared object, so they are emptied before being filled; a hook this
        // constructor does not set, such as userPermissions, starts out unset.
        hooks = {};
        hooks.undoManager = [this] { return &undo; };
        hooks.selectedRows = [this] { return rows; };
        hooks.database = [this]() -> DatabaseProvider* { return controller.get(); };
        hooks.refreshAfterEdit = [this] (bool) { ++refreshes; };
        hooks.showNotice = [this] (const juce::String& text) { notices.add (text); };
        automator = std::make_unique<QLAutomator> (QLAutomatorDB::getInstance());
    }

    ~WorkflowRunner() override
    {
        views.clear();       // the editor deletes its views before the runner's state closes
        automator.reset();
        // The hooks' lambdas captured this fixture and would dangle once it is gone.
        QLAutomatorHooks::get() = {};
        // One test restricts the shared permissions object; dropping it here keeps that
        // restriction out of the tests that follow.
        QLUserPerms::resetInstance();
    }

    void writeModule (const juce::String& name, const juce::String& text)
    {
        support.child ("Workflows/" + name + ".lua").replaceWithText (text);
    }

    // A failed load returns null and adds nothing to the chain. Otherwise `views` takes ownership,
    // and the returned pointer stays good until views.clear(); growth of the vector moves the
    // owning pointers, not the views.
    ViewComponent* load (const juce::String& name)
    {
        auto* view = automator->loadActionView (name);
        if (view != nullptr)
            views.emplace_back (view);
        return view;
    }

    // Lends the views to a run in load order; ownership stays with `views`.
    juce::Array<ViewComponent*> actions()
    {
        juce::Array<ViewComponent*> list;
        for (auto& v : views)
            list.add (v.get());
        return list;
    }

    /** Shows every record in the results, in id order; the rows 0..n-1 selected. */
    void selectAll (int extraRows = 0)
    {
        std::vector<int> ids;
        auto statement = controller->getDatabase()->prepare ("select RecID from Vorlanmetadata order by RecID");
        statement->execute();
        // An empty row marks the end of the result, so a table without records leaves `ids` empty.
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            ids.push_back (sqliteRowGetInt (row, 0));
        controller->replaceResults (&ids, false);
        // addRange merges with what is already in the set, so rows of an earlier selection would
        // otherwise remain.
        rows.clear();
        // The range excludes its end: three records and no extra rows select 0, 1 and 2. Extra
        // rows lie past the end of the results.
        rows.addRange ({ 0, (int) ids.size() + extraRows });
    }

    // Returns after the posted messages have been delivered, so a test can read `refreshes`
    // straight away.
    void run()
    {
        automator->runActions (actions());
        EXPECT_TRUE (qltest::deliverPostedMessages());   // the refresh after the run is posted
    }

    // Runs the chunk in the automator's own Lua state, so it sees globals that modules set, such
    // as `ended`. The last returned value is the one read. Lua counts numbers as strings here, but
    // a boolean or nil gives "<not a string>", which is why the tests wrap such values in
    // tostring.
    std::string eval (const char* chunk)
    {
        lua_State* L = automator->getLuaState();
        // A chunk may leave several results, so the old stack height is restored instead of
        // popping a fixed number.
        const int top = lua_gettop (L);
        if (luaL_dostring (L, chunk) != 0)
        {
            // Copied before the stack is reset, because Lua may free the string once it is no
            // longer on the stack.
            std::string error = lua_tostring (L, -1);
            lua_settop (L, top);
            return "error: " + error;
        }
        std::string result = lua_isstring (L, -1) ? lua_tostring (L, -1) : "<not a string>";
        lua_settop (L, top);
        return result;
    }
};

TEST_F (WorkflowRunner, TheStateHoldsTheWorkflowGlobalsInOrderWithoutTheDatabase)
{
    EXPECT_EQ (QLAutomator::getModuleGlobals(),
               juce::StringArray ({ "qlregex", "qlmemoryblock", "qlstring", "qlimage", "qlname", "qlsha", "qlfilewriter",
                                    "qlfilereader", "qlimporttext", "qlscanner", "ucol", "getLangCode", "yajl", "qlstringarray",
                                    "qltime", "qlfile", "qlspellcheck", "qllogger", "strutil", "qlfilechooser", "qlbigint",
                                    "qlalertwindow", "qlpopupmenu", "qlfileconverter", "qlrenamer", "qlvariant", "qlbuilder",
                                    "Flexbox", "getScripts", "createPrefFile", "launchInBrowser", "userPrefs", "ql" }));

    lua_State* L = automator->getLuaState();
    ASSERT_NE (L, nullptr);
    for (const auto& name : QLAutomator::getModuleGlobals())
    {
        if (name == "getLangCode")
            continue;   // a function; present whatever the language
        // A missing name is reported without ending the loop, so one run shows the whole set of
        // missing globals.
        lua_getglobal (L, name.toRawUTF8());
        EXPECT_FALSE (lua_isnil (L, -1)) << name;
        lua_pop (L, 1);
    }

    EXPECT_EQ (eval ("return table.concat(stringFields, ',')"), "Filename,Description,Category,Show,Source,Notes");
    // Four type names and the text of ql.null run together: nil, nil, function, function, null.
    // The two database globals are absent, while embedSound and runPreset exist.
    EXPECT_EQ (eval ("return type(dbluaprovider) .. type(QLDatabase) .. type(embedSound) .. type(runPreset) .. tostring(ql.null)"),
               "nilnilfunctionfunctionnull");
    EXPECT_EQ (eval ("return scriptpath"), support.child ("Workflows").getFullPathName().toStdString());

    automator->setStringFields ({ "A", "B" });
    automator->setPresetNames (nullptr);
    // A null list of names leaves `presets` nil, so "A,B" is followed by "nil".
    EXPECT_EQ (eval ("return table.concat(stringFields, ',') .. type(presets)"), "A,Bnil");

    // The user's action comes before the program's of the same name.
    const auto path = juce::String (packageField (L, "path"));
    const auto user = path.indexOf (support.child ("Workflows").getFullPathName() + "/?.lua");
    const auto program = path.indexOf (getLuaResourcesFolder().getChildFile ("Workflows").getFullPathName() + "/?.lua");
    EXPECT_GE (user, 0);
    // Lua tries the path's patterns from left to right, so the smaller index wins. The program's
    // folder may be absent from the path, which indexOf reports as -1.
    EXPECT_TRUE (program < 0 || user < program);
}

TEST_F (WorkflowRunner, ActionsLoadAfreshAndLoadFailuresAreReported)
{
    qltest::LogCapture log;

    EXPECT_EQ (load ("missing"), nullptr);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Workflow Script Error");
    EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("[ ERROR ] 1:module 'missing' not found")) << alerts.alerts()[0].text;

    writeModule ("noview", "return function() return 42 end");
    EXPECT_EQ (load ("noview"), nullptr);
    EXPECT_EQ (alerts.count(), 1);   // only logged
    EXPECT_TRUE (log.contains ("[ ERROR ] 0:42"));

    // A module whose value is not a function also loads as null, and the alert count stays at the
    // one from the missing module.
    writeModule ("notfunction", "return 7");
    EXPECT_EQ (load ("notfunction"), nullptr);
    EXPECT_EQ (alerts.count(), 1);

    // The counter sits outside the returned function, so it goes up when the file itself is
    // executed. Plain `require` would keep the first result and leave it at 1 after the second
    // load.
    writeModule ("fresh", "loads = (loads or 0) + 1\n" + actionModule ("return {}"));
    auto* first = load ("fresh");
    ASSERT_NE (first, nullptr);
    // The module never sets this property; loading it does.
    EXPECT_EQ (first->getProperties()["script_name"].toString(), "fresh");
    EXPECT_TRUE (log.contains ("Workflow Script:fresh"));
    load ("fresh");
    EXPECT_EQ (eval ("return tostring(loads)"), "2");
}

TEST_F (WorkflowRunner, TheChainWritesWhatChangedAsOneUndoableAction)
{
    const int wav = add ("/lib/X.WAV", { { "Filename", "X.WAV" }, { "Description", "keep" } });
    const int stop = add ("/lib/stop.txt", { { "Filename", "stop.txt" }, { "Description", "stop" } });
    add ("/lib/plain", { { "Filename", "plain" }, { "Description", "same" } });

    writeModule ("first", actionModule ("return {Notes = r.Filename .. '|' .. r.OriginalFilename}"));
    writeModule ("second", actionModule ("if r.Description == 'stop' then return nil end return {Category = s.text}"));
    // For X.WAV this returns the Description the record already has.
    writeModule ("third", actionModule ("if r.Description == 'keep' then return {Description = 'keep'} end return {}"));
    // Returns nothing for the records that get this far, which must not discard what the earlier
    // actions changed.
    writeModule ("fourth", actionModule ("return"));
    for (auto* name : { "first", "second", "third", "fourth" })
        ASSERT_NE (load (name), nullptr) << name;

    // An edit from before the run, which the run's cleared history can no longer undo.
    undo.beginNewTransaction ("Earlier");
    // An empty dictionary changes no field but still puts an entry in the history. The undo
    // manager takes ownership of the action.
    undo.perform (new ChangeMetadataAction (wav, nullptr, boost::make_shared<QLCFDictionary>(), controller.get()));

    selectAll();
    run();

    EXPECT_TRUE (automator->wasUndoEnabled());
    // The columns are joined with "|", as is the text the first action wrote. Notes is "X|X.WAV":
    // the script sees Filename without ".WAV" and OriginalFilename with it, while the stored
    // Filename keeps its extension. For stop.txt below, both names keep ".txt".
    EXPECT_EQ (scalar ("select Notes, Filename, Category, Description from Vorlanmetadata where RecID = " + juce::String (wav)),
               "X|X.WAV|X.WAV|given|keep");
    // The nil of the second action ends the chain, and the first action's change is written.
    EXPECT_EQ (scalar ("select Notes, coalesce(Category, '') from Vorlanmetadata where RecID = " + juce::String (stop)),
               "stop.txt|stop.txt|");
    EXPECT_EQ (refreshes, 1);
    EXPECT_EQ (notices, juce::StringArray ("Workflow finished: 3 records"));

    EXPECT_EQ (undo.getUndoDescription(), "Workflow Action");
    // Two records, X.WAV and plain, were given the category; a single undo must take it from both.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (scalar ("select count(*) from Vorlanmetadata where Category = 'given'"), "0");
    // The "Earlier" entry would still be undoable here if the run had kept the old history.
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (WorkflowRunner, UndoCoversUpToFiftyThousandRows)
{
    add ("/lib/a.wav", { { "Description", "a" } });
    writeModule ("mark", actionModule ("return {Notes = 'marked'}"));
    ASSERT_NE (load ("mark"), nullptr);

    // Rows past the results map to no record and are skipped; only the count decides undo.
    const struct { int extraRows; bool undoable; } cases[] = { { QLAutomator::maxUndoableRows - 1, true },
                                                               { QLAutomator::maxUndoableRows, false } };
    // There is one real record, so maxUndoableRows - 1 extra rows select exactly maxUndoableRows,
    // the largest count that can be undone. One extra row more turns undo off.
    for (const auto& c : cases)
    {
        // Without this the second case would start with the first run's "Workflow Action" in its
        // history.
        undo.clearUndoHistory();
        undo.beginNewTransaction ("Earlier");
        undo.perform (new ChangeMetadataAction (1, nullptr, boost::make_shared<QLCFDictionary>(), controller.get()));
        // Clears the mark of the previous case, so that "marked" can come only from this run.
        execute ("UPDATE Vorlanmetadata SET Notes = NULL");

        selectAll (c.extraRows);
        run();

        EXPECT_EQ (automator->wasUndoEnabled(), c.undoable) << c.extraRows;
        // A run too large to undo leaves the history alone, so "Earlier" is still on top.
        EXPECT_EQ (undo.getUndoDescription(), c.undoable ? "Workflow Action" : "Earlier") << c.extraRows;
        EXPECT_EQ (scalar ("select Notes from Vorlanmetadata"), "marked");
    }
}

TEST_F (WorkflowRunner, ErrorsStopTheRunWithoutRefreshAndCancelRefreshes)
{
    add ("/lib/a.wav", { { "Description", "a" } });
    add ("/lib/b.wav", { { "Description", "boom" } });
    add ("/lib/c.wav", { { "Description", "c" } });

    writeModule ("fails", actionModule ("if r.Description == 'boom' then error('bad record') end return {Notes = 'done'}",
                                        ", nil, function() ended = (ended or 0) + 1 end"));
    ASSERT_NE (load ("fails"), nullptr);

    selectAll();
    run();
    // The first record is written, the second raises the error, and the third is never reached.
    EXPECT_EQ (scalar ("select group_concat(coalesce(Notes, '-'), ',') from Vorlanmetadata"), "done,-,-");
    EXPECT_EQ (refreshes, 0);
    // The end function still runs once when a record fails.
    EXPECT_EQ (eval ("return tostring(ended)"), "1");
    EXPECT_EQ (notices.joinIntoString ("|"), "Workflow stopped after 1 of 3 records");

    // Cancel during the first record: that record is finished, the refresh is posted.
    execute ("UPDATE Vorlanmetadata SET Notes = NULL");
    // A lambda used as a C function cannot capture, so the automator travels as the closure's
    // upvalue. Light userdata is a bare pointer that Lua does not own.
    lua_pushlightuserdata (automator->getLuaState(), automator.get());
    lua_pushcclosure (automator->getLuaState(), [] (lua_State* L)
    {
        static_cast<QLAutomator*> (lua_touserdata (L, lua_upvalueindex (1)))->signalThreadShouldExit();
        return 0;
    }, 1);
    lua_setglobal (automator->getLuaState(), "cancelRun");
    writeModule ("cancels", actionModule ("cancelRun() return {Notes = 'done'}"));
    // Takes "fails" out of the chain; it would otherwise run before "cancels" and stop at the
    // second record.
    views.clear();
    ASSERT_NE (load ("cancels"), nullptr);
    // The selection and results of the first run are still in place, so the same three records are
    // used.
    run();
    EXPECT_EQ (scalar ("select group_concat(coalesce(Notes, '-'), ',') from Vorlanmetadata"), "done,-,-");
    // The failed run added no refresh, so this one comes from the cancelled run.
    EXPECT_EQ (refreshes, 1);
    EXPECT_EQ (notices[1], "Workflow stopped after 1 of 3 records");

    // No rows: the window opens and closes, nothing is written or refreshed.
    execute ("UPDATE Vorlanmetadata SET Notes = NULL");
    rows.clear();
    run();
    // count(Notes) skips nulls, so zero means that no record has a note.
    EXPECT_EQ (scalar ("select count(Notes) from Vorlanmetadata"), "0");
    EXPECT_EQ (refreshes, 1);
    EXPECT_EQ (notices[2], "Workflow finished: no records were selected.");
}

TEST_F (WorkflowRunner, AFailingBeginOrPrepareShowsWorkflowErrorAndRunsNoEnd)
{
    add ("/lib/a.wav");
    const struct { const char* extra; const char* text; } cases[] = {
        { ", function() error('begin failed') end, function() ended = true end", "begin failed" },
        { ", nil, function() ended = true end", "[ ERROR ] 2:" },
    };

    for (const auto& c : cases)
    {
        alerts.clear();
        views.clear();
        // The modules' end function sets this to true. It is reset for each case, so that "false"
        // afterwards shows the end function did not run.
        eval ("ended = false");
        // The first case fails in its begin function. The second has none; its error is inserted
        // ahead of `return function(r)`, so it is raised while the action is being prepared,
        // before a per-record function exists.
        auto module = juce::String (c.extra).contains ("begin failed")
                          ? actionModule ("return {}", c.extra)
                          : juce::String (actionModule ("return {}", c.extra)).replace ("return function(r)", "error('prepare failed') return function(r)");
        writeModule ("failing", module);
        ASSERT_NE (load ("failing"), nullptr);

        selectAll();
        run();
        ASSERT_EQ (alerts.count(), 1) << c.text;
        EXPECT_EQ (alerts.alerts()[0].title, "Workflow Error");
        EXPECT_TRUE (alerts.alerts()[0].text.contains (c.text)) << alerts.alerts()[0].text;
        EXPECT_EQ (eval ("return tostring(ended)"), "false");
        EXPECT_EQ (scalar ("select count(Notes) from Vorlanmetadata"), "0");
    }
}

TEST_F (WorkflowRunner, AUserWithoutEditPermissionRunsOverNoRows)
{
    add ("/lib/a.wav");
    writeModule ("mark", actionModule ("return {Notes = 'marked'}", ", nil, function() ended = (ended or 0) + 1 end"));
    ASSERT_NE (load ("mark"), nullptr);
    selectAll();

    auto permissions = QLUserPerms::getInstance();
    // Captures a local by reference, so the hook must not be called after the test body returns.
    // It is emptied before the last run.
    QLAutomatorHooks::get().userPermissions = [&permissions] { return permissions.get(); };
    permissions->restricted = true;
    juce::NamedValueSet table;
    table.set ("editRecords", false);
    permissions->setPermissionTable (table);

    run();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "No Edit Permission.");
    EXPECT_EQ (alerts.alerts()[0].text, "You do not have permission to edit records for this database");
    EXPECT_EQ (scalar ("select count(Notes) from Vorlanmetadata"), "0");
    // The refused run still goes through its end function, although no record was processed.
    EXPECT_EQ (eval ("return tostring(ended)"), "1");

    // A librarian may edit whatever the table says; so may everyone without a permissions object.
    permissions->librarianAccess = true;
    // The table still denies editing; librarianAccess alone makes the difference.
    run();
    EXPECT_EQ (scalar ("select Notes from Vorlanmetadata"), "marked");
    EXPECT_EQ (alerts.count(), 1);

    // Removes the librarian run's mark, so the last check depends on the run without a permissions
    // object.
    execute ("UPDATE Vorlanmetadata SET Notes = NULL");
    QLAutomatorHooks::get().userPermissions = {};
    run();
    EXPECT_EQ (scalar ("select Notes from Vorlanmetadata"), "marked");
}

TEST_F (WorkflowRunner, ScriptFunctionsListScriptsRunPresetsAndGuardTheirInput)
{
    // getScripts: the user's folder (a link followed to its target, as a shortcut is) by path
    // ignoring case, "_" modules left out.
    const auto scripts = support.child ("elsewhere");
    scripts.createDirectory();
    // The link can only be created where nothing of that name exists.
    support.child ("Scripts").deleteRecursively();
    ASSERT_TRUE (scripts.createSymbolicLink (support.child ("Scripts"), true));
    for (auto* name : { "b.lua", "A.lua", "_hidden.lua", "c.txt" })
        scripts.getChildFile (name).replaceWithText ("");
    // Leaves the program's own scripts out, so the list depends on the folder filled above.
    app->setBoolPreference ("showBuiltInScripts", false);
    // Each entry is a table keyed by the script's name without ".lua", so the chunk collects keys.
    // c.txt is left out for its extension.
    EXPECT_EQ (eval ("local t = {} for i, e in ipairs(getScripts()) do for k, v in pairs(e) do t[#t + 1] = k end end "
                     "return table.concat(t, ',')"), "A,b");

    // runPreset: one argument returns nothing; an unknown name gives the record back as it was.
    EXPECT_EQ (eval ("return tostring(select('#', runPreset('x')))"), "0");
    // Tables compare by identity in Lua, so "true" means the same table came back, not a copy.
    EXPECT_EQ (eval ("local r = {Notes = 'n'} local back = runPreset('nope', r) return tostring(back == r) .. back.Notes"), "truen");

    // Works on the record through the global tempMetadata and not through an argument. It writes
    // while being prepared, so the per-record function it returns can stay empty.
    writeModule ("headless", "return function(settings, flag) tempMetadata.Notes = settings.text .. tostring(flag) return function() end end");
    juce::Array<juce::var> workflow;
    for (auto bypassed : { "0", "1" })
    {
        auto* element = new juce::DynamicObject();
        element->setProperty ("script_name", "headless");
        element->setProperty ("bypassed", bypassed);
        auto* settings = new juce::DynamicObject();
        // The text repeats the bypass value, so Notes tells which element ran: "0true" is the
        // active one followed by its flag. The bypassed one would have left "1true".
        settings->setProperty ("text", bypassed);
        element->setProperty ("actions", juce::var (settings));
        workflow.add (juce::var (element));
    }
    workflow.add (juce::var (new juce::DynamicObject()));   // no script_name: skipped
    QLAutomatorDB::getInstance()->savePreset ("headless preset", juce::var (workflow));
    EXPECT_EQ (eval ("local r = {} runPreset('headless preset', r) return r.Notes"), "0true");

    // embedSound of a missing file raises the path and the fixed text.
    EXPECT_EQ (eval ("return select(2, pcall(embedSound, {FilePath = '/nowhere/x.wav'}))"),
               "/nowhere/x.wav File not found.  Aborting...make sure all files are online and try again.");
    // pcall returns false and then the message; select(2, ...) picks the message.
    EXPECT_EQ (eval ("return select(2, pcall(embedSound))"), "invalid parameters");

    // launchInBrowser: only web addresses that parse reach the launcher.
    QLRecordingLauncher launcher;
    // Puts the recorder in place of the real launcher for the rest of the test, so no browser
    // opens.
    QLScopedLauncher installedLauncher (launcher);
    EXPECT_EQ (eval ("return select(2, pcall(launchInBrowser))"), "invalid parameters");
    EXPECT_EQ (eval ("return select(2, pcall(launchInBrowser, 'https://example.com', 5))"), "invalid parameters");
    for (auto* address : { "https://example.com/a?b=c", "http://localhost:8080/", "file:///etc/passwd", "javascript:alert(1)",
                           "; rm -rf ~", "https://" })
        EXPECT_EQ (eval (("launchInBrowser('" + juce::String (address) + "') return 'ok'").toRawUTF8()), "ok");
    EXPECT_EQ (launcher.openedURLs(), juce::StringArray ({ "https://example.com/a?b=c", "http://localhost:8080/" }));
}
