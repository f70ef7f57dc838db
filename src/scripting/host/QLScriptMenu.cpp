/*
 * Builds a popup menu from two script folders and remembers which item ID stands for which script.
 * listScripts reads and sorts one folder; buildMenu calls it for the user's scripts, then for the
 * built-in ones, and fills the menu and the map together. Both are kept until clear, so new files
 * show up after a clear and a rebuild.
 */
#include "scripting/host/QLScriptMenu.h"

#include "app/preferences/QLApplication.h"
#include "scripting/host/LuaScriptingInit.h"

#include <boost/make_shared.hpp>

boost::shared_ptr<juce::StringArray> QLScriptMenu::listScripts (const juce::File& folder)
{
    auto names = boost::make_shared<juce::StringArray>();

    // The list is empty but not null, so callers can use it without a check.
    if (! folder.isDirectory())
        return names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.lua", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileNameWithoutExtension();
        if (! name.startsWithChar ('_'))
            names->add (name);
    }

    // Plain comparison: upper case sorts before lower case, as the names are.
    std::sort (names->begin(), names->end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    return names;
}

juce::PopupMenu QLScriptMenu::buildMenu()
{
    if (! menuBuilt)
    {
        // Set even if no scripts turn up, so an empty menu is not read from disk again at the next
        // call.
        menuBuilt = true;
        auto app = QLApplication::getInstance();
        int nextId = firstItemId;

        const auto user = listScripts (app->getSupportFolder().getChildFile ("Scripts"));
        for (const auto& name : *user)
        {
            menu.addItem (nextId, name, true, false);
            // Numbering runs on across both folders: with two user scripts at 777 and 778, the
            // first built-in one gets 779.
            scripts[nextId++] = name;
        }

        const auto builtInFolder = getLuaResourcesFolder().getChildFile ("QLScripts");

        if (app->getBoolPreference ("showBuiltInScripts", true) && builtInFolder.isDirectory())
        {
            const auto builtIn = listScripts (builtInFolder);

            if (! builtIn->isEmpty() && ! user->isEmpty())
                menu.addSeparator();

            for (const auto& name : *builtIn)
            {
                // The comparison respects case: a user's "Tidy" hides a built-in "Tidy" but not
                // "tidy".
                if (user->contains (name, false))
                    continue;

                menu.addItem (nextId, name, true, false);
                scripts[nextId++] = name;
            }
        }
    }

    return menu;
}

juce::String QLScriptMenu::getScriptForItem (int itemId) const
{
    const auto found = scripts.find (itemId);

    if (found == scripts.end())
    {
        jassertfalse;
        return {};
    }

    return found->second;
}

void QLScriptMenu::clear()
{
    // IDs start over at the next build, so a chosen item has to be looked up before this call.
    menu = juce::PopupMenu();
    menuBuilt = false;
    scripts.clear();
}
