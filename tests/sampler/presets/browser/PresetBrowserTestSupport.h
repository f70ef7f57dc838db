/*
 * Gives the preset browser tests a command target that counts what it is asked to run, a builder
 * for preset nodes, and a function that flattens a popup menu into plain rows. A test hands the
 * target's manager to the tree items or the panel, triggers an action, and then reads the count
 * under the command's number. Flattened menus let ids, texts and nesting be checked without
 * showing a menu.
 */
#pragma once

#include "QLTestSupport.h"

#include "sampler/presets/browser/QLPresetTreeItems.h"

#include <map>

namespace qlpresettest
{
/** The main page's two browser commands, counted: 16384 load and 16398 delete. */
struct BrowserCommands : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandManager manager;
    std::map<int, int> runs;
    int statusChanges = 0;

    BrowserCommands()
    {
        manager.registerAllCommandsForTarget (this);
        /* Names this object as the target outright, so an invoked command reaches perform()
           whatever component has the keyboard focus. */
        manager.setFirstCommandTarget (this);
    }
    ~BrowserCommands() override  { manager.setFirstCommandTarget (nullptr); }

    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        commands.add (QLPresetBrowserCommands::loadSelectedPreset);
        commands.add (QLPresetBrowserCommands::deletePreset);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo (id == QLPresetBrowserCommands::loadSelectedPreset ? "Load Selected Ferrite Preset" : "Delete Ferrite Preset", {}, "Ferrite", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        /* The map creates a missing entry as 0, so reading the count of a command that never ran
           gives 0. */
        ++runs[info.commandID];
        return true;
    }
};

/* The node's type tells the kind of row: the tests pass "1" for a folder and "0" for a preset. */
inline juce::ValueTree presetNode (const char* type, const char* name)
{
    juce::ValueTree node (type);
    node.setProperty ("name", name, nullptr);
    return node;
}

/** Menu items as (id, text, enabled, has sub-menu), depth first, sub-menus after their row. */
struct MenuRow { int id; juce::String text; bool enabled; bool hasSubMenu; int depth; };
inline void collectMenu (const juce::PopupMenu& menu, std::vector<MenuRow>& rows, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        /* Separators are left out, so row counts and indexes in the tests cover real items alone. */
        if (item.isSeparator)
            continue;
        rows.push_back ({ item.itemID, item.text, item.isEnabled, item.subMenu != nullptr, depth });
        if (item.subMenu != nullptr)
            collectMenu (*item.subMenu, rows, depth + 1);
    }
}
}
