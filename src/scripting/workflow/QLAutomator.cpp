/*
 * Runs a workflow, a list of action views backed by Lua scripts, over the selected database
 * records. The constructor prepares one Lua state that the panels, the presets and the run share.
 * runActions checks the actions and collects the targets first, then blocks in a progress window
 * while run() works on its own thread, and finally ends the actions and reports the result. For
 * each record, run() passes a copy through the actions, compares it with the record as read and
 * writes the differences through ChangeMetadataAction.
 */
#include "scripting/workflow/QLAutomator.h"

#include "app/preferences/QLApplication.h"
#include "database/controller/DatabaseProvider.h"
#include "database/library/ChangeMetadataAction.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/daemon/QLUserPerms.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/cflite/CFLite.h"
#include "platform/launcher/QLLauncher.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/host/QLLuaConfig.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/stdlib/LuaUserPrefs.h"
#include "scripting/ui/LuaInterfaceModules.h"
#include "scripting/ui/builder/ViewComponent.h"
#include "scripting/workflow/QLAutomatorHooks.h"
#include "tags/categories/QLMasterCategoryLuaList.h"
#include "transfer/embedding/QLEmbedQueue.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

namespace
{
// Lua errors unwind by longjmp, past the destructors of the raising frame: the text is a plain
// C string (no temporary String left behind), and a text built from C++ objects is pushed in a
// frame of its own (automatorEmbedRecord) before the caller raises it.
int automatorRaise (lua_State* L, const char* text)
{
    lua_pushstring (L, text);
    return lua_error (L);
}

juce::String automatorErrorLine (lua_State* L, int status)
{
    // lua_tostring gives null for an error value that is neither a string nor a number; the line
    // then ends after the status.
    const char* message = lua_tostring (L, -1);
    return juce::String::formatted ("[ ERROR ] %d:", status) + QLUTF8Text::toString (message != nullptr ? message : "");
}


int automatorGetScripts (lua_State* L)
{
    auto files = QLAutomator::listScriptFiles();
    lua_newtable (L);
    int index = 1;
    for (const auto& file : files)
    {
        lua_newtable (L);
        lua_pushstring (L, file.getFullPathName().toRawUTF8());
        lua_setfield (L, -2, file.getFileNameWithoutExtension().toRawUTF8());
        lua_rawseti (L, -2, index++);
    }
    return 1;
}

int automatorLaunchInBrowser (lua_State* L)
{
    const int n = lua_gettop (L);
    // The last argument is the one that counts. Testing the exact type also refuses numbers, which
    // lua_isstring would accept.
    if (n < 1 || lua_type (L, n) != LUA_TSTRING)
        return automatorRaise (L, "invalid parameters");

    const auto address = QLUTF8Text::toString (lua_tostring (L, n));
    if (! QLAutomator::launchInBrowser (address))
        juce::Logger::writeToLog ("launchInBrowser: not an http or https address, ignored: " + address);
    return 0;
}

// Embeds the record table at 1 into its file; false with the error text pushed when that fails.
bool automatorEmbedRecord (lua_State* L)
{
    lua_pushvalue (L, 1);
    const QLCFDictionary record (L);
    lua_pop (L, 1);

    const auto path = record.getString ("FilePath");
    // juce::File expects an absolute path, so any other text becomes an empty File, which fails
    // the existence test below and gives the same error.
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    if (path.isEmpty() || ! file.existsAsFile())
    {
        lua_pushstring (L, (path + " File not found.  Aborting...make sure all files are online and try again.").toRawUTF8());
        return false;
    }

    auto* worker = QLEmbedQueue::getInstance()->getWorkerState (juce::Thread::getCurrentThreadId());
    const auto result = embedMetadataInFiles (file, record, 1, worker, 0, 0, 0);
    // Only a failure that carries a message is passed on to the script as an error.
    if (result.failed() && result.getErrorMessage().isNotEmpty())
    {
        lua_pushstring (L, result.getErrorMessage().toRawUTF8());
        return false;
    }
    return true;
}

int automatorEmbedSound (lua_State* L)
{
    if (lua_gettop (L) < 1 || ! lua_istable (L, 1))
        return automatorRaise (L, "invalid parameters");
    if (! automatorEmbedRecord (L))
        return lua_error (L);

    lua_pushboolean (L, 1);
    return 1;
}

int automatorRunPreset (lua_State* L)
{
    // Wrong arguments give the script no result instead of an error.
    if (lua_gettop (L) != 2 || lua_type (L, 1) != LUA_TSTRING)
        return 0;

    // The constructor bound the store to this function as a plain pointer; the automator's own
    // reference keeps it alive until the Lua state has been closed.
    auto* store = static_cast<QLAutomatorDB*> (lua_touserdata (L, lua_upvalueindex (1)));
    const auto name = QLUTF8Text::toString (lua_tostring (L, 1));
    lua_remove (L, 1);   // the record table stays at the bottom

    const auto workflow = store != nullptr ? store->loadPreset (name) : juce::var();
    if (auto* elements = workflow.getArray())
    {
        for (const auto& element : *elements)
        {
            const auto scriptName = element["script_name"].toString();
            // The integer 1, the text "1" and the boolean true all read as "1" here.
            if (scriptName.isEmpty() || element["bypassed"].toString() == "1")
                continue;

            // Drops what the previous element left on the stack, then sets the global again in
            // case a script replaced it.
            lua_settop (L, 1);
            lua_pushvalue (L, 1);
            lua_setglobal (L, "tempMetadata");
            juce::Logger::writeToLog ("Workflow Script:" + scriptName);

            lua_getglobal (L, "require");
            lua_pushstring (L, scriptName.toRawUTF8());
            // The element runs only if the stack is exactly the record table and one function, so
            // the module has to return a function. On an error the message takes the second place
            // and the type test rejects it.
            if (lua_pcall (L, 1, LUA_MULTRET, 0) != 0 || lua_gettop (L) != 2 || ! lua_isfunction (L, 2))
                continue;

            const auto settings = element["actions"];
            if (! element.isObject() || settings.isVoid())
                continue;

            // The function is called with the saved settings and true.
            pushVarAsLua (L, settings);
            lua_pushboolean (L, 1);
            lua_pcall (L, 2, 0, 0);   // any failure only skips this element
        }
    }

    // This is the same table the scripts saw as tempMetadata, so the fields they set in it reach
    // the caller.
    lua_settop (L, 1);
    return 1;
}

// The action scripts' modules, in their fixed order, from the program's one table of modules;
// userPrefs and ql follow (they need more than a registrar's one argument).
const char* const automatorModules[] = {
    "qlregex", "qlmemoryblock", "qlstring", "qlimage", "qlname", "qlsha", "qlfilewriter", "qlfilereader",
    "qlimporttext", "qlscanner", "ucol getLangCode", "yajl", "qlstringarray", "qltime", "qlfile", "qlspellcheck",
    "qllogger", "strutil", "qlfilechooser", "qlbigint", "qlalertwindow", "qlpopupmenu", "qlfileconverter",
    "qlrenamer", "qlvariant", "qlbuilder", "Flexbox",
};

int automatorRegisterModules (lua_State* L)
{
    // The registrars may leave values behind; the stack returns to this height at the end.
    const int top = lua_gettop (L);
    registerLuaModuleSet (L, automatorModules);

    lua_register (L, "getScripts", automatorGetScripts);
    LuaUserPrefs::registerCreatePrefFile (L);
    lua_register (L, "launchInBrowser", automatorLaunchInBrowser);
    LuaUserPrefs::registerUserPrefs (L, QLApplication::getInstance()->userPrefs);
    registerQLNull (L);
    lua_settop (L, top);
    return 1;
}

void automatorPushStrings (lua_State* L, const juce::StringArray& strings)
{
    lua_createtable (L, strings.size(), 0);
    for (int i = 0; i < strings.size(); ++i)
    {
        lua_pushstring (L, strings[i].toRawUTF8());
        lua_rawseti (L, -2, i + 1);
    }
}

/** A folder as the search path takes it: a link (the Windows shortcut's counterpart) is
    followed to its target. */
juce::File automatorFollowLink (const juce::File& folder)
{
    return folder.isSymbolicLink() ? folder.getLinkedTarget() : folder;
}

/** Whether two record values are equal: the runtime's own equality, nulls included. */
bool automatorSameValue (CFTypeRef a, CFTypeRef b)
{
    // CFEqual must not be given a null pointer, so these cases are settled first: two nulls are
    // equal, a null and a value are not.
    if (a == nullptr || b == nullptr)
        return a == b;
    return CFEqual (a, b);
}
} // namespace

