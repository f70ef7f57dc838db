// Builds an action panel of 20 widgets in a Flexbox tree (rows of label, editor, toggle and
// combo) and times the panel's resized over many size changes, beside the engine's own layout
// of the same node tree for the same sizes in the same run; prints both and their ratio.
//
//   bench_panel_layout [sizes]      (default 1000)

#include "platform/flex/QLFlexNode.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/ui/builder/LuaComponentBuilder.h"
#include "scripting/ui/LuaFlexbox.h"
#include "scripting/ui/builder/ViewComponent.h"

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
const char* const benchPanel = R"LUA(
local b = qlbuilder()
local v = b:createView('{"text": "Bench"}')
root = Flexbox{direction = 'column', padding = 4}
for r = 1, 5 do
    local row = root:addChild{direction = 'row', height = 30, margin = 2}
    b:create('label', {text = 'Row ' .. r}):addToFlexbox(row).width = 60
    b:create('edit', {text = 'value'}):addToFlexbox(row).grow = 1
    b:create('toggle', {text = 'On'}):addToFlexbox(row).width = 50
    b:create('combo', {options = {'a', 'b', 'c'}}):addToFlexbox(row).width = 80
end
b:registerFlexbox(v, root)
return v
)LUA";

double benchSeconds (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
}

int main (int argc, char** argv)
{
    const int sizes = argc > 1 ? std::atoi (argv[1]) : 1000;
    juce::ScopedJuceInitialiser_GUI juce;

    lua_State* L = luaL_newstate();
    luaL_openlibs (L);
    registerLuaModules (L);
    LuaComponentBuilder::registerClass (L);
    registerLuaFlexbox (L);
    if (luaL_dostring (L, benchPanel) != 0)
    {
        std::fprintf (stderr, "panel script failed: %s\n", lua_tostring (L, -1));
        return 1;
    }
    std::unique_ptr<ViewComponent> view (ViewComponent::fromLua (L, -1));
    lua_settop (L, 0);
    lua_getglobal (L, "root");
    QLFlexNode* root = toLuaFlexNode (L, -1);
    lua_settop (L, 0);
    if (view == nullptr || root == nullptr)
        return 1;

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < sizes; ++i)
        view->setSize (300 + i % 400, 200 + i % 100);
    const double panelTime = benchSeconds (start);

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < sizes; ++i)
        root->calculateLayout ((float) (300 + (i + 1) % 400 - 10), (float) (200 + (i + 1) % 100 - 35));
    const double engineTime = benchSeconds (start);

    std::printf ("panel resized: %d sizes in %.3f ms (%.2f us each)\n", sizes, panelTime * 1000.0, panelTime * 1e6 / sizes);
    std::printf ("engine layout: %d sizes in %.3f ms (%.2f us each)\n", sizes, engineTime * 1000.0, engineTime * 1e6 / sizes);
    std::printf ("ratio panel / engine: %.2f\n", engineTime > 0 ? panelTime / engineTime : 0.0);

    view = nullptr;
    lua_close (L);
    return 0;
}
