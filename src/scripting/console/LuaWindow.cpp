/*
 * Builds the console window and serves as the model of its own menu bar. A chosen menu item
 * arrives in menuItemSelected, which either runs a short Lua line in the main state or reads that
 * state's stack directly and writes it to standard output. The console component is the window's
 * content and lives as long as the window does.
 */
#include "scripting/console/LuaWindow.h"

#include "scripting/console/LuaComponent.h"
#include "scripting/mainstate/QLLua.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

#include <cstdio>

LuaWindow::LuaWindow()
    : juce::DocumentWindow ("LuaWindow", LuaComponent::background, juce::DocumentWindow::closeButton, true)
{
    // The window owns the component from here on. It does not take its size from it, so the size
    // is set next.
    setContentOwned (new LuaComponent(), false);
    centreWithSize (600, 300);
    setVisible (true);
    setResizable (true, true);
    setMenuBar (this, 20);
}

LuaWindow::~LuaWindow()
{
    // The menu bar refers to this object as its model, so it must let go before the base classes
    // are destroyed.
    setMenuBar (nullptr);
}

void LuaWindow::closeButtonPressed()
{
    setVisible (false);
}

LuaComponent* LuaWindow::getLuaComponent() const
{
    return dynamic_cast<LuaComponent*> (getContentComponent());
}

juce::StringArray LuaWindow::getMenuBarNames()
{
    return { "Debug" };
}

juce::PopupMenu LuaWindow::getMenuForIndex (int, const juce::String&)
{
    juce::PopupMenu menu;
    menu.addItem (memoryUsageItem, TRANS ("Memory Usage"));
    menu.addItem (garbageCollectionItem, TRANS ("Garbage Collection"));
    menu.addItem (printGlobalsItem, TRANS ("Print Globals"));
    menu.addItem (stackDumpItem, TRANS ("Stack Dump"));
    return menu;
}

void LuaWindow::menuItemSelected (int menuItemID, int)
{
    auto* lua = QLLua::getInstance();

    switch (menuItemID)
    {
        case memoryUsageItem:       lua->runString ("print(collectgarbage(\"count\"))"); break;
        case garbageCollectionItem: lua->runString ("collectgarbage(\"collect\")"); break;
        case printGlobalsItem:      lua->runString ("for n,v in pairs(_G) do\tprint (n,v)\tend"); break;
        case stackDumpItem:
        {
            const auto text = stackDump (lua->getLuaState());
            std::fputs (text.toRawUTF8(), stdout);
            std::fflush (stdout);
            break;
        }
        default: break;
    }
}

juce::String LuaWindow::stackDump (lua_State* L)
{
    juce::String text;
    const int top = L != nullptr ? lua_gettop (L) : 0;

    // A stack holding true, 2.5 and the string hi gives: true, two blanks, 2.5, two blanks, `hi',
    // two blanks, line feed. A null state gives just the line feed.
    for (int i = 1; i <= top; ++i)
    {
        switch (lua_type (L, i))
        {
            case LUA_TBOOLEAN: text << (lua_toboolean (L, i) ? "true" : "false"); break;
            case LUA_TNUMBER:  text << juce::String::formatted ("%g", (double) lua_tonumber (L, i)); break;
            case LUA_TSTRING:  text << "`" << QLUTF8Text::toString (lua_tostring (L, i)) << "'"; break;
            default:           text << lua_typename (L, lua_type (L, i)); break;
        }
        text << "  ";
    }

    return text + "\n";
}