//==============================================================================
QLAutomator::QLAutomator (QLAutomatorDB::Ptr automatorStore)
    : juce::ThreadWithProgressWindow (TRANS ("Process Workflow"), true, true, -1, TRANS ("Cancel")),
      store (automatorStore)
{
    auto app = QLApplication::getInstance();
    auto folders = boost::make_shared<juce::StringArray>();
    const auto support = app->getSupportFolder();

    // Folders that do not exist are left out; the others keep this order in the list handed to the
    // new state.
    for (const auto& folder : { support.getChildFile ("Workflows"),
                                getLuaResourcesFolder().getChildFile ("Workflows"),
                                automatorFollowLink (support.getChildFile ("Scripts")) })
        if (folder.isDirectory())
            folders->add (folder.getFullPathName());

    // The interface types come from the scripted interfaces' places of the module table, which
    // start-up fills; filled here as well, as newLuaState fills the host's.
    installLuaInterfaceModuleHooks();
    luaState = newLuaState (folders, automatorRegisterModules);
    // The object stays usable without a state: the methods that need one test for null and do
    // nothing.
    if (luaState == nullptr)
        return;

    lua_State* L = luaState;
    configureLuaState (L);
    lua_pushstring (L, support.getChildFile ("Workflows").getFullPathName().toRawUTF8());
    lua_setglobal (L, "scriptpath");
    QLMasterCategoryLuaList::loadCategoryList (L);
    lua_register (L, "embedSound", automatorEmbedSound);
    lua_settop (L, 0);

    // Field names that scripts find until a caller sets its own list.
    setStringFields ({ "Filename", "Description", "Category", "Show", "Source", "Notes" });

    // The closure holds a bare pointer and adds no reference of its own; the store member has to
    // outlive the Lua state, which the destructor ensures by closing the state first.
    lua_pushlightuserdata (L, store.get());
    lua_pushcclosure (L, automatorRunPreset, 1);
    lua_setglobal (L, "runPreset");
}

