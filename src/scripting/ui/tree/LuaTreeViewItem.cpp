/*
 * Builds the rows of a script's tree and connects them to Lua. A row takes its value from the
 * script's last argument and, when that is a lone table, its display properties too. The tree view
 * asks the row for a TreeItemComponent, and that component's buttons come back through
 * showPlaylist and downloadPlaylist into callHook, which passes the stored value to a global Lua
 * function.
 */
#include "scripting/ui/tree/LuaTreeViewItem.h"

#include "scripting/binding/LuaUtils.h"
#include "scripting/ui/tree/TreeItemComponent.h"

const char* const LuaTreeViewItem::luaTypeName = "qltreeviewitem";

const LuaMethodEntry<LuaTreeViewItem> LuaTreeViewItem::luaMethods[] = {
    { "addChildItem", &LuaTreeViewItem::addChildItem },
    { "getTreeView",  &LuaTreeViewItem::getTreeView },
    { nullptr, nullptr }
};

LuaTreeViewItem* LuaTreeViewItem::constructFromLua (lua_State* L, const char*& error)
{
    if (lua_gettop (L) == 0)
    {
        error = "invalid parameters";
        return nullptr;
    }
    auto* item = new LuaTreeViewItem (L);
    item->readArguments (L);
    return item;
}

LuaTreeViewItem::LuaTreeViewItem (lua_State* L) : value (L), luaState (L)
{
}

LuaTreeViewItem::~LuaTreeViewItem()
{
    // A view does not own its root item, so a root that dies first has to detach itself or the
    // view would keep a dangling pointer.
    if (auto* view = getOwnerView())
        if (view->getRootItem() == this)
            view->setRootItem (nullptr);
    value.release();
}

void LuaTreeViewItem::readArguments (lua_State* L)
{
    const int n = lua_gettop (L);
    value.setFromStack (n);
    // With two or more arguments only the value is kept and the properties stay empty, so such a
    // row has no name and does not count as a playlist.
    if (n == 1 && lua_istable (L, 1))
    {
        lua_pushvalue (L, 1);
        luaTableToValueTreeProperties (L, properties);
        lua_pop (L, 1);
    }
}

int LuaTreeViewItem::addChildItem (lua_State* L)
{
    if (lua_gettop (L) == 0)
        return raiseLuaError (L, "invalid parameters");

    auto* child = new LuaTreeViewItem (L);
    child->readArguments (L);
    addSubItem (child);

    // The child belongs to this item; its userdata holds ours, so that this item (and with it
    // the child) lives while the script can reach the child.
    LuaClassBinder<LuaTreeViewItem>::push (L, this, false);
    // An absolute index, because the pushes below shift everything counted from the top.
    const int parent = lua_gettop (L);
    LuaClassBinder<LuaTreeViewItem>::push (L, child, false);
    lua_newtable (L);
    lua_pushvalue (L, parent);
    lua_setfield (L, -2, "parent");
    // The collector follows a userdata's environment table, which makes this entry a real
    // reference to the parent. The call pops the table and leaves the child's userdata on top as
    // the result.
    lua_setfenv (L, -2);
    return 1;
}

int LuaTreeViewItem::getTreeView (lua_State* L)
{
    lua_pushlightuserdata (L, this);
    return 1;
}

std::unique_ptr<juce::Component> LuaTreeViewItem::createItemComponent()
{
    return std::make_unique<TreeItemComponent> (*this);
}

void LuaTreeViewItem::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour backgroundColour, bool isMouseOver)
{
    // An area of 16 by 22 loses 3 at each side and 5.5 at top and bottom, leaving 10 by 11.
    const auto box = area.reduced (juce::jmin (3.0f, area.getWidth() / 2.0f), juce::jmin (area.getHeight() / 4.0f, area.getHeight() / 2.0f));
    juce::Path triangle;
    if (isOpen())
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    g.setColour (backgroundColour.darker (0.5f).withAlpha (isMouseOver ? 1.0f : 0.3f));
    g.fillPath (triangle, triangle.getTransformToScaleToFit (box, true));
}

void LuaTreeViewItem::itemDoubleClicked (const juce::MouseEvent&)
{
    if (getNumSubItems() > 0)
        setOpen (true);
}

juce::String LuaTreeViewItem::getRowText() const
{
    auto text = properties["name"].toString();
    if (isPlaylist())
    {
        // Counts of 0 and 1 take the singular; a missing "trackcount" converts to 0.
        const int count = (int) properties["trackcount"];
        text << " (" << count << " " << (count < 2 ? TRANS ("Track") : TRANS ("Tracks")) << ")";
    }
    return text;
}

void LuaTreeViewItem::showPlaylist()      { callHook ("showPlaylist", false); }
void LuaTreeViewItem::downloadPlaylist()  { callHook ("downloadPlaylist", true); }

void LuaTreeViewItem::callHook (const char* hookName, bool setPath)
{
    setSelected (true, true);
    if (! value.isSet() || luaState == nullptr)
        return;

    lua_State* L = luaState;
    // Restoring this height at the end clears whatever is left over: a global that is no function,
    // or an error message.
    const int top = lua_gettop (L);
    lua_getglobal (L, hookName);
    if (lua_isfunction (L, -1))
    {
        value.push();
        if (setPath && lua_istable (L, -1))
        {
            // Drops the first six characters of the slash-separated path from the root:
            // "/Root/House/Drums" becomes "House/Drums". The cut therefore depends on the root's
            // name being four characters long.
            const auto path = getItemIdentifierString().substring (6);
            lua_pushstring (L, path.toRawUTF8());
            lua_setfield (L, -2, "path");
        }
        // A script error here must not unwind through the tree view.
        const int status = lua_pcall (L, 1, 0, 0);
        if (status != 0)
        {
            juce::Logger::writeToLog (LuaCallbackRef::errorText (L, status));
            jassertfalse;
        }
    }
    lua_settop (L, top);
}
