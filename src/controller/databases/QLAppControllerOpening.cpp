#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/window/TopToolbarComponent.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "database/sqlite_controller/maintenance/QLLibraryFileCheck.h"
#include "database/stores/QLDatabaseOptions.h"
#include "database/stores/QLDatabaseSnapshot.h"
#include "mysql/handler/MySQLHandler.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/scanstate/QLScanCrashMarker.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/mainstate/QLLua.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/filters/SearchBox.h"
#include "widgets/lists/ListOrdering.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

// Opening, closing and creating the current library, with what the preferences remember of
// each library (its last access), the recovery after a scan that ended abnormally, and the
// recall of the last result list.

namespace
{
// A logged assertion: the caller's mistake is recorded with its place and the program goes on.
void openingAssertion (bool condition, const char* what, int line)
{
    if (condition)
        return;

    juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLAppControllerOpening.cpp:")
                              + juce::String (line) + ": " + what);
}

// At most this many libraries are remembered in dbAccess; their per-library preference
// children are pruned only once the list is full.
constexpr int openingAccessLimit = 50;

const char* const openingPrunedTrees[] = { "filterBrowserPrefs", "databasePrefs", "browserFieldPrefs" };
}

juce::File QLAppController::getLibraryIndexFolder (const juce::String& name)
{
    // Crash recovery deletes this folder with its contents, so a name that could reach
    // "Lucene" itself or anything outside it ("", ".", "..", "a/b") names none.
    if (! QLSQLiteController::isValidLibraryName (name) || name.trim() == ".")
        return {};

    const auto lucene = QLApplication::getInstance()->getSupportFolder().getChildFile ("Lucene");
    const auto folder = lucene.getChildFile (name);
    return folder.getParentDirectory() == lucene ? folder : juce::File();
}

juce::String QLAppController::makeLibraryIdentity (const juce::String& uuid, const juce::String& libraryName)
{
    // The 31-multiplier string hash over the code points, in unsigned arithmetic so that the
    // wrap-around is defined, then read as a signed 32-bit number.
    juce::uint32 hash = 0;

    for (auto p = uuid.getCharPointer(); ! p.isEmpty();)
        hash = hash * 31u + (juce::uint32) p.getAndAdvance();

    return juce::String ((juce::int32) hash) + libraryName;
}

void QLAppController::recordDatabaseAccess (const juce::String& uuid)
{
    auto application = QLApplication::getInstance();
    auto access = application->displayPrefs.getOrCreateChildWithName ("dbAccess", nullptr);
    openingAssertion (access.isValid(), "dbAccess", __LINE__);

    auto entry = access.getOrCreateChildWithName (uuid, nullptr);
    entry.setProperty ("accessTime", (juce::int64) juce::Time::currentTimeMillis(), nullptr);
    access.moveChild (access.indexOf (entry), 0, nullptr);

    for (int i = access.getNumChildren(); --i >= openingAccessLimit;)
        access.removeChild (i, nullptr);

    // Pruning waits for a full list: until then every library ever opened keeps its layout.
    if (access.getNumChildren() != openingAccessLimit)
        return;

    for (auto* name : openingPrunedTrees)
    {
        auto tree = application->displayPrefs.getChildWithName (name);

        if (! tree.isValid())
            continue;

        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            auto child = tree.getChild (i);
            openingAssertion (child.isValid(), "pruned child", __LINE__);

            if (! access.getChildWithName (child.getType()).isValid())
                tree.removeChild (i, nullptr);
        }
    }
}

