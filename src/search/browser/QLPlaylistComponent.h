#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <functional>
#include <memory>

class PlaylistModalTextEditor;
class QLPlaylistItemComponent;
class QLHelpButton;
class QLInterfaceButton;
class QLPlaylistItem;

/**
    The "Playlists" tab of the browser's side panel: the current database's playlists as a tree
    (the tree the database controller hands out and listens to), with "NEW PLAYLIST", rename in
    place, delete from the row menu, a click to pick a playlist and drops of result rows onto
    one. The panel only edits the tree; the controller turns each edit into SQL, and the owner
    (the main content) acts on the two callbacks. Made once by the main content; message
    thread only.
*/
class QLPlaylistComponent : public juce::Component,
                            public juce::MenuBarModel,
                            public juce::TextEditor::Listener,
                            public juce::ValueTree::Listener,
                            public juce::DragAndDropContainer
{
public:
    QLPlaylistComponent();
    ~QLPlaylistComponent() override;

    /** Records were dropped on this playlist node. */
    std::function<void (const juce::ValueTree& playlist)> playlistDropped;
    /** The user clicked this playlist node. */
    std::function<void (const juce::ValueTree& playlist)> playlistSelected;

    /** Shows a database's playlist tree; an invalid tree (no database) leaves the panel empty. */
    void setPlaylistTree (const juce::ValueTree& tree);
    juce::ValueTree getPlaylistTree() const  { return playlists; }

    /** A folder's record id, after every playlist and folder inside it was reported: the
        receiver deletes the folder's database record. */
    boost::signals2::signal<void (int recid)> folderDeleted;
    /** A playlist's record id, before its node leaves the tree: the receiver deletes its
        database record. */
    boost::signals2::signal<void (int recid)> playlistDeleted;

    /** Adds "Untitled" at the top and opens the rename editor on it. */
    void addPlaylist();
    /** Adds "Untitled Folder": right after the first selected playlist in its folder, first
        inside the first selected folder, or first under the root when nothing is selected. */
    void addFolder();
    /** After the user confirms "Delete Items", reports and removes every selected node once
        (a selected node inside a selected folder goes with the folder). */
    void deleteSelectedItems();
    /** Reports a node's records, children before their folder: folderDeleted for a folder,
        playlistDeleted for a playlist. Changes no node. */
    void deleteRecords (const juce::ValueTree& node);
    /** The answer of a playlist row's menu: 1 deletes the playlist after the user confirms
        "Delete Playlist", 2 renames it; other results, and a row outside any panel, do
        nothing. */
    static void handlePlaylistMenu (QLPlaylistItemComponent& row, int result);
    /** Opens the rename editor over an item's row; does nothing while one is open. */
    void beginRename (QLPlaylistItem& item);
    /** Ends the rename: a changed, non-empty name is written and the playlists sorted again. */
    void commitRename();

    juce::TreeView& getTreeView() noexcept  { return treeView; }
    QLPlaylistItem* getRootItem() const noexcept  { return rootItem.get(); }
    juce::TextEditor* getRenameEditor() const noexcept;
    QLInterfaceButton* getNewPlaylistButton() const noexcept  { return newPlaylistButton.get(); }

    juce::StringArray getMenuBarNames() override  { return { "Playlists" }; }
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void commitWhenFocusLeftPanel();

    juce::TreeView treeView;
    std::unique_ptr<QLInterfaceButton> newPlaylistButton;
    std::unique_ptr<QLHelpButton> helpButton;
    std::unique_ptr<PlaylistModalTextEditor> renameEditor;
    juce::ValueTree nodeUnderEdit;
    juce::ValueTree playlists;
    std::unique_ptr<QLPlaylistItem> rootItem;
    juce::Font captionFont;

    JUCE_DECLARE_NON_COPYABLE (QLPlaylistComponent)
};
