#pragma once

#include "widgets/lists/QLReOrderModel.h"

#include "QLJuce.h"

#include <boost/signals2.hpp>
#include <functional>
#include <memory>

class AmalgamFilterHolder;
class QLFlexNode;
class QLInterfaceButton;

/**
    The "Saved Searches" tab of the browser's side panel: the list of saved searches over the
    store's tree, a "+" button that triggers "save current search" (command 12440), renaming
    and deleting through the rows' menus, reordering by dragging a row's grip, and a click that
    hands the search's tree node to the selection callback (the owner loads it into the row).

    Built with the main content, which owns it; the tree belongs to the controller's
    QLSavedSearches. Message thread only.
*/
class QLSavedSearchesComponent : public juce::Component,
                                 public juce::DragAndDropContainer,
                                 public juce::DragAndDropTarget,
                                 private juce::ValueTree::Listener
{
public:
    static constexpr int saveCurrentSearchCommand = 12440;

    explicit QLSavedSearchesComponent (juce::ValueTree searches,
                                       juce::ApplicationCommandManager* commandManager = nullptr);
    ~QLSavedSearchesComponent() override;

    /** Called with the name the user chose; installed by the owner before promptForName. */
    std::function<void (const juce::String&)> onSaveRequested;

    /** Replaces the previous callback; called with the node of the search the user picks. */
    void setSelectionCallback (std::function<void (juce::ValueTree)> callback);

    /** What picking a search does: its stored filter list goes into the row, with notification.
        A node without "data" is ignored; "data" that is no JSON only clears the row. */
    static void loadSearch (const juce::ValueTree& search, AmalgamFilterHolder& row);

    /** Opens the name prompt in a call-out box over the list. */
    void promptForName();
    /** Opens the rename prompt for one search in a call-out box over the list. */
    void promptForRename (juce::ValueTree search);

    juce::ListBox& getList() noexcept  { return list; }
    QLReOrderModel& getModel() noexcept  { return model; }
    juce::ValueTree getSearchesTree() const  { return searches; }

    /** Moves the dragged searches for a pointer at this height in the panel (see itemDragMove). */
    void reorderForDrag (const juce::var& description, juce::Point<int> position);

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override {}

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { refreshList(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override             { refreshList(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override      { refreshList(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override              { refreshList(); }
    void refreshList();

    juce::ListBox list { "reorder" };
    QLReOrderModel model { true };
    std::unique_ptr<QLInterfaceButton> saveButton;
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layoutRoot;
    juce::ValueTree searches;
    juce::Font captionFont;
    juce::ApplicationCommandManager* commandManager = nullptr;
    boost::signals2::scoped_connection selectionConnection, renameConnection;

    JUCE_DECLARE_NON_COPYABLE (QLSavedSearchesComponent)
};
