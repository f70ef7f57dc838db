/*
 * Merges server and local library names into one list, cached in databaseNames until a refresh is
 * asked for, and gives a Lua state two global functions that call back into the controller. Those
 * functions hold the controller as a bare pointer, so it must outlive any Lua state they are
 * registered in. A script's connection attempt and onDaemonServerConnect both go through
 * connectToServerDatabase, where a non-empty string means failure: the first raises it as a Lua
 * error, the second shows it in a box.
 */
#include "controller/QLAppController.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "mysql/client/MySQLConnection.h"
#include "mysql/handler/MySQLHandler.h"
#include "network/daemon/QLUserPerms.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "widgets/lists/ListOrdering.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

// The list of databases the user can open, and the two functions through which the user's
// start-up script reaches a server: connectToMySQL and openServerDatabase.

const juce::String QLAppController::serverDatabaseMarker (juce::CharPointer_UTF8 ("\xce\xa9 "));

bool QLAppController::isServerDatabaseName (const juce::String& displayName)
{
    // The space belongs to the marker: a local library may well be called "Ωmega".
    return displayName.startsWith (serverDatabaseMarker);
}

std::shared_ptr<juce::StringArray> QLAppController::getDatabaseList (bool refresh)
{
    if (! refresh)
        return databaseNames;

    // Drops only the controller's own reference; a caller still holding the previous list keeps it
    // intact.
    databaseNames.reset();
    juce::Array<juce::var> discovered;
    auto names = std::make_shared<juce::StringArray>();

    const auto connection = MySQLConnection::getInstance();

    if (connection != nullptr && connection->isConnected())
    {
        // The cast gives null when the current database is local or absent; a temporary handler on
        // the same connection then serves just to list the names.
        auto server = boost::dynamic_pointer_cast<MySQLHandler> (currentDatabase);
        if (server == nullptr)
            server = MySQLHandler::create (connection);   // released at the end of this step

        if (server != nullptr)
        {
            auto serverNames = server->getDatabaseNames();
            auto perms = QLUserPerms::getInstance();

            // Filtering has to come before the marker is added, as it works on the bare server
            // names.
            if (! serverNames.isEmpty() && perms != nullptr && perms->restricted)
                serverNames = perms->filterFields (serverNames);

            for (auto& name : serverNames)
            {
                // A server database "sfx" is listed as "Ω sfx", so a local sfx.sqlite, listed as
                // "sfx", stays distinct from it.
                discovered.add (serverDatabaseMarker + name);
                names->add (serverDatabaseMarker + name);
            }
        }
    }

    for (const auto& entry : juce::RangedDirectoryIterator (QLSQLiteController::getDatabasesFolder(), false,
                                                            "*.sqlite", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileNameWithoutExtension();
        discovered.add (name);
        names->add (name);
    }

    // dbList keeps the order of discovery, server names first; only the cached list goes through
    // sortByDatabaseOrder.
    QLApplication::getInstance()->temp.setProperty ("dbList", discovered, nullptr);
    databaseNames = sortByDatabaseOrder (names);
    return databaseNames;
}

void QLAppController::onDaemonServerConnect (const juce::String& host, const juce::String& user, const juce::String& password)
{
    const auto error = connectToServerDatabase (host, user, password, {});

    if (error.isNotEmpty())
    {
        JUCE_ASSERT_MESSAGE_THREAD
        QLAlertPresenter::showMessage ("MySQL Error", error);
    }
}

namespace
{
// Lua errors unwind with longjmp past C++ frames, which runs no destructors: a message goes onto
// the Lua stack while the C++ objects that made it are alive, and lua_error runs once they are gone.
int qlStartupRaise (lua_State* L, const char* message)
{
    lua_pushstring (L, message);
    return lua_error (L);
}

// Takes exactly one argument. A database that does not open gives the script false, not an error.
int qlStartupOpenServerDatabase (lua_State* L)
{
    auto* controller = static_cast<QLAppController*> (lua_touserdata (L, lua_upvalueindex (1)));
    if (controller == nullptr)
    {
        lua_pushboolean (L, 0);
        return 1;
    }

    if (lua_gettop (L) != 1)
        return qlStartupRaise (L, "invalid parameters");

    const char* text = lua_tostring (L, 1);
    bool opened = false;
    {
        const juce::String name (QLUTF8Text::toString (text));
        opened = controller->openDatabase (name, QLAppController::MySQLDatabase);
    }
    lua_pushboolean (L, opened ? 1 : 0);
    return 1;
}

int qlStartupConnectToMySQL (lua_State* L)
{
    auto* controller = static_cast<QLAppController*> (lua_touserdata (L, lua_upvalueindex (1)));
    if (controller == nullptr)
    {
        lua_pushboolean (L, 0);
        return 1;
    }

    if (lua_gettop (L) < 3)
        return qlStartupRaise (L, "invalid parameters");

    bool failed = false;
    {
        auto argument = [L] (int index)
        {
            // lua_tostring gives null for nil or a table, which becomes an empty string here; a
            // number arrives as its text.
            const char* text = lua_tostring (L, index);
            return QLUTF8Text::toString (text != nullptr ? text : "");
        };
        const auto error = controller->connectToServerDatabase (argument (1), argument (2), argument (3), {});
        if (error.isNotEmpty())
        {
            // Lua copies the bytes, so the message outlives the string. The length is in bytes,
            // not characters: "é" counts as two.
            lua_pushlstring (L, error.toRawUTF8(), error.getNumBytesAsUTF8());
            failed = true;
        }
    }

    if (failed)
        return lua_error (L);

    lua_pushboolean (L, 1);
    return 1;
}
}

void QLAppController::registerStartupFunctions (lua_State* L)
{
    // The closure takes this pointer off the stack as its upvalue 1, and lua_setglobal then pops
    // the closure, so the stack ends at its starting height.
    lua_pushlightuserdata (L, this);
    lua_pushcclosure (L, qlStartupConnectToMySQL, 1);
    lua_setglobal (L, "connectToMySQL");

    lua_pushlightuserdata (L, this);
    lua_pushcclosure (L, qlStartupOpenServerDatabase, 1);
    lua_setglobal (L, "openServerDatabase");
}
