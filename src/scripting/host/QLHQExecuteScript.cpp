/*
 * Runs a script's hook over library rows on a worker thread and stores the changes it returns. The
 * constructor builds one Lua state, runScript loads the script into it, and run calls the hook
 * there, so runScript has to finish before the thread starts: both use the state without a lock.
 * In run a row index becomes a record ID, then a metadata record, then the hook's argument, and a
 * returned table becomes a set of changes that is checked before it is stored. A script error or a
 * refusal ends the loop, and rows stored before it stay stored.
 */
#include "scripting/host/QLHQExecuteScript.h"

#include "app/preferences/QLApplication.h"
#include "database/controller/DatabaseProvider.h"
#include "database/library/ChangeMetadataAction.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/stdlib/LuaUserPrefs.h"
#include "tags/categories/QLMasterCategoryLuaList.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <lua.hpp>

namespace
{
// The job state's own set, in its fixed order, from the program's one table of modules (the alert
// and menu types are the scripted interfaces', a library above this one, which fills their
// places at start-up).
const char* const executeScriptModules[] = {
    "qlregex", "qlmemoryblock", "qlstring", "qlstringarray", "qlimage", "qlname", "qlsha", "qlfilewriter",
    "qlfilereader", "qlimporttext", "yajl", "qlfile", "qllogger", "qlscanner", "qlspellcheck", "strutil",
    "qlfilechooser", "qlbigint", "qlalertwindow", "qlpopupmenu", "ql",
};

juce::String executeScriptMessage (lua_State* L)
{
    // lua_tostring gives null for an error value that is neither string nor number, such as a
    // table; the message is then empty.
    const char* text = lua_tostring (L, -1);
    return QLUTF8Text::toString (text != nullptr ? text : "");
}
} // namespace

QLHQExecuteScript::QLHQExecuteScript (DatabaseProvider* databaseProvider, const juce::SparseSet<int>& selectedRows,
                                      juce::UndoManager* undo)
    : juce::ThreadWithProgressWindow (TRANS ("Execute Script"), true, false, 10000),
      provider (databaseProvider), rows (selectedRows), undoManager (undo)
{
    auto app = QLApplication::getInstance();
    auto folders = boost::make_shared<juce::StringArray>();

    // The user's folder first, so that `require` finds a user script before a built-in one of
    // the same name.
    for (const auto& folder : { app->getSupportFolder().getChildFile ("Scripts"),
                                getLuaResourcesFolder().getChildFile ("QLScripts") })
        if (folder.isDirectory())
            folders->add (folder.getFullPathName());

    // A state that could not be made stays null; runScript then returns false and run returns at
    // once.
    luaState = newLuaState (folders, registerExecuteScriptModules);
    if (luaState == nullptr)
        return;

    QLMasterCategoryLuaList::loadCategoryList (luaState);
    LuaUserPrefs::registerUserPrefs (luaState, app->userPrefs);
    // Drops whatever the set-up calls left, so that runScript starts on an empty stack.
    lua_settop (luaState, 0);
}

QLHQExecuteScript::~QLHQExecuteScript()
{
    // Waits without a time limit for run to end, because closing the state while the thread still
    // uses it would crash.
    stopThread (-1);

    if (luaState != nullptr)
        lua_close (luaState);
}

int QLHQExecuteScript::registerExecuteScriptModules (lua_State* L)
{
    return registerLuaModuleSet (L, executeScriptModules);
}

juce::StringArray QLHQExecuteScript::getModuleGlobals()
{
    juce::StringArray names;
    for (const auto* module : executeScriptModules)
        names.add (module);
    return names;
}

bool QLHQExecuteScript::runScript (const juce::String& scriptName)
{
    if (luaState == nullptr)
        return false;

    lua_State* L = luaState;

    // The name goes to require as a string value: a name holding quotes or code stays a
    // module name and is never run as Lua source.
    lua_getglobal (L, "require");
    lua_pushstring (L, scriptName.toRawUTF8());

    // On success the values require returned stay on the stack; run clears them before its first
    // row.
    if (lua_pcall (L, 1, LUA_MULTRET, 0) != 0)
    {
        const auto text = juce::String::formatted ("[ ERROR ] %d:", 1) + executeScriptMessage (L);
        juce::Logger::writeToLog (text);
        QLAlertPresenter::showMessage (TRANS ("Script Error"), text);
        lua_pop (L, 1);
        return false;
    }

    // Frees what loading left behind before the per-row work begins.
    lua_gc (L, LUA_GCCOLLECT, 0);
    return true;
}

