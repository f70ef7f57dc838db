#pragma once

#include "QLJuce.h"

class LuaComponent;
struct lua_State;

/**
    The developer's Lua console window: "LuaWindow", 600 x 300 on the console's grey-blue, with a
    "Debug" menu (memory use, a full collection, the globals, a dump of the main state's stack).
    Created once on demand by the main window's command handler and kept; closing only hides it.
*/
class LuaWindow : public juce::DocumentWindow, public juce::MenuBarModel
{
public:
    LuaWindow();
    ~LuaWindow() override;

    void closeButtonPressed() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    LuaComponent* getLuaComponent() const;

    enum DebugItem { memoryUsageItem = 1, garbageCollectionItem = 2, printGlobalsItem = 3, stackDumpItem = 4 };

    /** Every value on the state's stack from index 1 up: booleans, numbers ("%g"), strings
        between a backquote and an apostrophe, else the type name; two blanks after each and a
        line feed at the end. */
    static juce::String stackDump (lua_State* L);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LuaWindow)
};
