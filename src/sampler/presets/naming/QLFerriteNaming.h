#pragma once

#include "QLJuce.h"
#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/treeitems/QLGenericTreeItem.h"

#include <memory>

class QLInterfaceButton;
class QLRadioLookAndFeel;

/** One metadata entry of the naming panel (the root item stands for the whole list). Rows
    cannot be dragged and draw nothing of their own: each is a QLFerriteRenameComponent. */
class QLFerriteMDTreeItem : public QLGenericTreeItem<QLFerriteMDTreeItem>
{
public:
    using QLGenericTreeItem::QLGenericTreeItem;

    /** The entry's field ("src"); "root" for the list itself. */
    juce::String getUniqueName() const override;
    int getItemWidth() const override   { return -1; }
    int getItemHeight() const override  { return 20; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int, int) override {}
    void paintOpenCloseButton (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour, bool) override {}
    void paintHorizontalConnectingLine (juce::Graphics&, const juce::Line<float>&) override {}
    void paintVerticalConnectingLine (juce::Graphics&, const juce::Line<float>&) override {}
    juce::var getDragSourceDescription() override  { return {}; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override  { return false; }
};

/**
    The panel that sets how the sampler's recordings are named and which metadata they receive
    ("Change REC Naming Options"): the choice between the current preset's name and a base
    filename, the base filename itself, and a list of metadata entries (field, text, on switch).
    Everything it edits lives in ferritePrefs ("usePreset", "baseName", "metadata"); the
    controller applies it when a recording ends. Lives as long as its call-out box.
*/
class QLFerriteNaming : public juce::Component,
                        private QLValueTreePropertyChangeListener,
                        private juce::Button::Listener
{
public:
    QLFerriteNaming (const juce::ValueTree& ferritePrefs, std::shared_ptr<juce::StringArray> fieldList);
    ~QLFerriteNaming() override;

    std::shared_ptr<juce::StringArray> getFieldList() const  { return fields; }

    juce::ToggleButton& getPresetToggle() noexcept      { return presetToggle; }
    juce::ToggleButton& getBaseNameToggle() noexcept    { return baseNameToggle; }
    juce::Label& getBaseNameLabel() noexcept            { return baseNameLabel; }
    QLInterfaceButton& getAddButton() noexcept          { return *addButton; }
    juce::TreeView& getTreeView() noexcept              { return treeView; }

    /** A new entry at the top of the list: "Click to choose field", on, no text, not valid. */
    void addEntry();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    struct FreeLayout { void operator() (QLFlexNode* node) const { QLFlexNode::freeRecursive (node); } };

    juce::ValueTree prefs, metadata;
    juce::UndoManager undoManager;
    std::shared_ptr<juce::StringArray> fields;
    std::unique_ptr<QLRadioLookAndFeel> radioLook;
    juce::ToggleButton presetToggle { "Use Preset Name(If Valid)" }, baseNameToggle { "Use Base Name" };
    juce::Label schemeCaption { "schemelabel" }, baseNameLabel { "scheme" }, metadataLabel { "mdLabel" };
    std::unique_ptr<QLInterfaceButton> addButton;
    juce::TreeView treeView;
    std::unique_ptr<QLFerriteMDTreeItem> rootItem;
    std::unique_ptr<QLFlexNode, FreeLayout> layout;

    JUCE_DECLARE_NON_COPYABLE (QLFerriteNaming)
};
