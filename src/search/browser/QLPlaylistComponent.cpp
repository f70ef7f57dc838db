#include "search/browser/QLPlaylistComponent.h"

#include "search/look/QLCaptionFont.h"
#include "search/look/QLPanelIcons.h"
#include "search/browser/PlaylistModalTextEditor.h"
#include "search/browser/QLPlaylistItem.h"
#include "search/browser/QLPlaylistItemComponent.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
constexpr int playlistNewPlaylistMenuItem = 1;
}

QLPlaylistComponent::QLPlaylistComponent()
{
    helpButton = std::make_unique<QLHelpButton> ("playlists", juce::Colour (0xffadd8e6));
    addAndMakeVisible (*helpButton);

    newPlaylistButton = std::make_unique<QLInterfaceButton> ("newpl", false);
    QLInterfaceButtonStyle style;
    style.normalPath = qlPanelPlusPath();
    style.fillColour = 0xffffffff;
    style.width = style.height = 20;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 3;
    newPlaylistButton->setStyle (style, false);
    newPlaylistButton->clicked.connect ([this] (bool) { addPlaylist(); });
    addAndMakeVisible (*newPlaylistButton);

    treeView.setRootItemVisible (false);
    treeView.setMultiSelectEnabled (true);
    treeView.setIndentSize (0);
    treeView.setColour (juce::TreeView::linesColourId, juce::Colour (0xffd3d3d3).darker (0.3f));
    addAndMakeVisible (treeView);

    captionFont = QLCaptionFont::getFont (12.0f);
}

QLPlaylistComponent::~QLPlaylistComponent()
{
    if (renameEditor != nullptr)
        renameEditor->exitModalState (0);
    renameEditor = nullptr;
    treeView.setRootItem (nullptr);
    rootItem = nullptr;
    playlists.removeListener (this);
}

juce::TextEditor* QLPlaylistComponent::getRenameEditor() const noexcept
{
    return renameEditor.get();
}

void QLPlaylistComponent::setPlaylistTree (const juce::ValueTree& tree)
{
    treeView.setRootItem (nullptr);
    rootItem = nullptr;
    playlists.removeListener (this);
    playlists = tree;

    if (playlists.isValid())
    {
        playlists.addListener (this);
        rootItem = std::make_unique<QLPlaylistItem> (playlists, nullptr);
        treeView.setRootItem (rootItem.get());
        rootItem->setOpen (true);
    }
    repaint();
}

void QLPlaylistComponent::addPlaylist()
{
    if (! playlists.isValid() || rootItem == nullptr)
        return;

    juce::ValueTree playlist ("0");
    playlist.setProperty ("name", "Untitled", nullptr);
    playlist.setProperty ("type", 0, nullptr);
    // The database controller adds the row and writes its "recid" into the node.
    playlists.addChild (playlist, 0, nullptr);

    if (auto* first = dynamic_cast<QLPlaylistItem*> (rootItem->getSubItem (0)))
    {
        treeView.scrollToKeepItemVisible (first);
        beginRename (*first);
    }
}

void QLPlaylistComponent::addFolder()
{
    auto parent = playlists;
    int position = 0;

    if (auto* selected = treeView.getSelectedItem (0))
        if (auto* item = dynamic_cast<QLPlaylistItem*> (selected))
        {
            parent = item->getNode();

            if (item->isPlaylist())
            {
                position = parent.getParent().indexOf (parent) + 1;
                parent = parent.getParent();
            }
        }

    // A selected playlist outside any folder leaves no place for the folder.
    if (! parent.isValid())
        return;

    juce::ValueTree folder ("1");
    folder.setProperty ("name", "Untitled Folder", nullptr);
    parent.addChild (folder, position, nullptr);
}

void QLPlaylistComponent::deleteSelectedItems()
{
    if (! QLAlertPresenter::askOkCancel ("Delete Items", "This will delete the selected items, are you sure you want to continue?"))
        return;

    // A selected child of a selected folder goes with the folder: only the topmost selected
    // item of each selected branch is handled, so nothing is reported twice.
    juce::Array<juce::ValueTree> nodes;

    for (int i = 0; i < treeView.getNumSelectedItems(); ++i)
    {
        auto* topmost = treeView.getSelectedItem (i);

        for (auto* above = topmost->getParentItem(); above != nullptr; above = above->getParentItem())
            if (above->isSelected())
                topmost = above;

        if (auto* item = dynamic_cast<QLPlaylistItem*> (topmost))
            nodes.addIfNotAlreadyThere (item->getNode());
    }

    for (auto node : nodes)
    {
        deleteRecords (node);

        auto parent = node.getParent();
        if (parent.isValid())
            parent.removeChild (node, nullptr);
    }
}

void QLPlaylistComponent::deleteRecords (const juce::ValueTree& node)
{
    const int recid = node.getProperty ("recid", 0);

    if (node.hasType ("1"))
    {
        for (const auto& child : node)
            deleteRecords (child);

        folderDeleted (recid);
    }
    else
    {
        playlistDeleted (recid);
    }
}

