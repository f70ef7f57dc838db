/*
 * Runs short Lua chunks that build popup menus, then checks the JUCE menus they leave behind. One
 * test flattens each menu into a line of ids and submenu names and compares that text; the other
 * asks the script for item paths and for the result of showing a menu. The text that run returns
 * is empty on success and holds the error otherwise.
 */
#include "LuaTestState.h"

#include "scripting/ui/dialogs/LuaPopupMenu.h"
#include "scripting/ui/ScriptMenuRunner.h"

namespace
{
struct MenuState : LuaTestState
{
    MenuState()  { LuaPopupMenu::registerClass (L); }

    // The global still refers to the object after the pop, so the reference is good only while the
    // script leaves that global in place.
    juce::PopupMenu& menu (const char* global)
    {
        lua_getglobal (L, global);
        auto* object = LuaClassBinder<LuaPopupMenu>::test (L, -1);
        lua_pop (L, 1);
        return object->menu;
    }
};

void collectIds (const juce::PopupMenu& menu, juce::StringArray& out)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // A submenu is written as its text and brackets, without an id of its own: Colours holding
        // 1 and 2 gives "Colours[ 1 2 ]".
        if (item.subMenu != nullptr)
        {
            out.add (item.text + "[");
            collectIds (*item.subMenu, out);
            out.add ("]");
        }
        else
            out.add (juce::String (item.itemID));
    }
}

juce::String idsOf (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    collectIds (menu, out);
    return out.joinIntoString (" ");
}
}

TEST (LuaPopupMenu, AddItemsNumbersFromOneInEachCall)
{
    MenuState lua;
    ASSERT_EQ (lua.run ("m = qlpopupmenu() m:addItems({'a', 'b'}) m:addItems({'c', 'd'})"), "");
    EXPECT_EQ (idsOf (lua.menu ("m")), "1 2 1 2");

    ASSERT_EQ (lua.run ("j = qlpopupmenu() j:addItems('[\"x\", [\"y\"]]')"), "");
    EXPECT_EQ (idsOf (lua.menu ("j")), "1 SUBMENU[ 2 ]");

    ASSERT_EQ (lua.run ("o = qlpopupmenu() o:addItems('{\"Colours\": [\"Red\", \"Blue\"], \"skip\": 3}')"), "");
    EXPECT_EQ (idsOf (lua.menu ("o")), "Colours[ 1 2 ]");

    // Numbering carries on into a nested table: 'a' takes 1, the submenu is named "2", and its
    // items take 2 and 3.
    ASSERT_EQ (lua.run ("t = qlpopupmenu() t:addItems({'a', {'b', 'c'}})"), "");
    EXPECT_EQ (idsOf (lua.menu ("t")), "1 2[ 2 3 ]");

    EXPECT_EQ (lua.run ("qlpopupmenu():addItems('\"text\"')"), "invalid json");
    EXPECT_EQ (lua.run ("qlpopupmenu():addItems('{broken')"), "invalid json");
    EXPECT_EQ (lua.run ("qlpopupmenu():addItems(5)"), "invalid parameters");
    EXPECT_EQ (lua.run ("qlpopupmenu():addItems()"), "invalid parameters");
}

TEST (LuaPopupMenu, ItemPathsSubMenuCopiesAndChoices)
{
    MenuState lua;
    ASSERT_EQ (lua.run (R"(
        colours = qlpopupmenu()
        colours:addItem(5, 'Red')
        m = qlpopupmenu()
        m:addSubMenu('Colours', colours)
        colours:addItem(9, 'Late')
        m:addItem(7, 'Red')
        m:addSeparator()
        m:addSectionHeader('Head')
    )"), "");
    EXPECT_EQ (lua.eval ("return m:getItemPath(5)"), "Colours>Red");
    EXPECT_EQ (lua.eval ("return m:getItemPath(7)"), ">Red");
    // select('#') counts returned values, so an id that is not found must return nothing at all,
    // not nil. Id 9 joined colours after addSubMenu had copied it; 0 is the id JUCE gives
    // separators and headers.
    EXPECT_EQ (lua.eval ("return tostring(select('#', m:getItemPath(9))) .. select('#', m:getItemPath(0))"), "00");
    EXPECT_EQ (lua.run ("m:getItemPath()"), "invalid parameters");
    EXPECT_NE (lua.run ("m:addSubMenu('x', io.stdout)").find ("qlpopupmenu expected"), std::string::npos);

    ScriptMenuRunner::ScopedChooser chooser ([] (const juce::PopupMenu&) { return 7; });
    EXPECT_EQ (lua.eval ("return tostring(m:showMenu())"), "7");
}
