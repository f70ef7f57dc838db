/*
 * Builds tree items from Lua tables and checks them from the C++ side: row text, buttons,
 * ownership of children and the calls back into script functions. Each test runs a chunk that
 * stores an item in a global, fetches the C++ object through that global, and drives it as the
 * tree view would. What the hooks received is read back by evaluating Lua globals. The last test
 * covers the XML text of a value tree instead.
 */
#include "LuaTestState.h"

#include "scripting/modules/LuaValueTree.h"
#include "scripting/ui/LuaInterfaceModules.h"
#include "scripting/ui/tree/LuaTreeViewItem.h"
#include "scripting/ui/tree/TreeItemComponent.h"

namespace
{
// A state made after the interface modules were installed, as start-up orders it.
struct TreeState
{
    // Members are constructed in declaration order, so this must stay above lua: its constructor
    // installs the module hooks before the state is made.
    struct Hooks { Hooks() { installLuaInterfaceModuleHooks(); } } hooks;
    LuaTestState lua;

    LuaTreeViewItem* item (const char* global)
    {
        lua_getglobal (lua.L, global);
        auto* object = LuaClassBinder<LuaTreeViewItem>::test (lua.L, -1);
        lua_pop (lua.L, 1);
        return object;
    }
};
}

TEST (LuaTreeViewItem, PlaylistRowsShowTheirTrackCountAndButtons)
{
    TreeState s;
    struct Case { const char* chunk; const char* text; bool buttons; };
    // Only 2 gives the plural here; 0 and 1 both read "Track". The item without an id and a track
    // count shows its bare name and has no buttons.
    const Case cases[] = {
        { "i = qltreeviewitem({name = 'Drums', id = 4, trackcount = 1})", "Drums (1 Track)", true },
        { "i = qltreeviewitem({name = 'Drums', id = 4, trackcount = 0})", "Drums (0 Track)", true },
        { "i = qltreeviewitem({name = 'Drums', id = 4, trackcount = 2})", "Drums (2 Tracks)", true },
        { "i = qltreeviewitem({name = 'Folder'})", "Folder", false },
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ (s.lua.run (c.chunk), "") << c.chunk;
        auto* item = s.item ("i");
        EXPECT_EQ (item->getRowText(), c.text);
        auto row = item->createItemComponent();
        auto* component = dynamic_cast<TreeItemComponent*> (row.get());
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->downloadButton != nullptr, c.buttons) << c.chunk;
        if (c.buttons)
        {
            // The buttons are placed from the right edge: 300 - 28 = 272 for download, and 25
            // further left, 247, for info. They stay 23 high in a row of 22.
            component->setSize (300, 22);
            EXPECT_EQ (component->downloadButton->getBounds(), juce::Rectangle<int> (272, 0, 23, 23));
            EXPECT_EQ (component->infoButton->getBounds(), juce::Rectangle<int> (247, 0, 23, 23));
        }
    }
    EXPECT_EQ (s.lua.run ("qltreeviewitem()"), "invalid parameters");
}

TEST (LuaTreeViewItem, ChildItemsOutliveTheScriptsHandleAndHooksGetTheValue)
{
    TreeState s;
    // The script drops its only handle to the middle item and collects twice, so the items found
    // below are alive because their parent holds them.
    ASSERT_EQ (s.lua.run (R"(
        root = qltreeviewitem({name = 'Library'})
        local sub = root:addChildItem({name = 'Sounds'})
        sub:addChildItem({name = 'Drums', id = 9, trackcount = 3, extra = 'kept'})
        sub = nil
        collectgarbage() collectgarbage()
        function downloadPlaylist(v) gotPath = v.path gotExtra = v.extra end
        function showPlaylist(v) shown = v.name .. tostring(v.path) end
    )"), "");

    auto* root = s.item ("root");
    ASSERT_EQ (root->getNumSubItems(), 1);
    auto* sounds = dynamic_cast<LuaTreeViewItem*> (root->getSubItem (0));
    auto* drums = dynamic_cast<LuaTreeViewItem*> (sounds->getSubItem (0));
    ASSERT_NE (drums, nullptr);

    juce::TreeView view;
    view.setRootItem (root);
    drums->downloadPlaylist();
    // substring (6) cuts "/Libra", so the hook's path is expected to be "ry/Sounds/Drums". The
    // added "kept" shows that keys the item itself has no use for still reach the hook.
    EXPECT_EQ (s.lua.eval ("return gotPath .. gotExtra"), juce::String ("/Library/Sounds/Drums").substring (6) + "kept");
    EXPECT_TRUE (drums->isSelected());

    sounds->showPlaylist();   // a folder's value is a table too: the hook gets it as it is
    EXPECT_EQ (s.lua.eval ("return shown"), "Soundsnil");

    // Double-clicking opens an item with children and never closes it.
    sounds->setOpen (true);
    sounds->itemDoubleClicked ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &view, &view, juce::Time(), {}, juce::Time(), 2, false });
    EXPECT_TRUE (sounds->isOpen());
    // A TreeView does not own its root item, which belongs to the Lua state, so it is detached
    // before the view is destroyed.
    view.setRootItem (nullptr);
}

TEST (LuaTreeViewItem, HookErrorsAreLoggedNotRaised)
{
    TreeState s;
    ASSERT_EQ (s.lua.run ("item = qltreeviewitem({name = 'P', id = 1}) function showPlaylist() error('bad hook') end"), "");
    qltest::LogCapture log;
    s.item ("item")->showPlaylist();
    EXPECT_TRUE (log.contains ("[ ERROR ] 2:")) << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("bad hook"));
    // A failed hook must leave the Lua stack balanced, or every later call from C++ would start
    // with leftovers on it.
    EXPECT_EQ (lua_gettop (s.lua.L), 0);
}

TEST (LuaTreeViewItem, ValueTreeXmlShowsChildrenInsideTheParent)
{
    TreeState s;
    const auto xml = s.lua.eval ("local p = qlvaluetree(7) p:addChild(qlvaluetree('child', {a = 1})) return p:toXML()");
    // The offsets prove the nesting: the child has to start after the parent's opening tag and
    // before its closing tag.
    const auto parentAt = xml.find ("<7>"), childAt = xml.find ("<child a=\"1\"/>"), closeAt = xml.find ("</7>");
    ASSERT_NE (childAt, std::string::npos) << xml;
    EXPECT_LT (parentAt, childAt);
    EXPECT_LT (childAt, closeAt);
}
