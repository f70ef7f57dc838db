#include "controller/QLAppController.h"

#include "app/QLListboxModel.h"
#include "app/TrellisContent.h"
#include "app/results/QLResultsColumns.h"
#include "app/services/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/services/QLLua.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

// Opening and switching the current library, and the user's start-up script. So far a local
// library opens in full; a server library needs the server connection, which the start-up
// script's connection functions bring.

bool QLAppController::openDatabase (const juce::String& name, DatabaseType type)
{
    juce::Logger::writeToLog ("Open Database:" + name);

    // Every opening passes through "no library": a failed one leaves none open rather than
    // the previous one, so nothing acts on a library the user asked to leave.
    closeDatabase();

    if ((int) type > (int) SQLiteDatabase)
        return false;

    isLocalDatabase = true;
    SharedDatabase opened;

    if (type == SQLiteDatabase)
    {
        opened = boost::make_shared<QLSQLiteController>();
    }
    else if (type == MySQLDatabase)
    {
        juce::Logger::writeToLog ("Open Database: server libraries need a server connection");
        return false;
    }
    else
    {
        jassertfalse;
        juce::Logger::writeToLog ("JUCE Assertion failure: openDatabase with type " + juce::String ((int) type));
        return false;
    }

    // The SQLite controller refuses names that would leave the Databases folder.
    const auto selection = opened->selectDatabase (name);

    if (selection.failed())
    {
        opened.reset();
        QLAlertPresenter::showMessage ("Database error", selection.getErrorMessage());
        return false;
    }

    auto application = QLApplication::getInstance();
    application->v5Prefs.setProperty ("defaultDatabase", name, nullptr);
    setCurrentDatabase (opened);

    // The views find the library's fields, by their display names, in temp "fieldList".
    juce::Array<juce::var> fields;
    if (auto columns = currentDatabase->getColumnNames())
        for (auto& column : *columns)
            fields.add (application->localise (column));
    application->temp.setProperty ("fieldList", fields, nullptr);
    actionListenerCallback ("dbChanged");

    // A local library opens showing every record.
    resultsShownSinceOpen = false;
    if (currentDatabase != nullptr && isLocalDatabase)
    {
        currentDatabase->whereAll();

        if (content != nullptr)
            content->refreshResults();
    }

    return currentDatabase != nullptr;
}

void QLAppController::handleDatabaseChanged()
{
    if (currentDatabase != nullptr)
    {
        setPlayerAttributes ({});
        QLApplication::getInstance()->setPreference ("lastOpenedDB", currentDatabase->getDatabaseName());

        // The results table takes the library's columns in the layout stored for it.
        if (auto* table = content != nullptr ? content->getResultsTable() : nullptr)
        {
            auto* view = content;
            QLResultsColumns columns (*table, resultsListModel.get(), [view] { view->refreshResults(); });
            const auto names = currentDatabase->getColumnNames();
            const auto uuid = currentDatabase->getDatabaseUUID();
            columns.showColumnsFromPreferences (names != nullptr ? *names : juce::StringArray(), uuid);
            columns.ensureDatabasePreferences (uuid);
        }

        restoreFilterBrowserFields();
    }

    databaseChanged();
}

void QLAppController::actionListenerCallback (const juce::String& message)
{
    if (message == "dbChanged")
        handleDatabaseChanged();

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void QLAppController::runStartupScript()
{
    auto* L = QLLua::getInstance()->getLuaState();
    registerStartupFunctions (L);

    // The script is the user's: a missing or failing one is only logged, and start-up goes on
    // with the library already open.
    if (luaL_loadstring (L, "require \"startupscript\"") != 0 || lua_pcall (L, 0, LUA_MULTRET, 0) != 0)
    {
        const auto* text = lua_tostring (L, -1);
        juce::Logger::writeToLog ("[ ERROR ] " + juce::String (1) + ":"
                                  + juce::String (juce::CharPointer_UTF8 (text != nullptr ? text : "")));
    }

    lua_settop (L, 0);
}