QLAutomator::~QLAutomator()
{
    // Waits without a time limit, because run() must have left the Lua state before it is closed.
    stopThread (-1);

    if (luaState != nullptr)
        lua_close (luaState);
}

juce::StringArray QLAutomator::getModuleGlobals()
{
    juce::StringArray names;
    // An entry can name several globals separated by spaces: "ucol getLangCode" yields two names.
    for (const auto* module : automatorModules)
        names.addTokens (module, " ", {});
    // Globals that automatorRegisterModules adds outside the module table; the two places have to
    // be kept in step.
    names.addArray ({ "getScripts", "createPrefFile", "launchInBrowser", "userPrefs", "ql" });
    return names;
}

juce::Array<juce::File> QLAutomator::listScriptFiles()
{
    juce::Array<juce::File> result;
    auto app = QLApplication::getInstance();

    auto addFolder = [&result] (const juce::File& folder)
    {
        if (! folder.isDirectory())
            return;

        juce::Array<juce::File> files;
        // Looks at the folder itself without its subfolders. A leading underscore keeps a file out
        // of the list.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.lua", juce::File::findFiles))
            if (! entry.getFile().getFileName().startsWithChar ('_'))
                files.add (entry.getFile());

        // A directory scan has no dependable order. Sorting each folder by itself keeps the user's
        // scripts ahead of the built-in ones.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
        result.addArray (files);
    };

    addFolder (automatorFollowLink (app->getSupportFolder().getChildFile ("Scripts")));
    if (app->getBoolPreference ("showBuiltInScripts", true))
        addFolder (getLuaResourcesFolder().getChildFile ("QLScripts"));
    return result;
}

