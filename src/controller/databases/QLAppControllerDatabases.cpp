#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/results/QLResultsColumns.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/mainstate/QLLua.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

// The "dbChanged" announcement and the user's start-up script. Opening, closing and creating
// a library are in QLAppControllerOpening.cpp.

void QLAppController::handleDatabaseChanged()
{
    if (currentDatabase != nullptr)
    {
        setPlayerAttributes ({});
        QLApplication::getInstance()->setPreference ("lastOpenedDB", currentDatabase->getDatabaseName());

        // The results list model was made with the controller as its delegate (setContent) and
        // keeps it, so there is no delegate to set again here.
        const auto names = getOrderedColumnNames();
        restoreFilterBrowserFields();

        if (content != nullptr)
        {
            // The results table takes the library's columns, in the saved field order, in the
            // layout stored for it.
            if (auto* table = content->getResultsTable())
            {
                auto* view = content;
                QLResultsColumns columns (*table, resultsListModel.get(), [view] { view->refreshResults(); });
                const auto uuid = currentDatabase->getDatabaseUUID();
                columns.showColumnsFromPreferences (names != nullptr ? *names : juce::StringArray(), uuid);
                columns.ensureDatabasePreferences (uuid);
            }

            content->clearPreFilters();
        }

        onResultsChanged (true);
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
                                  + QLUTF8Text::toString (text != nullptr ? text : ""));
    }
    else
    {
        // The last step of start-up: the log says it is over.
        juce::Logger::writeToLog ("The start-up script has run");
    }

    lua_settop (L, 0);
}
