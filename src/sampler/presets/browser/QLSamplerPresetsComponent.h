#pragma once

#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/presetrows/QLPresetBrowserHooks.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "sampler/presets/browser/QLPresetTreeItems.h"
#include "sampler/presets/tags/PresetInfo.h"

#include <map>
#include <memory>
#include <utility>

class QLInterfaceButton;
class QLSamplerPresetTagSearcher;
class SamplerTagScanner;

/**
    The sampler's preset browser: the library folder ("libraryPath" of the sampler preferences)
    as a tree of folders, patches (".fe88") and presets (".ferrite") kept current by a background
    scan, the tag tree from which tags are assigned to the selected preset, the tag filter menu
    over the library's tag index, and the library menu that reveals or changes the folder.

    The main page makes one panel with its preference tree and command manager, and reads its
    selection for the load (16384) and delete (16398) commands. Every change of "libraryPath"
    replaces the scanner and the tag index and scans again; each progress update shows the whole
    library again (openness, scroll position and selection kept), and the end of the scan rebuilds
    the tag index and the tag menu. The columns start at their defaults ("Name" 400, "Category"
    100) with every panel. Message thread only.
*/
class QLSamplerPresetsComponent : public juce::Component,
                                  public QLPresetTagReceiver,
                                  private QLValueTreePropertyChangeListener,
                                  private juce::TableHeaderComponent::Listener
{
public:
    QLSamplerPresetsComponent (const juce::ValueTree& samplerPrefs, juce::ApplicationCommandManager* commandManager);
    ~QLSamplerPresetsComponent() override;

    /** A new scan of the library folder and a new, empty tag index. */
    void rescanLibrary();
    /** The whole library (void), or the presets matching a filter ([{"key", "value"}]); a
        filter that selects nothing shows the whole library. */
    void refreshTree (const juce::var& filter);
    /** Merges the edit's properties into the selected preset's stored tags. A folder or a file
        that is gone shows "File Not Found"; a write that fails shows "Unable to write tags"; either
        way nothing changes. */
    void applyTagsToSelection (const juce::var& edit) override;

    bool canApplyTags();
    bool isOnePresetSelected();
    bool isOneItemSelected();
    /** The file of the index-th selected item when it is a preset, else an empty File. */
    juce::File getSelectedPresetFile (int index);
    /** The file or folder of the first selected item; an empty File when none is. */
    juce::File getFirstSelectedFile();
    /** The scan's record of the file ({0, void, ""} when it has none; {-1, ...} without a scan). */
    PresetInfo getPresetInfo (const juce::File& file);

    /** The filter menu as it would show (fills the menu's id map). */
    juce::PopupMenu createFilterMenu();
    void filterMenuItemChosen (int result);
    /** 1 "Reveal Library Path", 2 "Change Library Path". */
    juce::PopupMenu createLibraryMenu();
    void libraryMenuItemChosen (int result);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TableHeaderComponent& getHeader() noexcept  { return header; }
    juce::TreeView& getPresetTree() noexcept          { return presetTree; }
    juce::TreeView& getTagTree() noexcept             { return tagTree; }
    juce::Label& getLibraryLabel() noexcept           { return libraryLabel; }
    QLInterfaceButton& getFilterButton() noexcept     { return *filterButton; }
    QLInterfaceButton& getLibraryButton() noexcept    { return *libraryButton; }
    juce::Rectangle<int> getTagHeadingBounds() const;
    juce::Rectangle<int> getBottomBarBounds() const;
    SamplerTagScanner* getScanner() const noexcept    { return scanner.get(); }
    QLSamplerPresetTagSearcher* getSearcher() const noexcept  { return searcher.get(); }
    const juce::var& getTagMenu() const noexcept      { return tagMenu; }
    juce::ValueTree getTagPresets() const             { return tagPresets; }
    juce::ValueTree getColumns() const                { return columns; }
    QLSamplerPresetTreeViewItem* getPresetRoot() const noexcept  { return presetRoot.get(); }
    QLTagEditorValueTreeItem* getTagRoot() const noexcept        { return tagRoot.get(); }
    /** How often the tree was rebuilt from a scan update, and how often the tag index was. */
    int getReloadCount() const noexcept      { return reloads; }
    int getIndexRebuildCount() const noexcept { return indexRebuilds; }

    /** The text of the box shown for a missing selected preset. */
    static const char* const fileNotFoundText;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void tableColumnsChanged (juce::TableHeaderComponent*) override {}
    void tableColumnsResized (juce::TableHeaderComponent*) override;
    void tableSortOrderChanged (juce::TableHeaderComponent*) override {}
    void tableColumnDraggingChanged (juce::TableHeaderComponent*, int) override {}

    void reloadTree();
    void rebuildTagIndex();
    void showFilterMenu();
    void showLibraryMenu();
    void addTagMenuItems (juce::PopupMenu& parent, const juce::var& items, const juce::String& name, bool top, const juce::String& family);
    juce::ValueTree buildFilteredTree (const juce::BigInteger& matches);
    void setPresetRoot (const juce::ValueTree& tree);
    juce::File getLibraryFolder() const;

    struct FreeLayout { void operator() (QLFlexNode* node) const { QLFlexNode::freeRecursive (node); } };

    QLSamplerFonts::Ptr fonts;
    juce::TableHeaderComponent header;
    juce::TreeView presetTree, tagTree;
    std::unique_ptr<QLSamplerPresetTreeViewItem> presetRoot;
    std::unique_ptr<QLTagEditorValueTreeItem> tagRoot;
    std::unique_ptr<SamplerTagScanner> scanner;
    std::unique_ptr<QLInterfaceButton> libraryButton, filterButton;
    juce::Label libraryLabel { "libpath" };
    std::unique_ptr<QLFlexNode, FreeLayout> layout;
    QLFlexNode* tagHeadingNode = nullptr;
    QLFlexNode* bottomBarNode = nullptr;
    juce::ValueTree samplerPrefs, tagPresets, columns;
    juce::UndoManager undoManager;
    std::unique_ptr<QLSamplerPresetTagSearcher> searcher;
    juce::var tagMenu;
    juce::ApplicationCommandManager* commandManager = nullptr;
    std::map<int, std::pair<juce::String, juce::String>> menuMap;
    int menuCounter = 1;
    int reloads = 0, indexRebuilds = 0;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerPresetsComponent)
};
