/*
 * Shows the installed plug-ins with their tags, keeps the tag file in step with edits and builds
 * the plug-in choice menu. setPlugInTree makes a flat, sorted copy of the tree, listens to it and
 * hands it to the tree view. Tag edits change the "tags" property of entries through the undo
 * manager; the listener callback sees the change and rewrites the file, so the editing methods do
 * not save by themselves. The menu builder is static and works from the catalogue, not from the
 * panel's list. The panel's menus pass through showMenu, where an installed shower can take over.
 */
#include "rack/assignment/QLPlugInAssignment.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "rack/assignment/PluginImageMenuItem.h"
#include "rack/assignment/QLPluginAssignmentTreeViewItem.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <set>

namespace
{
    QLPlugInAssignment::MenuShower& installedMenuShower()
    {
        static QLPlugInAssignment::MenuShower shower;
        return shower;
    }

    struct ManufacturerAndNameOrder
    {
        static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            return QLPlugInAssignment::compareByManufacturerAndName (a, b);
        }
    };

    // Walks the tree depth first and looks below entries too, so the folder structure is lost and
    // the entries end up side by side.
    void collectEntries (const juce::ValueTree& node, juce::ValueTree& plugs)
    {
        for (const auto& child : node)
        {
            if (child.hasType ("entry"))
            {
                // A node can have just one parent, so a copy goes into the list and the source
                // tree keeps its entry and its full name: "AU:Reverb" is listed as "Reverb".
                auto copy = child.createCopy();
                const auto name = copy.getProperty ("name").toString();
                if (name.startsWith ("AU:"))
                    copy.setProperty ("name", name.substring (3), nullptr);
                plugs.appendChild (copy, nullptr);
            }
            collectEntries (child, plugs);
        }
    }

    juce::Image favouriteIcon()
    {
        juce::Image icon (juce::Image::ARGB, 25, 25, true);
        auto heart = QLCustomization::getInstance()->getPath ("heart");
        if (! heart.isEmpty())
        {
            juce::Graphics g (icon);
            g.setColour (juce::Colour (0xffff0000));
            g.fillPath (heart, heart.getTransformToScaleToFit (0.0f, 0.0f, 25.0f, 25.0f, true));
        }
        return icon;
    }

    // The counter is shared by reference through the recursion and with the caller, so ids carry
    // on from the tag submenus and stay unique in the menu. A folder without entries at any depth
    // gets no submenu.
    void addWholeTree (juce::PopupMenu& menu, const juce::ValueTree& node, std::map<int, juce::ValueTree>& ids, int& counter)
    {
        for (const auto& child : node)
        {
            if (child.hasType ("entry"))
            {
                ids[++counter] = child.createCopy();
                const auto name = child.getProperty ("name").toString();
                menu.addItem (counter, name.isNotEmpty() ? name : juce::String ("INVALID"));
            }
            else
            {
                juce::PopupMenu sub;
                addWholeTree (sub, child, ids, counter);
                if (sub.getNumItems() > 0)
                    menu.addSubMenu (child.getType().toString(), sub);
            }
        }
    }
}

//==============================================================================
QLPlugInAssignment::QLPlugInAssignment()
{
    treeView.setMultiSelectEnabled (true);
    treeView.setRootItemVisible (false);
    treeView.setIndentSize (0);
    treeView.setWantsKeyboardFocus (false);
    treeView.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffe0e0e0));
    treeView.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xffe0e0e0));
    treeView.setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (0xff89b944));
    treeView.setColour (juce::TreeView::backgroundColourId, juce::Colour (0xff555555));
    addAndMakeVisible (treeView);

    testButton = std::make_unique<QLInterfaceButton> ("test", false);
    {
        juce::Path face;
        juce::GlyphArrangement text;
        text.addFittedText (juce::Font (12.0f), "TEST", 20.0f, 0.0f, 75.0f, 20.0f, juce::Justification::centredLeft, 1);
        text.moveRangeOfGlyphs (0, -1, 0.0f, 2.0f);
        text.createPath (face);
        auto icon = QLCustomization::getInstance()->getPath ("test");
        if (! icon.isEmpty())
            face.addPath (icon, icon.getTransformToScaleToFit (3.0f, 3.0f, 97.0f, 17.0f, true));
        juce::DrawablePath drawable;
        drawable.setPath (face);
        drawable.setFill (juce::Colours::white);
        testButton->setImages (&drawable);
    }
    testButton->clicked.connect ([this] (bool) { showTestMenu(); });
    addAndMakeVisible (*testButton);

    imagesToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffd3d3d3));
    // The toggle shares the preference's Value, so a click changes "dspimages" without a handler;
    // showTestMenu reads the same property.
    imagesToggle.getToggleStateValue().referTo (QLApplication::getInstance()->v5Prefs.getPropertyAsValue ("dspimages", nullptr));
    addAndMakeVisible (imagesToggle);
}

