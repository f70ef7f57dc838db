/*
 * Drives script jobs and the script menu against a fixture library. Tests write Lua files into the
 * fixture's Scripts folder, put records into the controller's results and build a
 * QLHQExecuteScript from the controller, the selected rows and an optional undo manager. runScript
 * loads a script by name and has to succeed before runThread calls its processMetadata hook for
 * the rows. Outcomes are read back with SQL, from the undo manager or from the recorded alerts.
 */
#include "ScriptingTestSupport.h"

#include "database/library/ChangeMetadataAction.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/QLHQExecuteScript.h"
#include "scripting/host/QLScriptMenu.h"
#include "scripting/ui/LuaInterfaceModules.h"

#include <vector>

namespace
{
// The recorder is declared before the scoped presenter that refers to it, so it is built first and
// destroyed last.
struct ExecuteScript : qltest::ScriptingLibraryFixture
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installedAlerts { alerts };
    juce::UndoManager undo;

    ExecuteScript()
    {
        qltest::prepareXServer();
        installLuaInterfaceModuleHooks();
        support.child ("Scripts").createDirectory();
    }

    // Takes the name without its extension, as runScript does. An existing script is replaced, so
    // a loop can rewrite the same one.
    void writeScript (const juce::String& name, const juce::String& text)
    {
        support.child ("Scripts/" + name + ".lua").replaceWithText (text);
    }

    /** Shows the given records in the results; rows 0..n-1. */
    juce::SparseSet<int> show (const std::vector<int>& ids)
    {
        controller->replaceResults (&ids, false);
        juce::SparseSet<int> rows;
        // The range is half-open: two ids give 0..2, which selects rows 0 and 1. No ids give an
        // empty selection.
        rows.addRange ({ 0, (int) ids.size() });
        return rows;
    }

    static std::string eval (lua_State* L, const char* chunk)
    {
        if (luaL_dostring (L, chunk) != 0)
            return std::string ("error: ") + lua_tostring (L, -1);
        // Lua counts numbers as strings here but not booleans or nil, so chunks wrap those in
        // tostring.
        std::string result = lua_isstring (L, -1) ? lua_tostring (L, -1) : "<not a string>";
        lua_settop (L, 0);
        return result;
    }
};

TEST_F (ExecuteScript, TheJobStateHoldsItsModulesInOrderAndTheUserPrefs)
{
    EXPECT_EQ (QLHQExecuteScript::getModuleGlobals(),
               juce::StringArray ({ "qlregex", "qlmemoryblock", "qlstring", "qlstringarray", "qlimage", "qlname", "qlsha",
                                    "qlfilewriter", "qlfilereader", "qlimporttext", "yajl", "qlfile", "qllogger", "qlscanner",
                                    "qlspellcheck", "strutil", "qlfilechooser", "qlbigint", "qlalertwindow", "qlpopupmenu", "ql" }));

    // No rows are needed, since only the Lua state the constructor has set up is looked at.
    QLHQExecuteScript job (controller.get(), {}, &undo);
    lua_State* L = job.getLuaState();
    ASSERT_NE (L, nullptr);
    for (const auto& name : QLHQExecuteScript::getModuleGlobals())
    {
        lua_getglobal (L, name.toRawUTF8());
        EXPECT_FALSE (lua_isnil (L, -1)) << name;
        lua_pop (L, 1);
    }
    // Three answers in one string: userPrefs is userdata, ql.null prints as "null", and the job's
    // state has no QLDatabase global.
    EXPECT_EQ (eval (L, "return type(userPrefs) .. tostring(ql.null) .. type(QLDatabase)"), "userdatanullnil");
}

TEST_F (ExecuteScript, ChangesFormOneUndoableStepUnlessTheScriptRefusesUndo)
{
    const int a = add ("/lib/a.wav", { { "Description", "one" } });
    const int b = add ("/lib/b.wav", { { "Description", "two" } });
    const auto rows = show ({ a, b });

    for (const bool allow : { true, false })
    {
        undo.clearUndoHistory();
        // JUCE creates a transaction only once an action is performed in it, so the empty change
        // below makes "Earlier" a real step that the refusing run must leave on top.
        undo.beginNewTransaction ("Earlier");
        undo.perform (new ChangeMetadataAction (a, nullptr, boost::make_shared<QLCFDictionary>(), controller.get()));
        // Plain SQL bypasses the undo manager and brings Notes back to NULL, so the second pass
        // can't succeed on values left by the first.
        execute ("UPDATE Vorlanmetadata SET Notes = NULL");

        // The last result is the table; a lone true writes nothing.
        writeScript ("tagger", juce::String ("allowUndo = ") + (allow ? "true" : "false") + "\n"
                     "function processMetadata(r)\n"
                     "  if r.Description == 'two' then return true end\n"
                     "  return true, {Notes = r.Description .. '!'}\n"
                     "end\n");
        QLHQExecuteScript job (controller.get(), rows, &undo);
        ASSERT_TRUE (job.runScript ("tagger"));
        // The database is read straight afterwards, so the checks rely on the writes being
        // finished when runThread returns.
        job.runThread();

        // Record a gets 'one' .. '!'. Record b returns only true, so its Notes stay NULL and show
        // as "-". Refusing undo does not stop the write.
        EXPECT_EQ (scalar ("select group_concat(coalesce(Notes, '-'), ',') from Vorlanmetadata"), "one!,-") << allow;
        EXPECT_EQ (undo.getUndoDescription(), allow ? "Scripted Metadata Change" : "Earlier");
        if (allow)
        {
            ASSERT_TRUE (undo.undo());
            EXPECT_EQ (scalar ("select coalesce(Notes, '') from Vorlanmetadata where RecID = " + juce::String (a)), "");
        }
    }
}

