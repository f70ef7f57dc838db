#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/** The model of a list box whose rows are the children of a value tree, one QLReOrderComponent
    per visible row: the saved-search list and the database order list. The rows edit the tree
    themselves ("MOVE TO TOP", a confirmed delete) and start drags of their "source" text; the
    list's owner reorders on drop and refreshes the list when the tree changes. Owned by the
    panel that owns the list box; message thread only. */
class QLReOrderModel : public juce::ListBoxModel
{
public:
    /** With editable set, the rows also offer "Rename" and "Delete". */
    explicit QLReOrderModel (bool editable);
    ~QLReOrderModel() override;

    /** The rows become the children of the tree (shared, not copied). */
    void setItems (const juce::ValueTree& tree);
    void setTree (const juce::ValueTree& tree)  { setItems (tree); }
    juce::ValueTree getItems() const  { return items; }
    bool isEditable() const noexcept  { return editable; }

    /** The undo manager the rows record deletes in (not owned; null by default). */
    void setUndoManager (juce::UndoManager* manager) noexcept  { undoManager = manager; }

    /** A plain click on a row, with the row's tree. */
    boost::signals2::signal<void (juce::ValueTree)> rowClicked;
    /** "Rename" chosen on a row of an editable list, with the row's tree. */
    boost::signals2::signal<void (juce::ValueTree)> rowEditRequested;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override  { return {}; }

private:
    juce::ValueTree items;
    juce::UndoManager* undoManager = nullptr;
    bool editable = false;

    JUCE_DECLARE_NON_COPYABLE (QLReOrderModel)
};
