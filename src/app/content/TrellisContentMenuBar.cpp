/*
 * Builds each menu of the menu bar on request and carries out the chosen items that are not
 * commands. getMenuBarNames must run first, because getMenuForIndex and menuItemSelected both turn
 * a menu index into a name through the list it fills. Building also leaves state for the
 * selection: the script menu and a copy of the database submenu, which menuItemSelected uses to
 * turn an item id back into a script or a database. Command items are tied to the global command
 * manager, and ids that match nothing here are ignored.
 */
#include "app/content/TrellisContent.h"

#include "app/startup/HQInitializer.h"
#include "app/results/QLListboxModel.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/results/QLResultsColumns.h"
#include "app/results/QLTableListBox.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/DatabaseProvider.h"
#include "mysql/handler/MySQLHandler.h"
#include "scripting/host/QLScriptMenu.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "platform/text/QLUTF8Text.h"

namespace
{
// Recall owns ids 100 to 149, store 150 to 199 and rename 200 to 250, the last one included. Each
// base must leave room for all screensets; nine use 100 to 108, 150 to 158 and 200 to 208.
constexpr int mbFirstRecallItem = 100, mbFirstStoreItem = 150, mbFirstRenameItem = 200, mbLastLayoutItem = 250;
constexpr int mbNumScreensets = 9;

/** The menu bar's names, in order. */
const char* const mbMenuNames[] = { "Quillon", "Edit", "Mark/Tag", "View", "Database", "Transfer",
                                    "Layout", "DAW", "Librarian", "Sampler", "Help" };

/** Adds command items of the global command manager; a command nobody registered is left out,
    and the separators of the menu never repeat (the framework drops a separator that would
    follow another or open the menu). */
struct MenuBarBuilder
{
    // The builder only refers to the menu, so items added through it and items added to the menu
    // directly appear in the order of the calls.
    juce::PopupMenu& menu;

    MenuBarBuilder& command (int id)
    {
        // Without a command manager the item is skipped and the chain goes on.
        if (auto* commands = HQInitializer::getCommandManager())
            menu.addCommandItem (commands, id);
        return *this;
    }

    MenuBarBuilder& commands (std::initializer_list<int> ids)
    {
        for (auto id : ids)
            command (id);
        return *this;
    }

    MenuBarBuilder& separator()
    {
        menu.addSeparator();
        return *this;
    }
};

/** "n", or "n - label" when screenset n has a label. */
juce::String mbScreensetText (const juce::ValueTree& screensets, int number)
{
    // Screenset numbers start at 1 and children at 0. A number beyond the stored children gives an
    // invalid entry and so the bare number: 3 becomes "3 - Mix" with the label "Mix", and "3"
    // without one.
    const auto entry = screensets.getChild (number - 1);
    const auto label = entry.isValid() ? entry.getProperty ("label").toString() : juce::String();
    return label.isNotEmpty() ? juce::String (number) + " - " + label : juce::String (number);
}
}

//==============================================================================
juce::StringArray TrellisContent::getMenuBarNames()
{
    // Emptied first so that repeated calls do not pile up names. The menu code compares these
    // texts literally, so a name changed in the table must be changed in those comparisons too.
    menuBarNames.clear();
    for (auto* name : mbMenuNames)
        menuBarNames.add (name);
    return menuBarNames;
}

juce::String TrellisContent::getCurrentDatabaseMenuName()
{
    juce::String name;
    // The name stays empty while the table, the model or its provider is missing.
    if (resultsTable != nullptr && resultsModel != nullptr)
        if (auto* provider = resultsModel->getProvider())
            name = provider->getDatabaseName();

    // A server database carries the marker "Ω " (with its space), as the controller's lists do.
    if (dynamic_cast<MySQLHandler*> (currentDatabase) != nullptr)
        name = QLUTF8Text::toString ("\xce\xa9 ") + name;

    return name;
}