QLPlugInAssignment::~QLPlugInAssignment()
{
    taggedList.removeListener (this);
    // The tree view does not own its root item, and rootItem, declared after the view, would be
    // destroyed before it. Detaching the item first keeps the view from holding a dead pointer.
    treeView.setRootItem (nullptr);
    rootItem.reset();
}

void QLPlugInAssignment::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void QLPlugInAssignment::resized()
{
    treeView.setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - 25));
    testButton->setBounds (5, getHeight() - 23, 100, 20);
    imagesToggle.setBounds (150, getHeight() - 23, 220, 20);
}

void QLPlugInAssignment::setPlugInTree (const juce::ValueTree& plugInTree)
{
    treeView.setRootItem (nullptr);
    rootItem.reset();
    taggedList.removeListener (this);

    // The tags are filled in before the listener is attached, so loading a list does not write the
    // tag file.
    taggedList = applyTags (plugInTree);
    taggedList.addListener (this);
    rootItem = std::make_unique<QLPluginAssignmentTreeViewItem> (taggedList, &undoManager);
    treeView.setRootItem (rootItem.get());
    rootItem->setOpen (true);
}

int QLPlugInAssignment::compareByManufacturerAndName (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // The maker decides first and the name breaks ties, both without regard to case: "Acme"/"Zeta"
    // comes before "Bolt"/"Alpha".
    const int makers = a.getProperty ("manufacturer").toString().toLowerCase()
                           .compare (b.getProperty ("manufacturer").toString().toLowerCase());
    if (makers != 0)
        return makers;
    return a.getProperty ("name").toString().toLowerCase().compare (b.getProperty ("name").toString().toLowerCase());
}

juce::ValueTree QLPlugInAssignment::applyTags (const juce::ValueTree& plugInTree)
{
    juce::ValueTree plugs ("plugs");
    collectEntries (plugInTree, plugs);
    ManufacturerAndNameOrder order;
    plugs.sort (order, nullptr, false);

    QLPlugInDatabase catalogue;
    const auto tagFile = catalogue.readPlugInTags();
    if (auto* objects = tagFile.getArray())
    {
        for (auto& object : *objects)
        {
            auto* properties = object.getDynamicObject();
            if (properties == nullptr || ! properties->hasProperty ("tags"))
                continue;

            juce::StringArray tags;
            if (auto* list = properties->getProperty ("tags").getArray())
                for (auto& tag : *list)
                    tags.add (tag.toString());

            // Takes the first entry with the identifier; a tagged plug-in that is not in the list
            // is passed over here. The array ["Bass", "Lead"] becomes the text "Bass,Lead".
            auto match = plugs.getChildWithProperty ("identifier", properties->getProperty ("identifier").toString());
            if (match.isValid())
                match.setProperty ("tags", tags.joinIntoString (","), nullptr);
        }
    }
    return plugs;
}

//==============================================================================
void QLPlugInAssignment::addTagToSelection (const juce::String& tag)
{
    for (int i = 0; i < treeView.getNumSelectedItems(); ++i)
    {
        auto* item = dynamic_cast<QLPluginAssignmentTreeViewItem*> (treeView.getSelectedItem (i));
        if (item == nullptr)
            continue;
        auto entry = item->getNode();
        // An exact repeat is not added twice, and sorting makes the text independent of the order
        // of adding: "Bass" added to "Synth,Lead" gives "Bass,Lead,Synth".
        auto tags = juce::StringArray::fromTokens (entry.getProperty ("tags").toString(), ",", "");
        tags.removeEmptyStrings();
        tags.addIfNotAlreadyThere (tag, false);
        tags.sortNatural();
        // Each changed entry of the list triggers its own save through the listener; setting an
        // equal value raises no callback.
        entry.setProperty ("tags", tags.joinIntoString (","), &undoManager);
    }
}

