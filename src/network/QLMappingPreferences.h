#pragma once

#include "QLJuce.h"
#include "sampler/pages/treeitems/QLGenericTreeItem.h"

class MappingTreeItem;

/** One row of the path mappings: find and replace texts, the regex and audition-only toggles
    and a delete button. */
class HTTPMappingComponent : public juce::Component
{
public:
    HTTPMappingComponent (juce::ValueTree row, MappingTreeItem& owner);
    void resized() override;

    juce::Label findLabel, replaceLabel;
    juce::ToggleButton regexToggle, auditionToggle;
    juce::DrawableButton deleteButton { "delbutton", juce::DrawableButton::ImageFitted };

    /** Asks "Remove this entry" and removes the row on OK. */
    void askToDelete();

private:
    juce::ValueTree row;
    MappingTreeItem& item;
};

/** A tree item over the mappings tree (the hidden root, which carries the column widths) or one
    `map` row. Rows cannot be dragged: the row order is the order in the tree. */
class MappingTreeItem : public QLGenericTreeItem<MappingTreeItem>
{
public:
    MappingTreeItem (const juce::ValueTree& node, juce::UndoManager* undo, juce::ValueTree widths = {})
        : QLGenericTreeItem<MappingTreeItem> (node, undo), columnWidths (widths) {}

    std::unique_ptr<juce::Component> createItemComponent() override;
    int getItemHeight() const override            { return 20; }
    int getItemWidth() const override             { return -1; }
    bool canBeSelected() const override           { return true; }
    bool mightContainSubItems() override          { return getNode().getNumChildren() > 0; }
    juce::var getDragSourceDescription() override { return {}; }

    /** The column widths of the nearest item upwards that carries them. */
    juce::ValueTree findColumnWidths() const;

private:
    juce::ValueTree columnWidths;
};

/** The editor of the HTTP path mappings: a header (FIND, REPLACE, REGEX, AUDITION), the add
    button, which puts {"Library", "NewLibrary"} first, and the list. */
class HTTPMappingHolder : public juce::Component
{
public:
    explicit HTTPMappingHolder (juce::ValueTree mappings);
    ~HTTPMappingHolder() override;

    void resized() override;
    /** What the add button does. */
    void addMapping();

    juce::TableHeaderComponent header;
    juce::TreeView treeView { "mappings" };
    std::unique_ptr<MappingTreeItem> rootItem;
    juce::DrawableButton addButton { "addbutton", juce::DrawableButton::ImageFitted };

private:
    juce::ValueTree mappings;
    juce::ValueTree columnWidths { "colWidths" };
    juce::UndoManager undoManager;
};