bool QLAutomator::launchInBrowser (const juce::String& address)
{
    // Scripts hand over any text; only a web address that parses is opened, and never through
    // a shell, so a crafted text cannot start a program or open a local file.
    if (! QLLauncher::isOpenableAddress (address))
        return false;

    return QLLauncher::current().openURL (address);
}

ViewComponent* QLAutomator::loadActionView (const juce::String& scriptName)
{
    // Nothing locks the Lua state, so a panel must not be built while run() is using it on the
    // other thread.
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    if (luaState == nullptr)
        return nullptr;

    lua_State* L = luaState;
    juce::Logger::writeToLog ("Workflow Script:" + scriptName);
    lua_settop (L, 0);

    // Forget the module so that it is read from disk afresh: edits to an action take effect
    // the next time its panel is built.
    lua_getglobal (L, "package");
    lua_getfield (L, -1, "loaded");
    lua_pushnil (L);
    lua_setfield (L, -2, scriptName.toRawUTF8());
    lua_settop (L, 0);

    lua_getglobal (L, "require");
    lua_pushstring (L, scriptName.toRawUTF8());
    if (const int status = lua_pcall (L, 1, LUA_MULTRET, 0); status != 0)
    {
        const auto line = automatorErrorLine (L, 1);
        juce::Logger::writeToLog (line);
        QLAlertPresenter::showMessage (TRANS ("Workflow Script Error"), line);
        lua_settop (L, 0);
        return nullptr;
    }

    ViewComponent* view = nullptr;

    // A module that returns something other than a function ends here without a message, and the
    // result is null.
    if (lua_gettop (L) > 0 && lua_isfunction (L, 1))
    {
        lua_settop (L, 1);
        // A builder that fails is only logged, unlike a module that does not load, which also
        // raises an alert.
        const int status = lua_pcall (L, 0, 1, 0);
        auto* built = status == 0 && lua_islightuserdata (L, -1) ? ViewComponent::fromLua (L, -1) : nullptr;

        if (built == nullptr)
        {
            // The top is either the error message or an unusable result. A result without text is
            // logged by its type: a builder returning nil gives "[ ERROR ] 0:nil".
            const char* text = lua_tostring (L, -1);
            juce::Logger::writeToLog (juce::String::formatted ("[ ERROR ] %d:", status)
                                      + QLUTF8Text::toString (text != nullptr ? text : luaL_typename (L, -1)));
        }
        else
        {
            view = built;
            // The key under which automatorRunPreset looks up an element's script.
            view->getProperties().set ("script_name", scriptName);
        }
    }

    // Empties the stack before the collection, so that values left on it are no longer held.
    lua_settop (L, 0);
    ViewComponent::collectGarbage (L);
    return view;
}

void QLAutomator::setStringFields (const juce::StringArray& fields)
{
    if (luaState == nullptr)
        return;
    automatorPushStrings (luaState, fields);
    lua_setglobal (luaState, "stringFields");
}

void QLAutomator::setPresetNames (boost::shared_ptr<juce::StringArray> names)
{
    if (luaState == nullptr)
        return;
    // Scripts can tell the cases apart: no list makes the global nil, an empty list makes it an
    // empty table.
    if (names != nullptr)
        automatorPushStrings (luaState, *names);
    else
        lua_pushnil (luaState);
    lua_setglobal (luaState, "presets");
}

juce::String QLAutomator::prepareActions (const juce::Array<ViewComponent*>& list)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    // Only pointers are kept, so the caller's views have to live until finishActions has run.
    actions = list;

    for (auto* action : actions)
    {
        // Stops at the first action that fails and returns its message; an empty result means that
        // the run may start.
        if (const auto begun = action->beginRun(); begun.failed())
            return begun.getErrorMessage();

        if (const auto prepared = action->prepare (true); prepared.failed())
            return prepared.getErrorMessage();
    }

    return {};
}