void QLPlugInAssignment::clearTagsOfSelection()
{
    for (int i = 0; i < treeView.getNumSelectedItems(); ++i)
        if (auto* item = dynamic_cast<QLPluginAssignmentTreeViewItem*> (treeView.getSelectedItem (i)))
        {
            auto entry = item->getNode();
            // Removing the property, unlike leaving it empty, makes saveTags skip the entry, so
            // the plug-in's object disappears from the file.
            entry.removeProperty ("tags", &undoManager);
        }
}

void QLPlugInAssignment::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Undo and redo of a tag change arrive here as well, so the file follows them. Changes of
    // other properties do not save.
    if (property == juce::Identifier ("tags") && tree.isAChildOf (taggedList))
        saveTags();
}

void QLPlugInAssignment::saveTags()
{
    ++numSaves;
    QLPlugInDatabase catalogue;
    // Kept for the whole method: the map below holds plain pointers to this var's objects, and the
    // objects of unlisted plug-ins are carried over from it.
    const auto previous = catalogue.readPlugInTags();

    // The first object of each identifier in the previous file.
    std::map<juce::String, juce::DynamicObject*> previousObjects;
    if (auto* objects = previous.getArray())
        for (auto& object : *objects)
            if (auto* properties = object.getDynamicObject())
                previousObjects.emplace (properties->getProperty ("identifier").toString(), properties);
    auto previousObjectOf = [&previousObjects] (const juce::String& identifier) -> juce::DynamicObject*
    {
        const auto found = previousObjects.find (identifier);
        return found != previousObjects.end() ? found->second : nullptr;
    };

    juce::Array<juce::var> written;
    std::set<juce::String> listed;

    for (const auto& entry : taggedList)
    {
        const auto identifier = entry.getProperty ("identifier").toString();
        // Noted before the tag check, so an entry whose tags were cleared counts as listed and its
        // old object is not carried over. With A, B and C in the file and a list of A tagged and B
        // untagged, A and C are written.
        listed.insert (identifier);
        if (! entry.hasProperty ("tags"))
            continue;

        juce::Array<juce::var> tags;
        for (auto& tag : juce::StringArray::fromTokens (entry.getProperty ("tags").toString(), ",", ""))
            tags.add (tag);

        auto* object = new juce::DynamicObject();
        object->setProperty ("name", entry.getProperty ("name").toString());
        object->setProperty ("identifier", identifier);
        object->setProperty ("tags", tags);

        // Keys another version of the program stored with the plug-in stay with it.
        if (auto* before = previousObjectOf (identifier))
            for (auto& property : before->getProperties())
                if (! object->hasProperty (property.name))
                    object->setProperty (property.name, property.value);

        written.add (juce::var (object));
    }

    // Plug-ins not listed now (not installed, left out of the menu tree, on a volume that is not
    // mounted) keep their tags.
    if (auto* objects = previous.getArray())
        for (auto& object : *objects)
        {
            auto* properties = object.getDynamicObject();
            if (properties != nullptr && listed.count (properties->getProperty ("identifier").toString()) == 0)
                written.add (object);
        }

    catalogue.savePlugInTags (written);
}

//==============================================================================
void QLPlugInAssignment::setMenuShower (MenuShower shower)
{
    installedMenuShower() = std::move (shower);
}

void QLPlugInAssignment::showMenu (const juce::PopupMenu& menu, std::function<void (int)> chosen, bool modal)
{
    // An installed shower gets the menu whichever way the caller asked for, so modal has no effect
    // then.
    if (auto& shower = installedMenuShower())
    {
        shower (menu, std::move (chosen));
        return;
    }

    if (modal)
    {
        // The parameter is const and showing a menu is not, so a copy is shown. show() blocks
        // until a choice or a dismissal, and chosen runs before showMenu returns.
        auto shown = menu;
        const int result = shown.show();
        if (chosen != nullptr)
            chosen (result);
    }
    else
    {
        // Returns at once; the callback runs later from the message loop, so it holds its own copy
        // of chosen, which must not rely on the caller's locals.
        auto shown = menu;
        shown.showMenuAsync (juce::PopupMenu::Options(), [chosen] (int result)
        {
            if (chosen != nullptr)
                chosen (result);
        });
    }
}

