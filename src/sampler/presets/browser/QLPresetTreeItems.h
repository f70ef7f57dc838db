#pragma once

#include "sampler/pages/treeitems/QLGenericTreeItem.h"
#include "sampler/pages/presetrows/QLPresetBrowserHooks.h"

#include <functional>

/** The preset browser's command ids, owned by the sampler main page. */
namespace QLPresetBrowserCommands
{
enum
{
    loadSelectedPreset = 16384,
    deletePreset = 16398
};
}

/**
    One row of the preset library tree, bound to a folder node (type "1") or a preset file node
    (type "0"). Double-clicking a preset loads it and the row menu deletes the item, both through
    the main page's commands, run at once through the nearest command manager (this item's or the
    closest parent's); without one nothing happens. Rows cannot be dragged; preset files dropped
    on a folder are accepted and change nothing. The row itself is a QLSamplerPresetItemComponent.
    The browser makes the root item and gives it the command manager and the column layout.
*/
class QLSamplerPresetTreeViewItem : public QLGenericTreeItem<QLSamplerPresetTreeViewItem>,
                                    public QLPresetColumnSource
{
public:
    using QLGenericTreeItem::QLGenericTreeItem;

    juce::ApplicationCommandManager* commandManager = nullptr;
    juce::ValueTree columnLayout;

    /** The item's full path: its own "path", else its parent's path and its "name". */
    juce::String getPath() const;
    juce::ValueTree getColumnLayout() const override  { return columnLayout; }

    /** This item's command manager, else the closest parent's; null when none has one. */
    juce::ApplicationCommandManager* findCommandManager() const;

    /** The row menu: item 1 "Delete " and the name. */
    juce::PopupMenu createItemMenu() const;
    /** 1 runs the delete command. */
    void itemMenuChosen (int result);

    int getItemWidth() const override   { return -1; }
    int getItemHeight() const override  { return 18; }
    bool canBeSelected() const override { return true; }
    bool customComponentUsesTreeViewMouseHandler() const override  { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int, int) override {}
    void paintOpenCloseButton (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour, bool) override;
    void itemClicked (const juce::MouseEvent& e) override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::var getDragSourceDescription() override  { return {}; }
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int insertIndex) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override  { return false; }
};

/**
    One row of the tag tree (root "tagpresets", families and their tags, all "tag" nodes with a
    "name"). The browser sets the callbacks on the root item: canApply (is a preset selected) and
    applyTags (the tag edit for the selected preset), which the rows (QLTagItemComponent) find by
    walking up. A selected row is tinted blue.
*/
class QLTagEditorValueTreeItem : public QLGenericTreeItem<QLTagEditorValueTreeItem>,
                                 public QLTagCallbackSource
{
public:
    using QLGenericTreeItem::QLGenericTreeItem;

    std::function<bool()> canApply;
    std::function<void (const juce::var&)> applyTags;
    juce::ApplicationCommandManager* commandManager = nullptr;

    const std::function<bool()>& getCanApply() const override  { return canApply; }
    const std::function<void (const juce::var&)>& getApplyTags() const override  { return applyTags; }

    int getItemWidth() const override   { return -1; }
    int getItemHeight() const override  { return 15; }
    bool canBeSelected() const override { return true; }
    bool customComponentUsesTreeViewMouseHandler() const override  { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void paintOpenCloseButton (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour, bool) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::var getDragSourceDescription() override  { return {}; }
    bool isInterestedInFileDrag (const juce::StringArray&) override  { return false; }
    void filesDropped (const juce::StringArray&, int) override {}
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override  { return false; }
};