void QLAutomator::prepareRun()
{
    // Cleared before the permission check, so that after a refusal run() finds no rows and ends at
    // once instead of using the targets of an earlier run.
    undoManager = nullptr;
    provider = nullptr;
    selectedRows.clear();

    auto& hooks = QLAutomatorHooks::get();
    const auto* permissions = hooks.userPermissions ? hooks.userPermissions() : nullptr;

    // A librarian, a user without restrictions in force, or one granted "editRecords" may edit;
    // without a permissions object everyone may.
    if (permissions != nullptr && ! permissions->checkPermission ("editRecords"))
    {
        QLAlertPresenter::showMessage (TRANS ("No Edit Permission."),
                                       TRANS ("You do not have permission to edit records for this database"));
        return;
    }

    // A hook that is not set counts as no database, no rows or no undo.
    setRunTargets (hooks.database ? hooks.database() : nullptr,
                   hooks.selectedRows ? hooks.selectedRows() : juce::SparseSet<int>(),
                   hooks.undoManager ? hooks.undoManager() : nullptr);

    if (hooks.clearPlayer)
        hooks.clearPlayer();
}

void QLAutomator::finishActions()
{
    for (auto* action : actions)
        action->endRun();
}

void QLAutomator::runActions (const juce::Array<ViewComponent*>& list)
{
    if (list.isEmpty())
        return;

    if (const auto error = prepareActions (list); error.isNotEmpty())
    {
        QLAlertPresenter::showMessage (TRANS ("Workflow Error"), error);
        return;
    }

    prepareRun();

    if (auto* window = getAlertWindow())
        window->setAlwaysOnTop (true);

    // Reset before the thread starts, since run() may end early and leave the count of finished
    // records untouched.
    runDone = 0;
    runTotal = 0;
    // Blocks until the thread ends or the user cancels. The timeout of -1 given in the constructor
    // makes a cancel wait for run() to return, so finishActions never overlaps with a record being
    // processed.
    runThread (juceThreadPriority (10));
    finishActions();

    // The progress window closes either way: the user hears how far the run went.
    auto& hooks = QLAutomatorHooks::get();
    if (hooks.showNotice)
        hooks.showNotice (describeRun (runDone.load(), runTotal.load()));
}

juce::String QLAutomator::describeRun (int recordsDone, int recordsTotal)
{
    // For example, 3 of 3 gives "Workflow finished: 3 records" and 2 of 5 gives "Workflow stopped
    // after 2 of 5 records".
    if (recordsTotal <= 0)
        return TRANS ("Workflow finished: no records were selected.");
    if (recordsDone >= recordsTotal)
        return TRANS ("Workflow finished:") + " " + juce::String (recordsTotal) + " " + TRANS (recordsTotal == 1 ? "record" : "records");
    return TRANS ("Workflow stopped after") + " " + juce::String (recordsDone) + " " + TRANS ("of") + " " + juce::String (recordsTotal)
           + " " + TRANS ("records");
}

void QLAutomator::setRunTargets (DatabaseProvider* p, const juce::SparseSet<int>& rows, juce::UndoManager* undo)
{
    provider = p;
    undoManager = undo;
    // Rows are stored as half-open ranges: rows 2, 3, 4, 9 and 10 become 2 to 5 and 9 to 11.
    selectedRows.clear();
    for (int i = 0; i < rows.getNumRanges(); ++i)
        selectedRows.add (rows.getRange (i));
}

