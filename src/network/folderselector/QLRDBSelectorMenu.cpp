/*
 * Turns a flat list of folder paths into nested pop-up menus. setFolderPaths grows a tree of
 * DynamicObjects whose property names are the folder names, then the recursive addFolderMenuItems
 * walks it, taking ids from one counter for both folderMenu and idToPath. The two must therefore
 * be cleared and refilled together. A press shows the menu asynchronously and passes the chosen id
 * to menuResultChosen.
 */
#include "network/folderselector/QLRDBSelector.h"

#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFArray.h"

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
        // The quote itself is dropped: /a/"b/c" gives the two names a and b/c.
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
            // Paths with a common start share nodes: /a/b and /a/c make one a with two children,
            // and a repeated path adds nothing.
            if (! level->hasProperty (key))
                level->setProperty (key, juce::var (new juce::DynamicObject()));

            level = level->getProperty (key).getDynamicObject();
        }
    }

    int counter = 0;
    addFolderMenuItems (root, folderMenu, {}, counter);
}

// For /a/b and /a/c the ids are b 1, c 2 and a 3.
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

        // The volumes folder is no choice of its own: its folders stand directly at this level,
        // beside the folders before and after it.
        if (path == "/Volumes")
        {
            addFolderMenuItems (property.value, menu, path, counter);
            continue;
        }

        juce::PopupMenu subMenu;
        addFolderMenuItems (property.value, subMenu, path, counter);

        // Counting up before use starts the ids at 1, because JUCE reports 0 for a menu dismissed
        // without a choice.
        ++counter;
        // The sub-menu is passed by value, so it has to be filled by now. Its non-zero id makes
        // the folder itself pickable.
        menu.addSubMenu (name, subMenu, true, nullptr, false, counter);
        idToPath[counter] = path;
    }
}

QLRDBSelector::QLRDBSelector()
{
    // A press takes the keyboard focus (from the search box, say) before the menu shows.
    setWantsKeyboardFocus (true);
    setSize (35, 35);
}

void QLRDBSelector::setFolders (boost::shared_ptr<QLCFArray> folders)
{
    if (folders == nullptr)
    {
        folderMenu.clear();
        idToPath.clear();
        return;
    }
    setFolderPaths (folders->toStringArray());
}

void QLRDBSelector::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    auto icon = QLCustomization::getInstance()->getPath ("foldersearch");
    if (icon.isEmpty())
        return;
    // At the default 35 by 35 this is a 25 by 25 square at (2, 2); jmax keeps a tiny component
    // from giving a negative size.
    const auto area = juce::Rectangle<float> (2.0f, 2.0f, (float) juce::jmax (0, getWidth() - 10),
                                              (float) juce::jmax (0, getHeight() - 10));
    icon.applyTransform (icon.getTransformToScaleToFit (area, true));
    g.fillPath (icon);
}

void QLRDBSelector::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
    // The component may be deleted while the menu is open; the callback then finds null and does
    // nothing.
    juce::Component::SafePointer<QLRDBSelector> self (this);
    folderMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                              [self] (int result) { if (self != nullptr) self->menuResultChosen (result); });
}
