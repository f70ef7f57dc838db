#include "network/services/QLRDBSelector.h"

namespace
{
// Splits a folder path at "/", keeping what a pair of double quotes encloses whole and
// skipping empty pieces.
juce::StringArray folderNamesOf (const juce::String& path)
{
    juce::StringArray names;
    juce::String piece;
    bool quoted = false;

    for (auto c : path)
    {
        if (c == '"')
            quoted = ! quoted;
        else if (c == '/' && ! quoted)
        {
            if (piece.isNotEmpty())
                names.add (piece);
            piece.clear();
        }
        else
            piece += juce::String::charToString (c);
    }

    if (piece.isNotEmpty())
        names.add (piece);

    return names;
}
}

void QLRDBSelector::setFolderPaths (const juce::StringArray& folderPaths)
{
    folderMenu.clear();
    idToPath.clear();

    juce::var root (new juce::DynamicObject());

    for (auto& path : folderPaths)
    {
        auto* level = root.getDynamicObject();

        for (auto& name : folderNamesOf (path))
        {
            const juce::Identifier key (name);
            if (! level->hasProperty (key))
                level->setProperty (key, juce::var (new juce::DynamicObject()));

            level = level->getProperty (key).getDynamicObject();
        }
    }

    int counter = 0;
    addFolderMenuItems (root, folderMenu, {}, counter);
}

void QLRDBSelector::addFolderMenuItems (const juce::var& folderObject, juce::PopupMenu& menu,
                                        const juce::String& prefix, int& counter)
{
    auto* object = folderObject.getDynamicObject();
    if (object == nullptr)
        return;

    for (auto& property : object->getProperties())
    {
        const auto name = property.name.toString();
        const auto path = prefix + "/" + name;

        if (property.value.getDynamicObject() == nullptr)
            continue;

        juce::PopupMenu subMenu;
        addFolderMenuItems (property.value, subMenu, path, counter);

        // The volumes folder is no choice of its own: its folders stand directly at this level,
        // replacing what came before them here (their map entries stay).
        if (path == "/Volumes")
        {
            menu = subMenu;
            continue;
        }

        ++counter;
        menu.addSubMenu (name, subMenu, true, nullptr, false, counter);
        idToPath[counter] = path;
    }
}