void QLHQExecuteScript::postError (const juce::String& text)
{
    juce::Logger::writeToLog (text);
    // The alert has to open on the message thread, so the text is captured by value: the caller's
    // string may be gone by the time the callback runs.
    juce::MessageManager::callAsync ([text] { QLAlertPresenter::showMessage (TRANS ("ERROR"), text); });
}

void QLHQExecuteScript::run()
{
    const int total = rows.size();
    if (total == 0 || luaState == nullptr || provider == nullptr)
        return;

    lua_State* L = luaState;

    lua_getglobal (L, "allowUndo");
    // Just a boolean false turns undo off. An unset allowUndo, or a number such as 0, leaves it
    // on.
    const bool allowUndo = lua_isboolean (L, -1) ? lua_toboolean (L, -1) != 0 : true;
    lua_settop (L, 0);

    const bool withUndo = undoManager != nullptr && allowUndo;
    if (withUndo)
    {
        // Earlier undo steps are dropped, then one transaction is opened before the loop, so that
        // the actions performed for the rows are undone together.
        undoManager->clearUndoHistory();
        undoManager->beginNewTransaction (TRANS ("Scripted Metadata Change"));
    }

    for (int i = 0; i < total; ++i)
    {
        // Checked between rows, so a stop request lets the current row finish.
        if (threadShouldExit())
            break;

        // A row without a record ID, or whose metadata cannot be had, is passed over without
        // ending the job or reporting progress.
        const int recID = provider->recIDAtIndex (rows[i]);
        if (recID == 0)
            continue;

        auto record = provider->getMetadataForRecID (recID, true, false);
        if (record == nullptr)
            continue;

        // Fetched anew for each row, since the call consumes the function. A script that defines
        // no such function ends the job without a message.
        lua_getglobal (L, "processMetadata");
        if (! lua_isfunction (L, -1))
        {
            lua_settop (L, 0);
            break;
        }

        // Has to leave exactly one value above the function, because the call below passes one
        // argument.
        record->pushToLua (L, false);

        // The status goes into the message: a runtime error, status 2, reads "[ ERROR ] 2:" and
        // the Lua text.
        if (const int status = lua_pcall (L, 1, LUA_MULTRET, 0); status != 0)
        {
            postError ("[ ERROR ] " + juce::String (status) + ":" + executeScriptMessage (L));
            lua_settop (L, 0);
            break;
        }

        // The stack held nothing below the function, so what is there now are the hook's results.
        // The last one counts: a hook returning "x", {…} has its table used, while one returning
        // nothing or a non-table leaves the record unchanged.
        if (lua_gettop (L) > 0 && lua_istable (L, -1))
        {
            auto changes = boost::make_shared<QLCFDictionary> (L);

            // Stored whole or not at all: the same script would meet the same fields again.
            if (const auto refusal = provider->editRefusal (changes->getAllKeys()); refusal.isNotEmpty())
            {
                postError (refusal);
                lua_settop (L, 0);
                break;
            }

            if (withUndo)
            {
                auto previous = boost::make_shared<QLCFDictionary>();
                // Builds the old values for the changed keys alone. A key the record lacks is
                // noted as an empty string, a null one as null and others with their value, so
                // undo can tell null from empty. If the script changes two of thirty fields, two
                // are kept.
                for (const auto& key : changes->getAllKeys())
                {
                    if (! record->hasKey (key))
                        previous->setString ({}, key);
                    else if (record->isNull (key))
                        previous->setNull (key);
                    else
                        previous->setValue (record->getValue (key), key);
                }
                // The undo manager takes ownership of the action and performs it now, so the
                // record is not updated separately here.
                undoManager->perform (new ChangeMetadataAction (recID, previous, changes, provider));
            }
            else
            {
                provider->updateRecord (recID, changes);
            }
        }

        // Clears the hook's results and collects the row's garbage, so that memory does not grow
        // with the number of rows.
        lua_settop (L, 0);
        lua_gc (L, LUA_GCCOLLECT, 0);
        // Uses the index of the row just done: four rows report 0, 0.25, 0.5 and 0.75.
        const double progress = (double) i / total;
        setProgress (progress);
        if (onProgress)
            onProgress (progress);
    }
}