void QLPlaylistComponent::handlePlaylistMenu (QLPlaylistItemComponent& row, int result)
{
    if (result <= 0)
        return;

    auto* panel = row.findParentComponentOfClass<QLPlaylistComponent>();

    if (panel == nullptr)
        return;

    if (result == QLPlaylistItemComponent::deletePlaylistItem)
    {
        auto node = row.getNode();

        if (! QLAlertPresenter::askOkCancel ("Delete Playlist", "This will delete the " + node.getProperty ("name").toString()
                                                                    + " Playlist.  Are you sure you want to continue?"))
            return;

        // The receiver deletes the playlist's record; removing only the node would leave the
        // record behind, to come back the next time the tree is read from the database.
        panel->playlistDeleted ((int) node.getProperty ("recid", 0));

        auto parent = node.getParent();
        if (parent.isValid())
            parent.removeChild (node, nullptr);
    }
    else if (result == QLPlaylistItemComponent::renamePlaylistItem)
    {
        panel->beginRename (row.getItem());
    }
}

void QLPlaylistComponent::beginRename (QLPlaylistItem& item)
{
    if (renameEditor != nullptr)
        return;

    nodeUnderEdit = item.getNode();
    renameEditor = std::make_unique<PlaylistModalTextEditor> (getName());
    renameEditor->onClickOutside = [this] { commitRename(); };
    addChildComponent (*renameEditor);
    renameEditor->setText (nodeUnderEdit.getProperty ("name").toString(), false);
    renameEditor->selectAll();
    renameEditor->addListener (this);

    const auto row = item.getItemPosition (true);
    renameEditor->setBounds (getLocalArea (&treeView, juce::Rectangle<int> (row.getX(), row.getY(),
                                                                             treeView.getWidth(), item.getItemHeight())));
    renameEditor->setVisible (true);
    renameEditor->enterModalState (true);
}

void QLPlaylistComponent::commitRename()
{
    if (renameEditor == nullptr)
        return;

    const auto text = renameEditor->getText();

    if (text.isNotEmpty() && text != nodeUnderEdit.getProperty ("name").toString())
    {
        // The controller writes the name, and may change it to one no other playlist has.
        nodeUnderEdit.setProperty ("name", text, nullptr);
        const auto recid = nodeUnderEdit.getProperty ("recid");

        treeView.setRootItem (nullptr);
        rootItem = nullptr;

        if (playlists.isValid())
        {
            struct ByName
            {
                int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
                {
                    return a.getProperty ("name").toString().compareIgnoreCase (b.getProperty ("name").toString());
                }
            } byName;
            playlists.sort (byName, nullptr, true);
        }

        setPlaylistTree (playlists);

        if (rootItem != nullptr)
            for (int i = 0; i < rootItem->getNumSubItems(); ++i)
                if (auto* playlist = dynamic_cast<QLPlaylistItem*> (rootItem->getSubItem (i));
                    playlist != nullptr && playlist->getNode().getProperty ("recid") == recid)
                {
                    treeView.scrollToKeepItemVisible (playlist);
                    break;
                }
    }

    // Deleting the editor from inside its own notification is safe: the editor sends them
    // from posted messages and checks that it still exists.
    auto editor = std::move (renameEditor);
    editor->removeListener (this);
    editor->exitModalState (0);
    editor = nullptr;
    nodeUnderEdit = {};
    repaint();
}

void QLPlaylistComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commitRename();
}

void QLPlaylistComponent::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // Puts the name back first, so that the commit changes nothing.
    editor.setText (nodeUnderEdit.getProperty ("name").toString(), false);
    commitRename();
}

void QLPlaylistComponent::textEditorFocusLost (juce::TextEditor&)
{
    commitWhenFocusLeftPanel();
}

void QLPlaylistComponent::textEditorTextChanged (juce::TextEditor&)
{
    commitWhenFocusLeftPanel();
}

void QLPlaylistComponent::commitWhenFocusLeftPanel()
{
    if (! hasKeyboardFocus (true) && ! isCurrentlyBlockedByAnotherModalComponent())
        commitRename();
}

juce::PopupMenu QLPlaylistComponent::getMenuForIndex (int, const juce::String& menuName)
{
    juce::PopupMenu menu;
    if (menuName == "Playlists")
        menu.addItem (playlistNewPlaylistMenuItem, "New Playlist", true);
    return menu;
}

void QLPlaylistComponent::menuItemSelected (int menuItemID, int)
{
    if (menuItemID == playlistNewPlaylistMenuItem)
        addPlaylist();
}

void QLPlaylistComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only playlists are ever asked to load; the tree items repaint themselves on changes.
    jassert (property != juce::Identifier ("load") || tree.hasType ("0"));
    juce::ignoreUnused (tree, property);
}

void QLPlaylistComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff1e1e1e));
    g.fillRect (getLocalBounds().reduced (5));
    g.setColour (juce::Colour (0xffe2e2e2));
    g.setFont (captionFont);
    g.drawSingleLineText ("NEW PLAYLIST", 55, 20);
}

void QLPlaylistComponent::resized()
{
    helpButton->setTopLeftPosition (7, 5);
    newPlaylistButton->setBounds (33, 5, 20, 20);
    treeView.setBounds (0, 30, getWidth(), juce::jmax (0, getHeight() - 30));
}
