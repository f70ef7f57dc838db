#pragma once

#include "QLJuce.h"
#include "sampler/pages/treeitems/QLGenericTreeItem.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <functional>
#include <map>
#include <memory>

class QLFlexNode;

/** One live-relink preset on the "Live Relink" page: its source picker (a menu of the library's
    folders), source, destination picker (a folder chooser), destination and delete button. */
class QLRelinkRowComponent : public juce::Component
{
public:
    QLRelinkRowComponent (const juce::ValueTree& preset, juce::UndoManager* undo);
    ~QLRelinkRowComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    void pickSource();
    void pickDestination();
    /** Asks "Remove this entry" and removes the preset on OK. */
    void deletePreset();

    juce::Label& getSourceLabel() noexcept  { return sourceLabel; }
    juce::Label& getDestLabel() noexcept    { return destLabel; }
    QLInterfaceButton& getSourcePicker() noexcept  { return sourcePicker; }
    QLInterfaceButton& getDestPicker() noexcept    { return destPicker; }
    QLInterfaceButton& getDeleteButton() noexcept  { return deleteButton; }

private:
    juce::Label sourceLabel { "src" }, destLabel { "dest" };
    QLInterfaceButton sourcePicker { "srcpicker", false }, destPicker { "destpicker", false },
                      deleteButton { "delbutton", false };
    juce::ValueTree item;
    juce::UndoManager* undoManager = nullptr;
    QLFlexNode* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLRelinkRowComponent)
};

/** A row of the preset tree: one "item" of "relinkpresets", 20 high and full width. */
class QLRelinkerTreeItem : public QLGenericTreeItem<QLRelinkerTreeItem>
{
public:
    using QLGenericTreeItem::QLGenericTreeItem;

    juce::String getUniqueName() const override;
    int getItemWidth() const override   { return -1; }
    int getItemHeight() const override  { return 20; }
    bool canBeSelected() const override { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
};

/**
    The "Live Relink" page of the preferences window: the live-relink presets ("relinkpresets" of
    extraPrefs, first tried first), edited straight in the preference tree. Each time it is shown
    or hidden it asks pathnameListProvider for the folders of the current database and builds
    the source pickers' folder menu from them, with the volumes under "/Volumes" as its top level.
    Made by the controller's page factory and owned by the window's tab holder.
*/
class QLRelinkerComponent : public juce::Component
{
public:
    QLRelinkerComponent();
    ~QLRelinkerComponent() override;

    /** Set by a row's source picker; called with the folder chosen in the menu. */
    std::function<void (const juce::String&)> pathChosenCallback;
    std::function<std::shared_ptr<juce::StringArray>()> pathnameListProvider;

    /** Inserts a placeholder preset first. */
    void addPreset();
    void showFolderMenu();
    /** What the folder menu does with a chosen item id. */
    void folderMenuResult (int itemId);
    /** Builds folderMenu and menuPaths from a list of library folders (null: an empty menu). */
    void buildFolderMenu (const juce::StringArray* paths);
    /** The folder menu of a list of library folders ("/"-separated, double quotes keep a part
        together): one entry per folder, numbered depth first, with what is under "/Volumes" as
        the top level; paths receives the folder of every item id. */
    static juce::PopupMenu makeFolderMenu (const juce::StringArray& folders, std::map<int, juce::String>& paths);

    juce::ValueTree getPresets() const  { return presets; }
    const juce::PopupMenu& getFolderMenu() const noexcept  { return folderMenu; }
    const std::map<int, juce::String>& getMenuPaths() const noexcept  { return menuPaths; }
    juce::TreeView& getTreeView() noexcept  { return treeView; }
    QLInterfaceButton& getAddButton() noexcept  { return addButton; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buildLayout();

    juce::ValueTree presets { "relink" };
    QLFlexNode* layout = nullptr;
    juce::Label helpLabel { "relinkHelp" }, titleLabel { "relink" };
    QLInterfaceButton addButton { "addbutton", false };
    juce::TreeView treeView;
    std::unique_ptr<QLRelinkerTreeItem> rootItem;
    QLHelpButton helpButton { "prefs-relink", juce::Colour (0xff8ce8fc) };
    juce::UndoManager undoManager;
    juce::PopupMenu folderMenu;
    std::map<int, juce::String> menuPaths;

    JUCE_DECLARE_NON_COPYABLE (QLRelinkerComponent)
};