bool QLAppController::runPermissionScript (const juce::String& name)
{
    auto* L = QLLua::getInstance()->getLuaState();
    const int base = lua_gettop (L);
    lua_getglobal (L, "getPermissions");

    if (! lua_isfunction (L, -1))
    {
        lua_settop (L, base);
        return false;
    }

    lua_pushstring (L, name.toRawUTF8());
    lua_pushstring (L, serverUserName.toRawUTF8());
    const int outcome = lua_pcall (L, 2, LUA_MULTRET, 0);
    juce::String failure;

    if (outcome != 0)
    {
        const auto* text = lua_tostring (L, -1);
        failure = "[ ERROR ] " + juce::String (outcome) + ":" + QLUTF8Text::toString (text != nullptr ? text : "");
    }
    else if (lua_gettop (L) - base != 2 || ! lua_istable (L, -1))
    {
        openingAssertion (false, "getPermissions must answer a flag and a table", __LINE__);
        failure = "[ ERROR ] 0:getPermissions must answer a flag and a table";
    }
    else
    {
        if (userPermissions != nullptr)
        {
            userPermissions->librarianAccess = lua_toboolean (L, -2) != 0;
            userPermissions->currentEntry = luaValueToVar (L);
        }
    }

    lua_settop (L, base);

    if (failure.isEmpty())
        return true;

    // A script that fails grants nothing: full access would otherwise stay from the last
    // library (a local one always has it) on a server library the user may not edit.
    if (userPermissions != nullptr)
    {
        userPermissions->librarianAccess = false;
        userPermissions->currentEntry = juce::var();
    }

    juce::MessageManager::callAsync ([failure] { QLAlertPresenter::showMessage ("ERROR", failure); });
    return false;
}

bool QLAppController::openDatabase (const juce::String& name, DatabaseType type)
{
    openingAssertion (resultsListModel != nullptr, "results list model", __LINE__);

    // The spot list may be showing in place of a library: that library comes back first (with
    // its own announcement), so that closing below releases it and not the spot database.
    if (stashedDatabase != nullptr)
    {
        restoreStashedDatabase();
        if (content != nullptr)
            content->endSpotFolderSwap();
    }

    // The filters belong to the library being left. They go without a notification: one would
    // search that library again just before it closes and overwrite the result list that
    // closing keeps for the next opening.
    if (content != nullptr)
        content->clearFilters (false);

    juce::Logger::writeToLog ("Open Database:" + name);

    // Every opening passes through "no library": a failed one leaves none open rather than
    // the previous one, so nothing acts on a library the user asked to leave.
    closeDatabase();

    if (userPermissions != nullptr)
        userPermissions->currentEntry = juce::var();

    if ((int) type > (int) SQLiteDatabase)
        return false;

    isLocalDatabase = true;
    SharedDatabase opened;

    if (type == MySQLDatabase)
    {
        isLocalDatabase = false;
        opened = makeServerController();

        if (opened != nullptr)
            opened->clearResults();
    }
    else if (type == SQLiteDatabase)
    {
        opened = boost::make_shared<QLSQLiteController>();

        if (userPermissions != nullptr)
            userPermissions->librarianAccess = true;
    }
    else
    {
        openingAssertion (false, "openDatabase with a kind that opens nothing", __LINE__);
    }

    if (userPermissions != nullptr)
        userPermissions->restricted = false;

    if (opened == nullptr)
        return false;

    // The SQLite controller refuses names that would leave the Databases folder.
    auto selection = opened->selectDatabase (name);

    // A library another program holds locked is whole: the user may let that program finish and
    // try again, as often as they like.
    bool inUse = false;
    while (selection.failed() && QLLibraryFileCheck::isInUseText (selection.getErrorMessage()))
    {
        inUse = true;
        if (QLAlertPresenter::current().ask ({ "Database error", selection.getErrorMessage(), { "Retry", "Cancel" },
                                               QLAlert::Icon::warning }) != 0)
            break;
        selection = opened->selectDatabase (name);
    }

    if (selection.failed())
    {
        opened.reset();
        isLocalDatabase = true;
        if (! inUse || ! QLLibraryFileCheck::isInUseText (selection.getErrorMessage()))
            QLAlertPresenter::showMessage ("Database error", selection.getErrorMessage());
        return false;
    }

    auto application = QLApplication::getInstance();
    application->v5Prefs.setProperty ("defaultDatabase", name, nullptr);
    attachDatabase (opened);

    if (type == MySQLDatabase)
    {
        // With the daemon, full access is the librarian's. The server's permission groups,
        // when they were read, name each library's entry; otherwise the site's permission
        // script decides.
        if (userPermissions != nullptr && daemonClient != nullptr)
            userPermissions->librarianAccess = userPermissions->isLibrarian();

        if (userPermissions != nullptr && userPermissions->hasPermissionEntries())
            userPermissions->selectEntry (name);
        else
            runPermissionScript (name);
    }
    else if (userPermissions != nullptr)
    {
        userPermissions->librarianAccess = true;
    }

    if (userPermissions != nullptr)
        userPermissions->restricted = type == MySQLDatabase;

    databaseSelected (currentDatabase.get(), type);

    updateFieldList();

    const auto uuid = currentDatabase->getDatabaseUUID();
    recordDatabaseAccess (uuid);

    if (databaseOptions != nullptr)
        databaseOptions->createTables (uuid);

    actionListenerCallback ("dbChanged");

    if (currentDatabase == nullptr)
        return false;

    // A marker left with this library's id means its last scan never finished: show the newest
    // records, around which the faulty file lies, and drop the index so that it is rebuilt.
    if (QLScanCrashMarker::markerFile().existsAsFile() && QLScanCrashMarker::read() == uuid)
    {
        // The run commits in steps, so the newest records are its own; the marker also names
        // what was being read when it died, which is the file to look at.
        juce::String text ("Looks like scanning exited prematurely.\rQuillon will show you the last few successfully "
                           "scanned items to help figure out the issue.\r\rThe problematic file will be around this "
                           "file.\r\rThe database index needs to be rebuilt to maintain integrity. Please be patient!");
        const auto beingRead = QLScanCrashMarker::readFilesBeingRead();
        if (! beingRead.isEmpty())
            text << "\r\rBeing read when scanning stopped:\r" << beingRead.joinIntoString ("\r");
        QLAlertPresenter::showMessage ("Scanning Crash Detected", text);
        QLScanCrashMarker::remove();
        currentDatabase->whereNewest (5);

        const auto index = getLibraryIndexFolder (name);
        if (index != juce::File() && index.isDirectory())
            index.deleteRecursively();
        else if (index == juce::File())
            juce::Logger::writeToLog ("Open Database: no index folder removed for the name \"" + name + "\"");

        if (content != nullptr)
            content->refreshResults();

        subscribeToFolderScanning (name, true);
        return true;
    }

    resultsShownSinceOpen = false;
    boost::shared_ptr<juce::BigInteger> recalled;
    juce::String recalledText;

    if (application->getBoolPreference ("recallDataset", false))
        if (auto* snapshots = QLDatabaseSnapshot::getInstance())
            recalled = snapshots->loadSnapshot (uuid, recalledText);

    if (recalled != nullptr)
    {
        currentDatabase->setResults (recalled.get(), false);

        if (content != nullptr)
            if (auto* toolbar = content->getTopToolbar())
                if (auto* box = toolbar->getSearchBox())
                    box->setText (recalledText, false);
    }
    else if (type != MySQLDatabase)
    {
        // A local library opens showing every record; a server one waits for a search.
        if (content != nullptr)
            content->clearFilters (true);

        showWholeLibrary();
    }

    if (content != nullptr)
        content->refreshResults();

    subscribeToFolderScanning (name, true);
    return currentDatabase != nullptr;
}

