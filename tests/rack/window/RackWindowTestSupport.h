/*
 * Sets up a rack window for tests without a user: menus are recorded and answered by code, alerts
 * go to a recorder, and commands go through a manager owned by the fixture. The fixture installs
 * these hooks globally, then builds the host, and takes both down in the opposite order. Its
 * helpers read the last menu as a flat list, query and perform commands on the content, and build,
 * find and select preset tree nodes.
 */
#pragma once

#include "QLTestSupport.h"
#include "../controller/RackControllerTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "rack/assignment/QLPlugInAssignment.h"
#include "rack/window/QLVSTRackContentComponent.h"
#include "rack/window/QLVSTRackHost.h"
#include "rack/window/QLVSTRackRow.h"
#include "rack/window/QLVSTTreeItem.h"
#include "rack/window/RackPresetBackDrop.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

#include <vector>

namespace rackwindowtest
{
/** One item of a menu as it was built: id, text, ticked, enabled, header; submenus flattened
    after their item, with their depth. */
struct MenuLine
{
    int id = 0;
    juce::String text;
    bool ticked = false, enabled = true, header = false;
    int depth = 0;
};

/* Separators are left out, so an index into the lines counts items and headers only. The entries
   of a submenu follow their parent item directly, one level deeper. */
inline void flatten (const juce::PopupMenu& menu, std::vector<MenuLine>& lines, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        lines.push_back ({ item.itemID, item.text, item.isTicked, item.isEnabled, item.isSectionHeader, depth });
        if (item.subMenu != nullptr)
            flatten (*item.subMenu, lines, depth + 1);
    }
}

/** The rack controller's fixture (support folder with the test plug-ins' catalogue) with a
    command manager, a recording alert presenter, menus answered at once and the rack host. */
struct RackWindowFixture : public racktest::RackFixture
{
    juce::ApplicationCommandManager commands;
    QLRecordingAlertPresenter alerts;
    /* Declared after alerts, which it refers to, so it is destroyed first. */
    QLScopedAlertPresenter scopedAlerts { alerts };
    std::vector<juce::PopupMenu> menus;
    int menuAnswer = 0;
    std::unique_ptr<QLVSTRackHost> host;

    RackWindowFixture()
    {
        QLGlobalCommandManager::set (&commands);
        /* The answer is given inside the call, so a menu's effect is complete when the code that
           opened it continues. The menu is copied for later inspection, and the callback may be
           empty. */
        QLPlugInAssignment::setMenuShower ([this] (const juce::PopupMenu& menu, std::function<void (int)> chosen)
        {
            menus.push_back (menu);
            if (chosen)
                chosen (menuAnswer);
        });
        /* Keeps the result independent of keys held down while the tests run. */
        QLVSTRackContentComponent::autoloadSkipKeys = [] { return false; };
        host = std::make_unique<QLVSTRackHost> (nullptr);
    }

    ~RackWindowFixture() override
    {
        /* The host goes first, and messages it left behind are delivered while the command manager
           and the menu hook still exist. The menu hook captures this fixture, so it must be
           cleared before the fixture is gone. */
        host = nullptr;
        qltest::deliverPostedMessages();
        QLPlugInAssignment::setMenuShower ({});
        RackPresetBackDrop::setFileAsker ({});
        QLGlobalCommandManager::set (nullptr);
    }

    QLVSTRackContentComponent& content()  { return host->getRackContent(); }

    std::vector<MenuLine> lastMenu() const
    {
        std::vector<MenuLine> lines;
        if (! menus.empty())
            flatten (menus.back(), lines);
        return lines;
    }

    juce::ApplicationCommandInfo info (int id)
    {
        /* The flags start at zero, so a command that getCommandInfo leaves untouched counts as
           active and not ticked. */
        juce::ApplicationCommandInfo result (id);
        content().getCommandInfo (id, result);
        return result;
    }

    bool active (int id)   { return (info (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
    bool ticked (int id)   { return (info (id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }
    bool perform (int id)  { return content().perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    /** A slot state as the controller keeps it. */
    static juce::ValueTree slotState (const juce::String& name, bool bypassed = false)
    {
        juce::ValueTree state ("pluginstate");
        state.setProperty ("name", name, nullptr);
        state.setProperty ("bypassed", bypassed, nullptr);
        return state;
    }

    /** Installs the preset database's tree, as the first showing of the window does. */
    juce::ValueTree installPresets()
    {
        auto tree = rack->getPresetTree();
        content().checkAutoloadCrash (tree);
        return tree;
    }

    /* The parent is passed by value but still refers to the same tree, so the node is added to the
       caller's. An index of -1 appends. */
    juce::ValueTree addNode (juce::ValueTree parent, const juce::Identifier& type, const juce::String& name, int index = -1)
    {
        juce::ValueTree node (type);
        node.setProperty ("name", name, nullptr);
        parent.addChild (node, index, nullptr);
        return node;
    }

    /** The tree item of the node, opening the items above it. */
    QLVSTTreeItem* itemOf (const juce::ValueTree& node)
    {
        auto& view = content().getPresetTreeView();
        /* A closed item's children have no rows, so each ancestor found is opened and the search
           goes on. The row count is read again at each step, so newly opened rows below are
           reached in the same pass; further passes catch the rest. The result is null when the
           node has no row. */
        for (int pass = 0; pass < 4; ++pass)
            for (int row = 0; row < view.getNumRowsInTree(); ++row)
            {
                auto* item = dynamic_cast<QLVSTTreeItem*> (view.getItemOnRow (row));
                if (item == nullptr)
                    continue;
                if (item->getNode() == node)
                    return item;
                if (node.isAChildOf (item->getNode()))
                    item->setOpen (true);
            }
        return nullptr;
    }

    void select (std::initializer_list<juce::ValueTree> nodes)
    {
        content().getPresetTreeView().clearSelectedItems();
        /* Selecting without deselecting the others lets several nodes add up, which is why the
           selection is cleared first. A node without an item is skipped. */
        for (const auto& node : nodes)
            if (auto* item = itemOf (node))
                item->setSelected (true, false);
    }
};
}
