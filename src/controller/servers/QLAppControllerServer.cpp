#include "controller/QLAppController.h"

#include "app/alerts/AlertWindowCallback.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "foundation/threads/BoostVoidSignalMessage.h"
#include "controller/messages/TimerCallback.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/client/MySQLConnection.h"
#include "mysql/handler/MySQLHandler.h"
#include "network/metrics/QLMetrics.h"
#include "network/daemon/QLUserPerms.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/mainstate/QLLua.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/modules/LuaSearchPaths.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

// The server connection: the server controller, the user's rights over server databases, the
// keep-alive ping and the mirroring of transfers into the server's transfer log.

namespace
{
constexpr int qlServerKeepAliveMilliseconds = 300000;

// Runs the installation's permission script in its own chunk, so that a failing require is an
// ordinary Lua error. Whether the script is there is asked of the file system first, not by
// opening it: a FIFO under its name would hold the connection up for ever (require's searcher
// reads only regular files).
const char* const qlServerPermissionChunk = "require \"permissions\"";

// The Resources folder the Lua state looks in (qlsystem.resourcePath), else the program's own.
juce::File qlServerResourcesFolder (lua_State* L)
{
    return luaResourcesFolder (L, QLApplication::getProgramFolder().getChildFile ("Resources"));
}

void qlServerReportLuaError (lua_State* L, int code)
{
    const char* message = lua_tostring (L, -1);
    (new AlertWindowCallback (juce::String::formatted ("[ ERROR ] %d:", code)
                              + QLUTF8Text::toString (message != nullptr ? message : "")))->post();
}
}

juce::String QLAppController::connectToServerDatabase (const juce::String& host, const juce::String& user,
                                                       const juce::String& password, const juce::String& socketName)
{
    juce::Logger::writeToLog ("Attempting MySQL connection");

    auto connection = MySQLConnection::getInstance();
    if (connection == nullptr)
        return "Unable to init connection";

    const auto error = connection->connect (host, user, password, socketName);
    if (error.isNotEmpty())
        return error;

    mysqlConnection = connection;
    serverUserName = user;

    // The server controller of the installation when one is installed; else the base, which
    // still reads permissions and writes the transfer log over the connection.
    auto server = MySQLHandler::create (connection);
    if (server == nullptr)
        server = boost::make_shared<MySQLHandler> (connection);
    serverDatabase = server;

    settleServerPermissions (user);

    juce::WeakReference<QLAppController> weakThis (this);
    (new BoostVoidSignalMessage ([weakThis]
    {
        if (auto* controller = weakThis.get())
            if (controller->content != nullptr)
                controller->content->refreshResults();
    }))->post();

    keepAliveTimer = std::make_unique<TimerCallback> ([weakThis]
    {
        if (auto* controller = weakThis.get())
            if (controller->mysqlConnection != nullptr)
                controller->mysqlConnection->ping();
    });
    keepAliveTimer->startTimer (qlServerKeepAliveMilliseconds);

    transferLogConnection = QLMetrics::getInstance()->fileTransferred.connect (
        [weakThis] (const juce::String& umid, const juce::File& destination, const juce::String& destinationName, bool,
                    boost::shared_ptr<QLCFDictionary> metadata)
        {
            if (auto* controller = weakThis.get())
                controller->logServerTransfer (umid, destination, destinationName, metadata);
        });

    // The server's libraries join the list now: the database menus and the Database Order page
    // offer them without waiting for something else to rescan it.
    getDatabaseList (true);
    databaseOrderChanged();

    databaseChanged();
    return {};
}

void QLAppController::settleServerPermissions (const juce::String& user)
{
    auto perms = userPermissions != nullptr ? userPermissions : QLUserPerms::getInstance();

    if (! perms->groups.isEmpty())
    {
        auto reader = boost::make_shared<MySQLHandler> (mysqlConnection);
        reader->serverError.connect ([] (const juce::String& text) { QLAlertPresenter::showMessage ("MySQL Error", text); });
        const auto table = reader->readPermissions();

        if (! table.isVoid())
        {
            juce::Logger::writeToLog ("Got Database Permissions");
            perms->setPermissions (table);
            return;
        }
    }

    // With the daemon the log-in has already said what the user may do.
    if ((bool) QLApplication::getInstance()->v5Prefs.getProperty ("useDaemon", false))
        return;

    perms->librarianAccess = true;

    auto* L = QLLua::getInstance()->getLuaState();
    if (L == nullptr || ! qlServerResourcesFolder (L).getChildFile ("permissions.lua").existsAsFile())
        return;

    juce::Logger::writeToLog ("using permission script");
    const auto top = lua_gettop (L);

    int code = luaL_loadstring (L, qlServerPermissionChunk);
    if (code == 0)
        code = lua_pcall (L, 0, 0, 0);

    if (code == 0)
    {
        lua_getglobal (L, "getPermissions");

        if (lua_isfunction (L, -1))
        {
            lua_pushstring (L, "");
            const auto name = user.toStdString();
            lua_pushlstring (L, name.data(), name.size());
            code = lua_pcall (L, 2, 1, 0);

            if (code == 0)
                perms->librarianAccess = lua_toboolean (L, -1) != 0;
        }
        else
        {
            perms->librarianAccess = false;
        }
    }

    if (code != 0)
    {
        // A script that fails says nothing about the user: no full access on its account.
        qlServerReportLuaError (L, code);
        perms->librarianAccess = false;
    }

    lua_settop (L, top);
}