void QLAppController::closeDatabase()
{
    // The watched-folder scanner serves the library being left.
    stopFolderScanner();

    if (currentDatabase == nullptr)
        return;

    // A whole-library listing still under way would keep only its first screen.
    completeWholeLibraryNow();

    // The result list and its search are kept, so that the next opening can bring them back.
    if (content != nullptr && currentDatabase->getResults() != nullptr)
    {
        if (auto* snapshots = QLDatabaseSnapshot::getInstance())
        {
            juce::String text;
            juce::var request;

            if (auto* toolbar = content->getTopToolbar())
                if (auto* box = toolbar->getSearchBox())
                    text = box->getText();

            if (auto* holder = content->getFilterHolder())
                request = holder->getSearchRequest();

            snapshots->saveSnapshot (currentDatabase->getDatabaseUUID(), text, currentDatabase->getResults(), request);
        }
    }

    const auto previousType = getDatabaseType();
    auto closing = currentDatabase;
    attachDatabase (nullptr);
    databaseSelected (nullptr, previousType);
    closing.reset();
    orderedColumnNames.reset();

    if (content != nullptr)
        content->refreshResults();
}

bool QLAppController::createDatabase (const juce::String& name, const juce::String& templateName, DatabaseType type)
{
    closeDatabase();

    if (templateName.isEmpty())
    {
        openingAssertion (false, "createDatabase without a template", __LINE__);
        return false;
    }

    SharedDatabase made;

    if (type == SQLiteDatabase)
        made = boost::make_shared<QLSQLiteController>();
    else if (type == MySQLDatabase)
        made = makeServerController();

    if (made == nullptr)
    {
        openingAssertion (type == MySQLDatabase, "createDatabase with a kind other than 2 or 3", __LINE__);
        return false;
    }

    const auto created = made->createDatabase (name, templateName, false);

    if (created.failed())
    {
        // Opening what was not made would only add a second, vaguer error.
        juce::Logger::writeToLog ("Create Database:" + name + ": " + created.getErrorMessage());
        QLAlertPresenter::showMessage ("Database error", created.getErrorMessage());
        return false;
    }

    const auto library = QLCustomization::getInstance()->getLibraryName();
    if (library.isNotEmpty())
        made->writeIdentity (makeLibraryIdentity (made->getDatabaseUUID(), library));

    storeTemplateFilterBrowserFields (made->getDatabaseUUID(), templateName);

    made.reset();
    const bool opened = openDatabase (name, type);

    // The new library is one of the list's from now on: the database menus and the preferences'
    // Database Order page name it without waiting for another rescan.
    getDatabaseList (true);
    databaseOrderChanged();
    return opened;
}