void QLAutomator::run()
{
    undoEnabled = true;
    setProgress (0.0);

    lua_State* L = luaState;
    int total = 0;
    for (const auto& range : selectedRows)
        total += range.getLength();
    // Set before the early return, because runActions reports it in either case.
    runTotal = total;

    if (total == 0 || L == nullptr || provider == nullptr)
    {
        if (L != nullptr)
            lua_settop (L, 0);
        return;
    }

    // Larger runs write directly and cannot be undone.
    if (total > maxUndoableRows)
        undoEnabled = false;

    const bool withUndo = undoEnabled && undoManager != nullptr;
    if (withUndo)
    {
        // One transaction covers the whole run, so a single undo takes all of it back. Clearing
        // the history also means that earlier edits can no longer be undone.
        undoManager->clearUndoHistory();
        undoManager->beginNewTransaction (TRANS ("Workflow Action"));
    }

    const auto extensions = knownAudioExtensions();
    int rangeIndex = 0, offsetInRange = 0;

    // The pass with i equal to total handles no record; it exists to reach the refresh, which a
    // cancelled run reaches too.
    for (int i = 0; i <= total; ++i)
    {
        if (i == total || threadShouldExit())
        {
            // The hook has to run on the message thread; the call is queued and this thread does
            // not wait for it.
            juce::MessageManager::callAsync ([]
            {
                auto& hooks = QLAutomatorHooks::get();
                if (hooks.refreshAfterEdit)
                    hooks.refreshAfterEdit (true);
            });
            break;
        }

        // A full collection before each record keeps values dropped by the previous one from
        // piling up.
        lua_gc (L, LUA_GCCOLLECT, 0);

        // Moves to the next range once the current one is used up: ranges 2 to 5 and 9 to 11 give
        // the rows 2, 3, 4, 9, 10. The loop also steps over empty ranges.
        while (offsetInRange >= selectedRows.getReference (rangeIndex).getLength())
        {
            ++rangeIndex;
            offsetInRange = 0;
        }
        const int row = selectedRows.getReference (rangeIndex).getStart() + offsetInRange++;

        const int recID = provider->recIDAtIndex (row);
        // A row without a positive ID, or without metadata, is skipped but still counts as done.
        auto record = recID > 0 ? provider->getMetadataForRecID (recID, true, false) : nullptr;

        if (record != nullptr)
        {
            // Scripts see the name without its audio extension and the whole name beside it;
            // neither edit is itself written back (the record is the baseline of the changes).
            const auto filename = record->getString ("Filename");
            record->setString (filename, "OriginalFilename");
            // If ".wav" is a known extension, "Kick.01.WAV" becomes "Kick.01", since case is
            // ignored and only the last dot counts. "Take 1.5" stays whole unless ".5" is known.
            const int dot = filename.lastIndexOfChar ('.');
            if (dot >= 0 && extensions.contains (filename.substring (dot), true))
                record->setString (filename.substring (0, dot), "Filename");

            // The actions get a copy, so that the record stays as it was for the comparison below.
            auto working = boost::make_shared<QLCFDictionary> (*record);

            try
            {
                for (auto* action : actions)
                {
                    // A null result ends the chain for this record only; what the earlier actions
                    // returned is still compared and written.
                    auto passed = action->processRecord (working);
                    if (passed == nullptr)
                        break;
                    working = passed;
                }
            }
            catch (const juce::String&)
            {
                // Logged by the view; the run stops here without the refresh, and what was
                // written so far stays written (and undoable as one step).
                break;
            }

            // Collects keys that are new or have another value. A key that an action removed is
            // not seen here and stays unchanged in the database.
            auto changes = boost::make_shared<QLCFDictionary>();
            for (const auto& key : working->getAllKeys())
            {
                const auto value = working->getValue (key);
                if (! record->hasKey (key) || ! automatorSameValue (value, record->getValue (key)))
                    changes->setValue (value, key);
            }

            if (changes->count() > 0)
            {
                if (withUndo)
                {
                    // The values an undo writes back: a key the record did not have returns as an
                    // empty string, and a null stays a null.
                    auto previous = boost::make_shared<QLCFDictionary>();
                    for (const auto& key : changes->getAllKeys())
                    {
                        if (! record->hasKey (key))
                            previous->setString ({}, key);
                        else if (record->isNull (key))
                            previous->setNull (key);
                        else
                            previous->setValue (record->getValue (key), key);
                    }
                    // The undo manager takes ownership of the action and performs it at once.
                    undoManager->perform (new ChangeMetadataAction (recID, previous, changes, provider));
                }
                else
                {
                    // Without undo no previous values are needed, and the action lives only for
                    // this one write.
                    ChangeMetadataAction action (recID, nullptr, changes, provider);
                    action.perform();
                }
            }
        }

        lua_settop (L, 0);
        // A break out of an action's exception skips this line: if the third record throws, the
        // count stays at 2.
        runDone = i + 1;
        setProgress ((double) i / total);
    }

    lua_settop (L, 0);
}
