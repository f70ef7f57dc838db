#pragma once

#include "QLJuce.h"

#include <functional>
#include <map>
#include <memory>

class QLInterfaceButton;
class QLPluginAssignmentTreeViewItem;

/**
    The plug-in tagging panel of the assignment window ("Right Click to Tag Plugins"): every
    installed plug-in in one flat list sorted by maker and name, each row with its tags as pills.
    Right-clicking selected rows adds a tag of the vocabulary or clears their tags; right-clicking
    a pill removes that tag. Every change is written at once to "plugintags.json".

    buildPlugInTree makes the plug-in choice menu that the rack rows and the sampler's plug-in
    effect use: "NO PLUGIN", one submenu per tag (pictures of the editors where stored, a heart on
    "Favorite"), then the whole plug-in tree.

    The owner creates the panel when the window opens, calls setPlugInTree and deletes it with
    the window. Message thread only.
*/
class QLPlugInAssignment : public juce::Component,
                           private juce::ValueTree::Listener
{
public:
    QLPlugInAssignment();
    ~QLPlugInAssignment() override;

    /** Takes the catalogue's plug-in tree with instruments and lists its entries with their tags. */
    void setPlugInTree (const juce::ValueTree& plugInTree);

    /** The flat list ("plugs") of every entry of the tree, "AU:" dropped from names, sorted by
        maker and name, with "tags" from the tag file. */
    static juce::ValueTree applyTags (const juce::ValueTree& plugInTree);

    /** The plug-in choice menu; ids maps every item id to its plug-in (1 to an invalid tree for
        "NO PLUGIN"). */
    static juce::PopupMenu buildPlugInTree (std::map<int, juce::ValueTree>& ids, bool useImages, bool tagsOnly);

    void addTagToSelection (const juce::String& tag);
    void clearTagsOfSelection();
    /** Writes the tag file: the tagged entries of the list as {"name","identifier","tags"}, then
        every object of the previous file whose plug-in the list does not hold, unchanged. */
    void saveTags();

    /** The right click on the selection: "Clear Tags" (666), then the vocabulary (1..n). */
    void showTagMenuForSelection();
    /** The TEST button: a preview of the tags-only menu. */
    void showTestMenu();

    /** A − b by lower-cased "manufacturer", then lower-cased "name". */
    static int compareByManufacturerAndName (const juce::ValueTree& a, const juce::ValueTree& b);

    /** How menus are shown: the menu and what to call with the chosen id (0 when dismissed).
        The default shows the row menu modally and the others asynchronously; tests install
        one that answers at once. */
    using MenuShower = std::function<void (const juce::PopupMenu& menu, std::function<void (int)> chosen)>;
    static void setMenuShower (MenuShower shower);
    static void showMenu (const juce::PopupMenu& menu, std::function<void (int)> chosen, bool modal);

    juce::ValueTree getTaggedList() const              { return taggedList; }
    juce::TreeView& getTreeView() noexcept             { return treeView; }
    juce::UndoManager& getUndoManager() noexcept       { return undoManager; }
    juce::ToggleButton& getImagesToggle() noexcept     { return imagesToggle; }
    int getNumSaves() const noexcept                   { return numSaves; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::TreeView treeView;
    std::unique_ptr<QLPluginAssignmentTreeViewItem> rootItem;
    std::unique_ptr<QLInterfaceButton> testButton;
    juce::ToggleButton imagesToggle { "USE IMAGES(WHEN AVAILABLE)" };
    juce::ValueTree taggedList;
    juce::UndoManager undoManager;
    int numSaves = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLPlugInAssignment)
};
