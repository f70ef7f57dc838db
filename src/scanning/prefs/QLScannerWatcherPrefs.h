#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class QLFlexNode;
class QLHelpButton;
class QLInterfaceButton;
class QLScanSubscriberTreeItem;

/**
    The "Watched Folders" page of the preferences window: the subscriptions of library databases
    to watched folders (the "subscribe" tree of extraPrefs), at most one per database. "+" offers
    the databases without one; each row picks its folder or removes the entry. Entries that never
    got a folder are dropped when the page is built again. The background scanner's watcher
    follows the changes of the open database's entry.

    Made by the preferences window's page factory, which sets databaseNamesProvider; owned by
    the window's tab holder. Message thread only.
*/
class QLScannerWatcherPrefs : public juce::Component
{
public:
    QLScannerWatcherPrefs();
    ~QLScannerWatcherPrefs() override;

    /** The names of the databases that can be subscribed. */
    std::function<std::shared_ptr<juce::StringArray>()> databaseNamesProvider;

    /** The add button's menu: one item per database without an entry, its id its position in
        the provider's list + 1. Empty (asserted) when the provider gives no names. */
    juce::PopupMenu buildDatabaseMenu() const;
    /** What choosing menu item n does: a new invalid entry with the folder "/" for the n-th
        database, first in the list. 0 (no choice) does nothing. */
    void addEntryForChoice (int n);

    juce::TreeView& getTreeView() noexcept        { return treeView; }
    QLInterfaceButton& getAddButton() noexcept;
    juce::UndoManager& getUndoManager() noexcept  { return undoManager; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct FreeLayout { void operator() (QLFlexNode*) const; };

    void showAddMenu();

    juce::ValueTree subscriptions;
    juce::TreeView treeView;
    std::unique_ptr<QLFlexNode, FreeLayout> layout;
    juce::Label helpLabel { "watchHelp" }, titleLabel { "subscribe", "SUBSCRIBE" };
    std::unique_ptr<QLHelpButton> helpButton;
    std::unique_ptr<QLInterfaceButton> addButton;
    std::unique_ptr<QLScanSubscriberTreeItem> rootItem;
    juce::UndoManager undoManager;

    JUCE_DECLARE_NON_COPYABLE (QLScannerWatcherPrefs)
};
