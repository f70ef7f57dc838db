#pragma once

#include "QLJuce.h"

#include "sampler/pages/treeitems/QLGenericTreeItem.h"

#include <boost/signals2.hpp>

#include <functional>
#include <map>
#include <memory>

class QLFlexNode;
class QLInterfaceButton;

/** A row of the control tree: a control's header, or one assignment under it. */
class QLRackModulatorTreeItem : public QLGenericTreeItem<QLRackModulatorTreeItem>
{
public:
    using QLGenericTreeItem<QLRackModulatorTreeItem>::QLGenericTreeItem;

    juce::String getUniqueName() const override;
    int getItemHeight() const override  { return 20; }
    bool canBeSelected() const override  { return false; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour background, bool isMouseOver) override;
    juce::var getDragSourceDescription() override  { return "rackmod"; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override  { return false; }
    void paintHorizontalConnectingLine (juce::Graphics&, const juce::Line<float>&) override {}
    void paintVerticalConnectingLine (juce::Graphics&, const juce::Line<float>&) override {}
    void itemClicked (const juce::MouseEvent&) override {}
    void itemSelectionChanged (bool) override {}
};

/** A control's header: its name, the plus button (assign menu) and the trash (remove all). */
class QLRackModulatorHeaderComponent : public juce::Component
{
public:
    QLRackModulatorHeaderComponent (const juce::ValueTree& control, juce::UndoManager* undoManager);
    ~QLRackModulatorHeaderComponent() override;

    void showAssignMenu();
    void confirmRemoveAll();
    /** The assign menu's answer: the parameter under that id is assigned to the control. */
    void assignFromMenu (int result, const std::map<int, juce::ValueTree>& parameters);
    /** The assign menu for the touched tree, and its ids (ids run on across the submenus). */
    juce::PopupMenu buildAssignMenu (const juce::ValueTree& touched, std::map<int, juce::ValueTree>& parameters) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ValueTree control;
    juce::UndoManager* undoManager;
    std::unique_ptr<QLInterfaceButton> plusButton, trashButton;
    boost::signals2::scoped_connection plusConnection, trashConnection;
};

/** One assignment: "plug - parameter" and its trash button. */
class QLRackModulatorComponent : public juce::Component
{
public:
    QLRackModulatorComponent (const juce::ValueTree& assignment, juce::UndoManager* undoManager);
    ~QLRackModulatorComponent() override;

    void removeAssignment();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ValueTree assignment;
    juce::UndoManager* undoManager;
    std::unique_ptr<QLInterfaceButton> trashButton;
    boost::signals2::scoped_connection trashConnection;
};

/**
    The rack window's "Ferrite Controls" panel: for each of the sampler's five assignable controls,
    the plug-in parameters the MIDI-learn table maps to it (cc 128 + control). It keeps no
    assignments of its own; the table's change signal rebuilds the rows, always on the message
    thread whichever thread changed the table.
*/
class QLRackModulatorAssign : public juce::Component,
                              private juce::AsyncUpdater
{
public:
    static constexpr int numShownControls = 5;

    QLRackModulatorAssign (const juce::ValueTree& controlTree, juce::UndoManager* undoManager);
    ~QLRackModulatorAssign() override;

    /** Rebuilds the rows from the MIDI-learn table (message thread). */
    void refresh();

    std::function<juce::ValueTree()> getTouchedTree;
    std::function<void (bool)> onExpand;

    const juce::ValueTree& getControlTree() const noexcept  { return controls; }
    juce::TreeView& getTreeView() noexcept                  { return *treeView; }
    QLInterfaceButton& getExpandButton() noexcept           { return *expandButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void handleAsyncUpdate() override  { refresh(); }

    std::unique_ptr<juce::TreeView> treeView;
    std::unique_ptr<QLRackModulatorTreeItem> rootItem;
    juce::ValueTree controls;
    juce::UndoManager* undoManager;
    boost::signals2::scoped_connection tableConnection, expandConnection;
    std::unique_ptr<QLFlexNode> layout;
    std::unique_ptr<QLInterfaceButton> expandButton;
    juce::Font titleFont;

    JUCE_DECLARE_NON_COPYABLE (QLRackModulatorAssign)
};