// Uses only the index; the name passed in is ignored. An index out of range yields an empty name,
// which matches no branch, and the result is an empty menu.
juce::PopupMenu TrellisContent::getMenuForIndex (int menuIndex, const juce::String&)
{
    jassert (! menuBarNames.isEmpty());
    const auto name = menuBarNames[menuIndex];

    juce::PopupMenu menu;
    MenuBarBuilder add { menu };
    auto app = QLApplication::getInstance();

    if (name == "Quillon")
    {
        add.commands ({ 8253, 8264 }).separator().commands ({ 8275, 8192 }).separator().command (8334).separator()
           .commands ({ 8272, 8256 }).separator().commands ({ 8218, 8221, 8220, 8285 });

        // Alt is read while the menu is being built, so it has to be down when the menu opens for
        // the extra commands to appear. The hook, when set, replaces the real keyboard state.
        const bool alt = isAltHeldForMenus ? isAltHeldForMenus()
                                           : juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
        if (alt)
            add.separator().commands ({ 8299, 8321, 8351, 8358 });

        // The application's Quit (Ctrl+Q), where every Linux program has it: last in its first menu.
        if (auto* commands = HQInitializer::getCommandManager();
            commands != nullptr && commands->getCommandForID (juce::StandardApplicationCommandIDs::quit) != nullptr)
            add.separator().command (juce::StandardApplicationCommandIDs::quit);
    }
    else if (name == "Edit")
    {
        add.commands ({ 8286, 8287, 8203, 8388, 8312 });

        // Created on first use and then kept, because menuItemSelected asks the same object which
        // script belongs to a chosen id.
        if (scriptMenu == nullptr)
            scriptMenu = std::make_unique<QLScriptMenu>();
        const auto scripts = scriptMenu->buildMenu();
        if (scripts.getNumItems() > 0)
        {
            add.separator();
            // The submenu stays visible but disabled when nothing is selected.
            menu.addSubMenu ("Execute Script", scripts, hasSelection());
            add.command (8302);
        }

        add.separator().command (8276).separator().commands ({ 8194, 8195, 8197 }).separator().command (8219)
           .separator().commands ({ 8245, 8202 });
    }
    else if (name == "Mark/Tag")
    {
        add.commands ({ 8230, 8231, 8232 }).separator().command (8235);
    }
    else if (name == "View")
    {
        add.commands ({ 8337, 12343, 12454, 8333, 8367, 12444, 12445, 8223, 8224 }).separator();
        // The content has no new-releases view, so "Show New Releases" (8323) is never offered.
        add.separator().commands ({ 8277, 8278, 8281, 8282 }).separator().commands ({ 8279, 8280, 8283 }).separator()
           .commands ({ 8228, 8229 });
    }
    else if (name == "Database")
    {
        add.commands ({ 8296, 8328 }).separator().commands ({ 8240, 8241, 8378 }).separator()
           .commands ({ 8266, 8267, 8237, 8292, 8392 }).separator();

        auto& hooks = TrellisContentHooks::get();
        auto names = hooks.databaseList ? hooks.databaseList (false) : nullptr;
        // Before the first scan there is no cached list to offer.
        if (names == nullptr && hooks.databaseList)
            names = hooks.databaseList (true);
        // The list can still be null here, when there is no hook or even the scan returned
        // nothing, so buildDatabaseMenu has to cope with that.
        buildDatabaseMenu (getCurrentDatabaseMenuName(), names);
        // This copy is what menuItemSelected searches for the chosen id, so it must hold the same
        // items as the submenu shown.
        openDatabaseMenu = databaseMenu;
        menu.addSubMenu ("Open Database", openDatabaseMenu, true);

        add.separator().command (8208).separator().commands ({ 8352, 8383, 8284, 8207 }).separator()
           .commands ({ 8196, 8233 }).separator().command (8268).separator().commands ({ 8200, 8199 }).separator()
           .command (8238).separator().command (8257).separator().commands ({ 8336, 8385 }).separator();

        // Offered only when the hook is set and answers yes; an unset hook counts as no.
        if (hooks.hasMetadataVendor && hooks.hasMetadataVendor())
            add.command (8381);
        add.command (8380);
    }
    else if (name == "Transfer")
    {
        add.commands ({ 8205, 8204 }).separator().command (8234);
    }
    else if (name == "Layout")
    {
        // A missing "screensets" child is not created here. It gives an invalid tree, and the
        // items then show bare numbers.
        const auto screensets = app->v5Prefs.getChildWithName ("screensets");
        juce::PopupMenu recall, store, rename;
        for (int n = 1; n <= mbNumScreensets; ++n)
        {
            const auto text = mbScreensetText (screensets, n);
            // Screenset 1 gets id 100 and screenset 9 gets 108, so taking the base off again in
            // menuItemSelected gives an index that starts at 0.
            recall.addItem (mbFirstRecallItem - 1 + n, text, true, false);
            store.addItem (mbFirstStoreItem - 1 + n, text, true, false);
            rename.addItem (mbFirstRenameItem - 1 + n, text, true, false);
        }
        menu.addSubMenu ("Recall Layout", recall, true);
        menu.addSubMenu ("Store Layout", store, true);
        menu.addSubMenu ("Rename Layout", rename, true);
        add.separator().commands ({ 8389, 8390 });
    }
    else if (name == "DAW")
    {
        buildDAWMenu (menu);
    }
    else if (name == "Librarian")
    {
        add.command (8297);
    }
    else if (name == "Sampler")
    {
        add.commands ({ 12427, 12428, 12429, 12430, 12431, 12446, 12452, 12453, 12441, 12442, 12443 }).separator()
           .command (12448);
    }
    else if (name == "Help")
    {
        add.command (8339);
        if ((bool) app->v5Prefs.getProperty ("prerelease", false))
            add.command (8384);
        add.separator().commands ({ 8382, 8321 });
    }

    return menu;
}