TEST_F (ExecuteScript, ProgressCountsRowsDoneAndNeverReachesOne)
{
    std::vector<int> ids;
    // One transaction around the thousand inserts spares a commit for each.
    controller->getDatabase()->beginTransaction();
    for (int i = 0; i < 1000; ++i)
        ids.push_back (add ("/lib/" + juce::String (i) + ".wav"));
    controller->getDatabase()->endTransaction();

    writeScript ("counter", "function processMetadata(r) end");
    QLHQExecuteScript job (controller.get(), show (ids), nullptr);
    std::vector<double> steps;
    job.onProgress = [&steps] (double p) { steps.push_back (p); };
    ASSERT_TRUE (job.runScript ("counter"));
    job.runThread();

    // Progress is reported once per row, before that row counts as done: 0/1000 first, 1/1000 next
    // and 999/1000 last.
    ASSERT_EQ (steps.size(), 1000u);
    EXPECT_EQ (steps.front(), 0.0);
    EXPECT_DOUBLE_EQ (steps[1], 0.001);
    EXPECT_DOUBLE_EQ (steps.back(), 0.999);
}

TEST_F (ExecuteScript, LoadAndHookErrorsAreShownAndAQuotedNameStaysAName)
{
    // The name reaches require as a string: quotes and code in it are never run.
    QLHQExecuteScript loader (controller.get(), {}, nullptr);
    // Pasted between quotes in a chunk, this name would close the string and run the assignment.
    // The whole name in the message and the nil global below show that it did not.
    EXPECT_FALSE (loader.runScript ("x\") injected = true --"));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Script Error");
    EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("[ ERROR ] 1:module 'x\") injected = true --' not found"))
        << alerts.alerts()[0].text;
    EXPECT_EQ (eval (loader.getLuaState(), "return tostring(injected)"), "nil");

    const int a = add ("/lib/a.wav", { { "Description", "boom" } });
    const int b = add ("/lib/b.wav", { { "Description", "fine" } });
    writeScript ("breaks", "function processMetadata(r)\n"
                           "  if r.Description == 'boom' then error('broken hook') end\n"
                           "  return {Notes = 'x'}\n"
                           "end\n");
    // Drops the loader's alert, so that the count below covers the hook error alone.
    alerts.clear();
    {
        QLHQExecuteScript job (controller.get(), show ({ a, b }), &undo);
        ASSERT_TRUE (job.runScript ("breaks"));
        job.runThread();
    }
    // Unlike the load error, the hook error may arrive after runThread has returned, and even
    // after the job is gone.
    qltest::waitUntil ([this] { return alerts.count() > 0; });
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "ERROR");
    // The 2 is the script line on which error() is called.
    EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("[ ERROR ] 2:")) << alerts.alerts()[0].text;
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("broken hook"));
    // count(Notes) skips NULLs, so 0 means that the record that raised no error was not written
    // either.
    EXPECT_EQ (scalar ("select count(Notes) from Vorlanmetadata"), "0");
}

TEST_F (ExecuteScript, TheMenuListsUserScriptsThenBuiltInOnesFromSevenSevenSeven)
{
    // This folder lies outside the fixture's support folder, so the test empties it first and
    // deletes it at the end.
    const auto builtIn = getLuaResourcesFolder().getChildFile ("QLScripts");
    builtIn.deleteRecursively();
    builtIn.createDirectory();
    builtIn.getChildFile ("A.lua").replaceWithText ("function processMetadata(r) return {Notes = 'built-in'} end");
    builtIn.getChildFile ("c.lua").replaceWithText ("");

    // Turns the popup into one comparable line: each item as its id and text, each separator as
    // "-".
    auto listing = [] (QLScriptMenu& menu)
    {
        juce::StringArray items;
        const auto popup = menu.buildMenu();
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        {
            const auto& item = it.getItem();
            items.add (item.isSeparator ? juce::String ("-") : juce::String (item.itemID) + " " + item.text);
        }
        return items.joinIntoString (",");
    };

    QLScriptMenu menu;
    EXPECT_EQ (listing (menu), "777 A,778 c");   // no user scripts: no separator

    writeScript ("b", "");
    writeScript ("A", "function processMetadata(r) return {Notes = 'user'} end");
    writeScript ("_x", "");
    EXPECT_EQ (listing (menu), "777 A,778 c");   // kept until cleared
    menu.clear();
    // The user's A and b take 777 and 778, the separator takes no id, and c follows with 779. The
    // built-in A gives way to the user's script of that name, and _x is not listed.
    EXPECT_EQ (listing (menu), "777 A,778 b,-,779 c");
    EXPECT_EQ (menu.getNumScripts(), 3);
    EXPECT_EQ (menu.getScriptForItem (779), "c");

    app->setBoolPreference ("showBuiltInScripts", false);
    // The listing is cached, so a changed preference shows only after clear.
    menu.clear();
    EXPECT_EQ (listing (menu), "777 A,778 b");
    app->setBoolPreference ("showBuiltInScripts", true);

    // The user's "A" is the one that runs.
    const int a = add ("/lib/a.wav");
    QLHQExecuteScript job (controller.get(), show ({ a }), nullptr);
    ASSERT_TRUE (job.runScript (menu.getScriptForItem (777)));
    job.runThread();
    EXPECT_EQ (scalar ("select Notes from Vorlanmetadata"), "user");

    builtIn.deleteRecursively();
}

} // namespace