juce::StringArray QLAppController::getTemplateFilterBrowserFields (const juce::String& templateName)
{
    juce::StringArray names;
    auto* L = QLLua::getInstance()->getLuaState();
    const int base = lua_gettop (L);

    // The template's name goes to Lua as a string value, never as part of a chunk's text.
    if (QLSQLiteController::callTemplateMethod (L, "getFilterBrowser", templateName, 1) == 0)
    {
        openingAssertion (lua_istable (L, -1), "getFilterBrowser must answer a table", __LINE__);

        if (lua_istable (L, -1))
        {
            const auto count = (int) lua_objlen (L, -1);

            for (int i = 1; i <= count; ++i)
            {
                lua_rawgeti (L, -1, i);
                openingAssertion (lua_type (L, -1) == LUA_TSTRING, "getFilterBrowser field names are strings", __LINE__);

                if (lua_type (L, -1) == LUA_TSTRING)
                    if (const auto field = QLUTF8Text::toString (lua_tostring (L, -1)); field.isNotEmpty())
                        names.add (field);

                lua_pop (L, 1);
            }
        }
    }

    lua_settop (L, base);
    return names;
}

void QLAppController::storeTemplateFilterBrowserFields (const juce::String& uuid, const juce::String& templateName)
{
    const auto names = getTemplateFilterBrowserFields (templateName);

    // The new library's column list for the facet panel, stored as any library's list is.
    if (! names.isEmpty())
        storeFilterBrowserFields (uuid, std::make_shared<juce::StringArray> (names));
}

QLAppController::SharedDatabase QLAppController::makeServerController()
{
    auto server = MySQLHandler::create (mysqlConnection);

    if (server == nullptr)
    {
        juce::Logger::writeToLog ("Open Database: no server database controller is available");
        return {};
    }

    server->setUploadWaveforms ((bool) QLApplication::getInstance()->valuePrefs.getProperty ("uploadWaveforms", true));

    // The slot holds nothing of the controller: it ends with the server controller, which may
    // outlive the library's time as the current one in a job that still holds it.
    server->serverError.connect ([] (const juce::String& text) { QLAlertPresenter::showMessage ("MySQL Error", text); });
    server->serverNotice.connect ([] (const juce::String& text) { QLAlertPresenter::showMessage ("MySQL", text); });
    return server;
}

void QLAppController::updateFieldList()
{
    auto application = QLApplication::getInstance();
    juce::Array<juce::var> fields;
    orderedColumnNames.reset();

    if (currentDatabase != nullptr)
    {
        if (auto columns = currentDatabase->getColumnNames())
        {
            // The views offer the fields a user may pick, by their display names; the internal
            // columns ("_" in the name) and the configuration's ignored fields stay hidden.
            const auto& ignored = application->getIgnoredFields();

            for (auto& column : *columns)
                if (! column.containsChar ('_') && ! ignored.contains (column))
                    fields.add (application->localise (column));

            orderedColumnNames = sortByFieldOrder (*columns);
        }
    }

    application->temp.setProperty ("fieldList", fields, nullptr);
}

std::shared_ptr<juce::StringArray> QLAppController::getOrderedColumnNames()
{
    if (currentDatabase == nullptr)
        return {};

    if (orderedColumnNames == nullptr)
        if (auto columns = currentDatabase->getColumnNames())
            orderedColumnNames = sortByFieldOrder (*columns);

    return orderedColumnNames;
}