// Script and layout items are recognised by id alone, whatever the menu; only database and DAW
// items depend on the menu's name. The script ids are tested first, so they must not overlap the
// layout range.
void TrellisContent::menuItemSelected (int id, int menuIndex)
{
    auto& hooks = TrellisContentHooks::get();

    if (scriptMenu != nullptr && id >= QLScriptMenu::firstItemId && id < QLScriptMenu::firstItemId + scriptMenu->getNumScripts())
    {
        const auto script = scriptMenu->getScriptForItem (id);
        if (script.isNotEmpty())
        {
            // Remembered even when no hook is there to run it.
            lastScript = script;
            if (hooks.runScriptOnSelection)
                hooks.runScriptOnSelection (script);
        }
        return;
    }

    if (id >= mbFirstRecallItem && id <= mbLastLayoutItem)
    {
        // Tested from the highest base down, as each branch relies on the one before it having
        // failed. Id 152 is below 200 but not below 150, so it stores index 2, which is screenset
        // 3.
        if (id >= mbFirstRenameItem)
        {
            if (hooks.renameScreenset)
                hooks.renameScreenset (id - mbFirstRenameItem);
        }
        else if (id >= mbFirstStoreItem)
        {
            storeScreensetAt (id - mbFirstStoreItem);
        }
        else
        {
            recallScreensetAt (id - mbFirstRecallItem);
        }
        return;
    }

    const auto menuName = menuBarNames[menuIndex];

    if (menuName == "Database")
    {
        // Visits the top level of the saved submenu only. The item's text, exactly as shown, is
        // what openChosenDatabase receives.
        for (juce::PopupMenu::MenuItemIterator it (openDatabaseMenu); it.next();)
        {
            if (it.getItem().itemID == id)
            {
                openChosenDatabase (it.getItem().text);
                return;
            }
        }
        // Ids of the menu's ordinary commands are not in the submenu and end here.
        return;
    }

    if (menuName == "DAW")
    {
        // The same list, in the same order, as buildDAWMenu offered.
        const auto running = QLDAWSpot::getRunningDAWs();
        // Item ids start at 1, so id 1 is the first DAW. Id 0 gives -1 and is refused, as is an id
        // past the end when fewer DAWs are running by now.
        if (! juce::isPositiveAndBelow (id - 1, running.size()))
            return;

        // The preference is written before the hook is called, so the hook already finds the new
        // DAW there.
        QLApplication::getInstance()->valuePrefs.setProperty ("daw", running[id - 1], nullptr);
        if (hooks.sessionPathChanged)
            hooks.sessionPathChanged();
    }
}

void TrellisContent::storeScreensetAt (int index)
{
    // The index starts at 0, as menuItemSelected delivers it. Without a results table there are no
    // columns to save and nothing happens.
    if (resultsTable != nullptr)
        QLResultsColumns (*resultsTable, resultsModel, [this] { refreshResults(); }).saveScreenset (index);
}

void TrellisContent::recallScreensetAt (int index)
{
    auto& hooks = TrellisContentHooks::get();
    // Recalling needs the ordered column names as well as the table. If the hook is unset or
    // returns no list, the current layout stays as it is.
    const auto names = hooks.orderedColumnNames ? hooks.orderedColumnNames() : nullptr;
    if (names != nullptr && resultsTable != nullptr)
        QLResultsColumns (*resultsTable, resultsModel, [this] { refreshResults(); }).recallScreenset (*names, index);
}
