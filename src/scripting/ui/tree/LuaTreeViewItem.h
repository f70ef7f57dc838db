#pragma once

#include "scripting/binding/LuaClassBinder.h"
#include "scripting/ui/LuaCallbackRef.h"

/** The `qltreeviewitem` type: one row of a script-built tree of folders and playlists. It keeps
    the script's Lua value for the row and a value tree of display properties ("name", "id" for
    playlists, "trackcount"); playlist rows carry download and info buttons that hand the value to
    the script's `downloadPlaylist` and `showPlaylist`. Items made by the constructor are Lua-owned;
    items of addChildItem belong to their parent item, whose userdata their own keeps alive. */
class LuaTreeViewItem : public juce::TreeViewItem
{
public:
    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaTreeViewItem> luaMethods[];
    static LuaTreeViewItem* constructFromLua (lua_State* L, const char*& error);

    static void registerClass (lua_State* L)  { LuaClassBinder<LuaTreeViewItem>::registerClass (L); }
    static int registerType (lua_State* L)    { registerClass (L); return 1; }

    explicit LuaTreeViewItem (lua_State* L);
    ~LuaTreeViewItem() override;

    int addChildItem (lua_State* L);
    int getTreeView (lua_State* L);

    bool mightContainSubItems() override      { return getNumSubItems() > 0; }
    juce::String getUniqueName() const override  { return properties["name"].toString(); }
    int getItemWidth() const override         { return -1; }
    int getItemHeight() const override        { return 22; }
    bool canBeSelected() const override       { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour backgroundColour, bool isMouseOver) override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool) override {}

    bool isPlaylist() const  { return properties.hasProperty ("id"); }
    /** The row's text: the name, and for playlists the track count ("Drums (2 Tracks)"). */
    juce::String getRowText() const;

    /** What the row's buttons do: select this item alone and call the script's hook under a
        protected call (errors are logged). */
    void showPlaylist();
    void downloadPlaylist();

    juce::ValueTree properties { "item" };
    LuaCallbackRef value;
    lua_State* luaState;
    int textOffset = 0;

private:
    void callHook (const char* hookName, bool setPath);
    /** Reads the item's value from the last argument (and, for one table, its properties). */
    void readArguments (lua_State* L);
};