void QLPlugInAssignment::showTagMenuForSelection()
{
    QLPlugInDatabase catalogue;
    const auto vocabulary = catalogue.getPlugInCategories();

    juce::PopupMenu menu;
    menu.addItem (666, TRANS ("Clear Tags"));
    menu.addSeparator();
    // Word i gets id i + 1, so id 3 stands for vocabulary[2] and 0 stays free for a dismissed
    // menu.
    for (int i = 0; i < vocabulary.size(); ++i)
        menu.addItem (i + 1, vocabulary[i].toString());

    // The panel may be deleted while the menu is open; the safe pointer is then null and the
    // choice is dropped.
    juce::Component::SafePointer<QLPlugInAssignment> self (this);
    showMenu (menu, [self, vocabulary] (int result)
    {
        if (self == nullptr)
            return;
        if (result == 666)
            self->clearTagsOfSelection();
        else if (result >= 1 && result <= vocabulary.size())
            self->addTagToSelection (vocabulary[result - 1].toString());
    }, true);
}

void QLPlugInAssignment::showTestMenu()
{
    const bool useImages = QLApplication::getInstance()->v5Prefs.getProperty ("dspimages", true);
    std::map<int, juce::ValueTree> ids;
    const auto menu = buildPlugInTree (ids, useImages, true);
    if (menu.getNumItems() > 0)
        showMenu (menu, {}, false);
}

//==============================================================================
juce::PopupMenu QLPlugInAssignment::buildPlugInTree (std::map<int, juce::ValueTree>& ids, bool useImages, bool tagsOnly)
{
    QLPlugInDatabase catalogue;
    const auto plugInTree = catalogue.listPlugIns (1);
    const auto tagged = applyTags (plugInTree);
    // Worked on as a copy, because the loop below writes paths, ids and entry rows into the nodes.
    const auto tagTree = catalogue.getPlugInTags().createCopy();

    ids.clear();
    int counter = 0;
    juce::PopupMenu menu;

    if (! tagsOnly)
    {
        // Id 1 is taken by the empty choice, so plug-ins start at 2 here and at 1 in a tags-only
        // menu; 0 remains the dismissed result.
        counter = 1;
        ids[1] = juce::ValueTree();
        menu.addItem (1, TRANS ("NO PLUGIN"));
        menu.addSeparator();
    }

    for (auto tagNode : tagTree)
    {
        juce::PopupMenu sub;
        for (auto plug : tagNode)
        {
            const auto identifier = plug.getProperty ("identifier").toString();
            if (identifier.isEmpty())
            {
                juce::Logger::writeToLog ("jassert: a tagged plug-in without identifier");
            }
            else
            {
                const auto installed = tagged.getChildWithProperty ("identifier", identifier);
                if (! installed.isValid())
                    continue;   // tagged, but not installed

                plug.setProperty ("path", installed.getProperty ("path"), nullptr);
                plug.setProperty ("id", installed.getProperty ("id"), nullptr);
                auto pictureRow = plug.getChildWithName ("entry");
                if (pictureRow.isValid())
                {
                    // copyPropertiesFrom also removes properties the source lacks, so the stored
                    // image is held aside and put back after the copy.
                    const auto image = pictureRow.getProperty ("image");
                    pictureRow.copyPropertiesFrom (installed, nullptr);
                    pictureRow.setProperty ("image", image, nullptr);
                }
                else
                {
                    plug.appendChild (installed.createCopy(), nullptr);
                }
            }

            // Copied after the installed data has been merged in, so the id of a matched plug-in
            // leads to a node with its path. A plug-in under two tags gets two ids.
            ids[++counter] = plug.createCopy();
            juce::MemoryBlock picture;
            const auto pictureRow = plug.getChildWithName ("entry");
            if (useImages && pictureRow.isValid())
                if (auto* bytes = pictureRow.getProperty ("image").getBinaryData())
                    picture = *bytes;
            sub.addCustomItem (counter, std::make_unique<PluginImageMenuItem> (plug, useImages, picture), nullptr,
                               plug.getProperty ("name").toString());
        }

        const auto name = tagNode.getProperty ("name").toString();
        // The stored name is compared, not its translation, so the match does not depend on the
        // language in use.
        if (name == "Favorite")
        {
            auto icon = std::make_unique<juce::DrawableImage>();
            icon->setImage (favouriteIcon());
            menu.addSubMenu (TRANS ("Favorite"), sub, true, std::move (icon));
        }
        else
        {
            menu.addSubMenu (name, sub, true);
        }
    }

    if (! tagsOnly)
    {
        menu.addSeparator();
        // Numbering continues: after five tagged items on ids 2 to 6, the first plug-in of the
        // tree gets 7.
        addWholeTree (menu, plugInTree, ids, counter);
    }

    return menu;
}
