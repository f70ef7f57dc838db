/*
 * Shows a spot list as rows and carries out edits, drops, exports and the import on it. The value
 * tree under spotRoot is the data, and the row objects are a disposable picture of it: the view's
 * editing methods change value trees, in several cases pass them to QLSpotManager if an instance
 * exists, and then call refresh(). That call deletes the rows below the root and builds them
 * again, so row pointers do not outlive it, while value tree handles do. Commands take their
 * subject from the first selected row or from getTopSelectedRows().
 */
#include "spotting/views/QLTreeView.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "platform/xml/QLXmlSource.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/spotlists/QLSpotListFormats.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"

#include <boost/make_shared.hpp>

namespace
{
void logViewAssertion (int line, const char* what)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in QLTreeView.cpp:" + juce::String (line) + ": " + what);
}

// ValueTree equality means the same underlying node, not equal content, so a copy with identical
// properties does not count as the ancestor.
bool rowTreeIsSameOrBelow (const juce::ValueTree& tree, const juce::ValueTree& ancestor)
{
    for (auto level = tree; level.isValid(); level = level.getParent())
        if (level == ancestor)
            return true;
    return false;
}

/** The row's folder tree: a folder row's own, an item row's parent. */
juce::ValueTree folderTreeOf (const QLDBTreeItem& row)
{
    return row.isFolderRow() ? row.getTree() : row.getTree().getParent();
}
}

QLSpotViewServices& QLSpotViewServices::get()
{
    static QLSpotViewServices services;
    return services;
}

//==============================================================================
QLTreeView::QLTreeView()
{
    setName ("QLTreeView");
    setMultiSelectEnabled (true);
    setIndentSize (15);
}

QLTreeView::QLTreeView (std::shared_ptr<QLTreeBase> root, juce::ValueTree columns) : QLTreeView()
{
    // Columns go in first: no spot root is set yet, so setColumns() just stores them and the rows
    // are built once, by setSpotRoot().
    setColumns (std::move (columns));
    setSpotRoot (std::move (root));
}

QLTreeView::~QLTreeView()
{
    // A queued update must not reach a half-destroyed view. The root row is then detached because
    // TreeView holds a plain pointer to it, while rootRow owns it.
    cancelPendingUpdate();
    setRootItem (nullptr);
}

void QLTreeView::setColumns (juce::ValueTree columns)
{
    columnTree = columns.isValid() ? columns : juce::ValueTree ("spottingcolumns");
    // Rows receive the column tree when they are constructed, so new columns mean building them
    // again from the same root.
    if (spotRoot != nullptr)
        setSpotRoot (spotRoot);
}

void QLTreeView::setSpotRoot (std::shared_ptr<QLTreeBase> root)
{
    // The view lets go of the old root row before that row is deleted; the other order would leave
    // it with a dangling pointer. A null root ends with an empty view.
    setRootItem (nullptr);
    rootRow.reset();
    spotRoot = std::move (root);

    if (spotRoot == nullptr)
        return;

    rootRow = std::make_unique<QLDBTreeItem> (spotRoot, columnTree);
    setRootItem (rootRow.get());
    setRootItemVisible (false);
    rootRow->setOpen (true);
}

//==============================================================================
void QLTreeView::rebuildItemKeepingOpenness (juce::TreeViewItem* row)
{
    if (row == nullptr)
        return;

    // Openness, selection and scroll position are saved first, because clearSubItems() deletes the
    // row objects that hold them. Pointers to rows below this one are dead afterwards; the row
    // itself survives.
    auto state = getOpennessState (true);
    row->clearSubItems();
    row->treeHasChanged();
    // TreeViewItem calls this hook by itself only when openness changes. Here it stays the same,
    // so the hook is called by hand with the present state.
    row->itemOpennessChanged (row->isOpen());
    if (state != nullptr)
        restoreOpennessState (*state, true);
}

void QLTreeView::refresh()
{
    rebuildItemKeepingOpenness (rootRow.get());
}

void QLTreeView::reloadFromSpotManager()
{
    if (auto* manager = QLSpotManager::getInstanceWithoutCreating(); manager != nullptr && spotRoot != nullptr)
        manager->reloadFolder (spotRoot->getNode());
    refresh();
}

void QLTreeView::refreshSelectedFolder()
{
    auto* row = getNumSelectedItems() > 0 ? getSelectedItem (0) : rootRow.get();
    rebuildItemKeepingOpenness (row);
}

//==============================================================================
juce::Array<juce::ValueTree> QLTreeView::getSelectedTrees() const
{
    juce::Array<juce::ValueTree> trees;
    for (int i = 0; i < getNumSelectedItems(); ++i)
        if (auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (i)))
            trees.add (row->getTree());
    return trees;
}

// Gives each subject of a command once: with a folder and an item directly in it both selected,
// only the folder is returned, since handling the folder covers the item. Removal, drops and the
// transferred flag rely on this.
juce::Array<QLDBTreeItem*> QLTreeView::getTopSelectedRows() const
{
    // The hidden root row is marked selected after a drop; it is never one of the rows a command
    // works on, and it does not hide the top-level rows below it.
    juce::Array<QLDBTreeItem*> rows;
    for (int i = 0; i < getNumSelectedItems(); ++i)
        if (auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (i)); row != nullptr && row != rootRow.get())
            if (auto* parent = row->getParentItem(); parent == nullptr || parent == rootRow.get() || ! parent->isSelected())
                rows.add (row);
    return rows;
}

// Looks only among the root's direct children and compares the translated title exactly, so a
// folder of that name deeper down is not reused. Creating the folder rebuilds the rows, so row
// pointers taken before the call must not be used after it.
juce::ValueTree QLTreeView::getOrCreateUnsortedFolder()
{
    if (spotRoot == nullptr)
    {
        logViewAssertion (__LINE__, "no root row");
        return {};
    }

    const auto title = TRANS ("Unsorted Files");
    auto root = spotRoot->getNode();
    for (const auto& child : root)
        if (child.hasType ("f") && child["title"].toString() == title)
            return child;

    juce::ValueTree folder ("f");
    folder.setProperty ("title", title, nullptr);
    root.appendChild (folder, nullptr);
    refresh();

    for (int i = root.getNumChildren(); --i >= 0;)
        if (root.getChild (i).hasType ("f") && root.getChild (i)["title"].toString() == title)
            return root.getChild (i);
    return folder;
}

// A selected folder is the target itself, a selected item stands for the folder that holds it.
// With nothing selected, useUnsorted decides between the unsorted folder and the root.
juce::ValueTree QLTreeView::getTargetFolder (bool useUnsorted)
{
    if (auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (0)))
        return folderTreeOf (*row);

    if (useUnsorted)
        return getOrCreateUnsortedFolder();
    return spotRoot != nullptr ? spotRoot->getNode() : juce::ValueTree();
}

juce::ValueTree QLTreeView::findItemByRecId (int recordId)
{
    if (recordId <= 0 || spotRoot == nullptr)
        return {};
    return findSpotItemByRecId (recordId, spotRoot->getNode());
}

// For a selected item this is the title of its folder, not of the item.
juce::String QLTreeView::getSelectedTitle()
{
    if (auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (0)))
        return folderTreeOf (*row)["title"].toString();
    return {};
}

bool QLTreeView::isFirstSelectedFolder() const
{
    auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (0));
    return row != nullptr && row->isFolderRow();
}

std::shared_ptr<QLSpotItem> QLTreeView::getFirstSelectedSpotItem() const
{
    auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (0));
    return row != nullptr ? std::dynamic_pointer_cast<QLSpotItem> (row->getTreeNode()) : nullptr;
}

// Folds the selection into 0 for not transferred, 1 for transferred and 2 for mixed. Items flagged
// 1, 1, 0 set the state to 1, keep it, then differ and return 2. An empty selection gives 0.
int QLTreeView::getSelectionTransferredState()
{
    auto* manager = QLSpotManager::getInstanceWithoutCreating();
    // Marks that no row has been counted yet; without it the first row would be compared with a
    // state that no row gave.
    int state = -3;

    for (int i = 0; i < getNumSelectedItems(); ++i)
    {
        auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (i));
        if (row == nullptr)
            continue;

        int rowState = 0;
        if (row->isFolderRow())
        {
            // The value -2, also used when there is no manager, counts as not transferred, while
            // -1 makes the whole selection mixed at once.
            const int folder = manager != nullptr ? manager->getFolderTransferState ((int) row->getTree().getProperty ("recid", -1)) : -2;
            rowState = folder == -2 ? 0 : folder;
        }
        else
        {
            rowState = (bool) row->getTree().getProperty ("flag", false) ? 1 : 0;
        }

        if (rowState == -1 || (state != -3 && rowState != state))
            return 2;
        state = rowState;
    }

    return state == -3 ? 0 : state;
}

// Several triggers before the message loop gets here cost one round of notifications.
// commandStatusChanged() makes the command manager query the state of its commands again.
void QLTreeView::handleAsyncUpdate()
{
    transferredStateChanged (getSelectionTransferredState());
    auto* first = dynamic_cast<QLDBTreeItem*> (getSelectedItem (0));
    singleFolderSelected (getNumSelectedItems() == 1 && first != nullptr && first->isFolderRow());
    selectionChanged();
    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void QLTreeView::mouseDown (const juce::MouseEvent& e)
{
    // A disabled view (or one inside a disabled panel) keeps its selection.
    for (juce::Component* level = this; level != nullptr; level = level->getParentComponent())
        if (! level->isEnabled())
            return;

    juce::TreeView::mouseDown (e);
    clearSelectedItems();
}

//==============================================================================
QLDBTreeItem* findRowForTree (juce::TreeViewItem* row, const juce::ValueTree& tree)
{
    auto* spotRow = dynamic_cast<QLDBTreeItem*> (row);
    if (spotRow == nullptr)
        return nullptr;
    if (spotRow->getTree() == tree)
        return spotRow;
    // The walk covers existing row objects, so a node under a folder whose rows have not been
    // built is not found.
    for (int i = 0; i < row->getNumSubItems(); ++i)
        if (auto* found = findRowForTree (row->getSubItem (i), tree))
            return found;
    return nullptr;
}

// Unlike findRowForTree(), this also descends through rows of other types. The match becomes the
// only selected row.
bool selectItemForTree (QLTreeView& view, juce::TreeViewItem* row, const juce::ValueTree& tree)
{
    if (row == nullptr)
        return false;

    if (auto* spotRow = dynamic_cast<QLDBTreeItem*> (row); spotRow != nullptr && spotRow->getTree() == tree)
    {
        row->setSelected (true, true);
        view.scrollToKeepItemVisible (row);
        return true;
    }

    for (int i = 0; i < row->getNumSubItems(); ++i)
        if (selectItemForTree (view, row->getSubItem (i), tree))
            return true;
    return false;
}

void QLTreeView::addNewFolder()
{
    auto* reference = dynamic_cast<QLDBTreeItem*> (getSelectedItem (0));
    if (reference == nullptr)
        reference = rootRow.get();
    if (reference == nullptr)
    {
        logViewAssertion (__LINE__, "no root row");
        return;
    }

    juce::ValueTree folder ("f");
    folder.setProperty ("title", "Untitled Folder", nullptr);

    // A folder row takes the new folder as its first child, an item row as its next sibling: with
    // the item at index 2 the folder goes to index 3.
    auto tree = reference->getTree();
    if (reference->isFolderRow())
        tree.addChild (folder, 0, nullptr);
    else
        tree.getParent().addChild (folder, tree.getParent().indexOf (tree) + 1, nullptr);

    refresh();

    // The folder that holds the new one is opened, so that its row exists to be selected.
    for (auto* row = findRowForTree (rootRow.get(), folder.getParent()); row != nullptr; row = nullptr)
        row->setOpen (true);
    selectItemForTree (*this, rootRow.get(), folder);
}

void QLTreeView::removeSelected()
{
    auto* manager = QLSpotManager::getInstanceWithoutCreating();
    juce::Array<juce::ValueTree> trees;
    for (auto* row : getTopSelectedRows())
        trees.add (row->getTree());

    for (auto tree : trees)
    {
        // The manager is given the node before this loop takes it out of its folder. If the node
        // is already detached afterwards, removeChild() on the invalid parent does nothing.
        if (manager != nullptr)
            manager->deleteTree (tree);
        tree.getParent().removeChild (tree, nullptr);
    }
    refresh();
}

void QLTreeView::setFolderTransferPath (juce::ValueTree folder, const juce::String& path)
{
    if (! folder.hasType ("f"))
    {
        logViewAssertion (__LINE__, "a transfer path is a folder's");
        return;
    }

    folder.setProperty ("xferpath", path, nullptr);
    if (auto* manager = QLSpotManager::getInstanceWithoutCreating())
        manager->updateFolder (folder);
    refresh();
}

void QLTreeView::clearFolderTransferPaths()
{
    auto* manager = QLSpotManager::getInstanceWithoutCreating();
    // All selected rows are visited, not just the top ones: clearing a folder leaves its
    // subfolders' paths alone, so a selected subfolder has to be handled itself.
    for (auto tree : getSelectedTrees())
    {
        if (! tree.hasType ("f"))
            continue;
        tree.setProperty ("xferpath", juce::String(), nullptr);
        if (manager != nullptr)
            manager->updateFolder (tree);
    }
    refresh();
}

void setTransferredFlagAction (bool value, QLTreeBase& item)
{
    item.setTransferredFlag (value);
    if (auto* manager = QLSpotManager::getInstanceWithoutCreating())
        manager->setTransferred (item.getNode());
}

void setTransferredFlagForSelection (QLTreeView& view, bool flag)
{
    auto* manager = QLSpotManager::getInstanceWithoutCreating();
    const auto setItem = [manager, flag] (juce::ValueTree item)
    {
        item.setProperty ("flag", flag, nullptr);
        if (manager != nullptr)
            manager->setTransferred (item);
    };

    for (auto* row : view.getTopSelectedRows())
    {
        // The try block sits inside the loop, so a standard exception in one row is logged and
        // shown, and the remaining rows are still processed. Items of that folder handled before
        // the exception keep their new flag.
        try
        {
            if (row->isFolderRow())
                forEachSpotItem (row->getTree(), setItem);
            else
                setItem (row->getTree());
        }
        catch (const std::exception& e)
        {
            const auto text = TRANS ("An exception was thrown while processing the copies. Reason:") + QLUTF8Text::toString (e.what());
            juce::Logger::writeToLog (text);
            QLAlertPresenter::showMessage (TRANS ("Transfer Exception"), text);
        }
    }

    view.refresh();
}

//==============================================================================
void QLTreeView::handleDrop (juce::ValueTree target, int index, bool copy, juce::Component* source,
                             const juce::DragAndDropTarget::SourceDetails& details)
{
    if (! target.isValid())
        return;

    const auto addRecords = [this, &target, &index]
    {
        auto records = draggedRecordsProvider();
        if (records == nullptr)
            return;
        for (int i = 0; i < records->count(); ++i)
        {
            const auto value = records->getValueAt (i);
            if (value == nullptr || CFGetTypeID (value) != CFDictionaryGetTypeID())
                continue;
            CFRetain (value);
            bool added = false;
            if (! addSpotItemFromMetadata (boost::make_shared<QLCFDictionary> ((CFDictionaryRef) value), target, index, added).isValid())
                break;
            // Only a record reported as added moves the position on, so three added from index 2
            // are inserted at 2, 3 and 4, in drag order. The value -1 is no position to count from
            // and stays as it is.
            if (added && index != -1)
                ++index;
        }
    };

    if (details.description.toString() == "KVDRAG" && draggedRecordsProvider != nullptr)
    {
        addRecords();
    }
    else if (source == this)
    {
        auto* manager = QLSpotManager::getInstanceWithoutCreating();
        juce::Array<juce::ValueTree> moved;
        for (auto* row : getTopSelectedRows())
            if (row->getTree() != target)
                moved.add (row->getTree());

        for (auto node : moved)
        {
            if (copy)
            {
                // The manager takes a detached copy: the dragged node stays where it is.
                if (manager != nullptr)
                    manager->copyTree (node.createCopy(), target, index);
                continue;
            }

            // Never into the node itself or below it.
            if (rowTreeIsSameOrBelow (target, node))
                continue;

            auto parent = node.getParent();
            if (parent == target)
            {
                const int from = parent.indexOf (node);
                // moveChild() expects the index as it is after the removal. With children A, B, C,
                // D, dropping A before D gives from 0 and index 3, so to becomes 2 and the order
                // is B, C, A, D. A negative index means the last place.
                int to = index;
                if (to < 0)
                    to = parent.getNumChildren() - 1;
                else if (from < to)
                    --to;
                parent.moveChild (from, to, nullptr);
            }
            else
            {
                // A value tree node can have only one parent, so it is taken out before it is
                // added elsewhere; the handle in the loop keeps it alive in between.
                parent.removeChild (node, nullptr);
                target.addChild (node, index, nullptr);
            }
        }
    }
    else if (dynamic_cast<juce::TableListBox*> (source) != nullptr && draggedRecordsProvider != nullptr)
    {
        addRecords();
    }

    refresh();
    if (rootRow != nullptr)
        rootRow->setSelected (true, false);
}

// Offers the selected sounds to other programs as files, all or none: with five items and one file
// missing, the drag is refused and the caller's list stays untouched.
bool QLTreeView::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                       juce::StringArray& files, bool& canMoveFiles)
{
    if (details.sourceComponent.get() != this || getNumSelectedItems() == 0)
        return false;

    auto& services = QLSpotViewServices::get();
    juce::Array<juce::ValueTree> items;
    for (auto* row : getTopSelectedRows())
    {
        if (row->isFolderRow())
        {
            auto snapshot = spotFolderFromTree (row->getTree());
            auto walk = snapshot != nullptr ? snapshot->createIterator() : QLTreeNodeIterator (nullptr);
            for (auto node = walk.getCurrent(); node != nullptr; node = walk.next())
                if (node->isItem())
                    items.add (node->getNode());
        }
        else
        {
            items.add (row->getTree());
        }
    }

    int missing = 0;
    juce::StringArray found;
    for (const auto& item : items)
    {
        const auto stored = item["sourcefile"].toString();
        // Without the resolveFile callback only an absolute path is tried, because juce::File
        // expects one. lookUpFile gets its turn when that result does not exist.
        auto file = services.resolveFile != nullptr ? services.resolveFile (stored)
                                                    : (juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File());
        if (! file.existsAsFile() && services.lookUpFile != nullptr)
            file = services.lookUpFile (stored);
        if (file.existsAsFile())
            found.add (file.getFullPathName());
        else
            ++missing;
    }

    if (missing > 0 || found.isEmpty())
        return false;

    files = found;
    // The receiver is not allowed to move the files, since the spot items still refer to them.
    canMoveFiles = false;
    return true;
}

// Mirrors a directory and its subdirectories as nested folders, each with its own directory as
// xferpath; sound files are not added.
void addFolderTreeForDirectory (const juce::File& directory, juce::ValueTree target, int index)
{
    if (directory.isHidden() || directory.getFileName().startsWithChar ('.') || ! target.isValid())
        return;

    juce::ValueTree folder ("f");
    folder.setProperty ("title", directory.getFileName(), nullptr);
    folder.setProperty ("xferpath", directory.getFullPathName(), nullptr);
    target.addChild (folder, index, nullptr);

    // Skipped directories use up a number too. If the first entry is skipped, the next gets
    // position 1 in an empty folder; addChild() appends when the index is past the end, so the
    // order still follows the iteration.
    int position = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (directory, false, "*", juce::File::findDirectories))
        addFolderTreeForDirectory (entry.getFile(), folder, position++);
}

// Ids are given after the recursion, so children come before their folder. With the counter at 0,
// a folder A holding x and y, followed by an item B, gives x 1, y 2, A 3 and B 4. The shared
// counter keeps ids unique across submenus, and 0 stays free because PopupMenu returns it when
// nothing is chosen.
juce::PopupMenu buildSpotTreeMenu (const juce::ValueTree& tree, int& counter, std::map<int, int>& idToRecId)
{
    juce::PopupMenu menu;

    for (const auto& child : tree)
    {
        auto childMenu = buildSpotTreeMenu (child, counter, idToRecId);
        ++counter;
        idToRecId[counter] = (int) child.getProperty ("recid", 0);

        if (childMenu.getNumItems() > 0)
            menu.addSubMenu (child["title"].toString(), childMenu, true, nullptr, false, counter);
        else
            menu.addItem (counter, child["title"].toString(), true, false);
    }

    return menu;
}

//==============================================================================
// Exports and the import.
juce::ValueTree QLTreeView::getExportFolder()
{
    juce::ValueTree tree;
    if (auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (0)))
        tree = row->getTree();
    else if (spotRoot != nullptr)
        tree = spotRoot->getNode();

    return tree.hasType ("i") ? tree.getParent() : tree;
}

// The folder is looked up after the chooser closes, and build runs only with a file and a valid
// folder, so a cancelled dialog writes nothing.
void QLTreeView::exportWith (const juce::String& title, const juce::String& extension,
                             const std::function<juce::String (juce::ValueTree)>& build)
{
    QLChooserRequest request;
    request.title = TRANS (title);
    request.mode = QLChooserRequest::Mode::save;
    request.warnAboutOverwriting = true;
    auto file = QLChooserPresenter::chooseOne (request);
    if (file == juce::File())
        return;

    // The extension is added to the full name, not swapped: list.v2 becomes list.v2.html.
    if (! file.hasFileExtension (extension))
        file = file.getSiblingFile (file.getFileName() + "." + extension);

    const auto folder = extension == "txt" ? getTargetFolder (false) : getExportFolder();
    if (! folder.isValid())
        return;

    QLSpotListFormats::writeReplacing (file, build (folder));
}

void QLTreeView::exportHtml()
{
    exportWith ("Export HTML", "html", [] (juce::ValueTree folder)
    {
        auto snapshot = spotFolderFromTree (folder);
        if (snapshot == nullptr)
            return juce::String();

        // Each sound under the path it has on this machine when the linker finds it.
        auto& services = QLSpotViewServices::get();
        auto walk = snapshot->createIterator();
        for (auto node = walk.getCurrent(); node != nullptr; node = walk.next())
            if (auto item = std::dynamic_pointer_cast<QLSpotItem> (node); item != nullptr && services.resolveFile != nullptr)
                if (const auto resolved = services.resolveFile (item->getSourceFile()); resolved.existsAsFile())
                    item->setSourceFile (resolved.getFullPathName());

        return QLSpotListFormats::htmlPage (*snapshot);
    });
}

void QLTreeView::exportText()
{
    exportWith ("Export Text", "txt", [] (juce::ValueTree folder)
    {
        auto snapshot = spotFolderFromTree (folder);
        juce::String text;
        if (snapshot != nullptr)
            snapshot->writeText (text, {});
        return text;
    });
}

void QLTreeView::exportXml()
{
    exportWith ("Export XML", "xml", [] (juce::ValueTree folder)
    {
        auto snapshot = spotFolderFromTree (folder);
        if (snapshot == nullptr)
            return juce::String();
        auto document = QLSpotListFormats::spottingListDocument (*snapshot, juce::Time::getCurrentTime());
        juce::XmlElement::TextFormat format;
        // A limit of 1048576 characters keeps the attributes of an element from being wrapped over
        // several lines at ordinary lengths.
        format.lineWrapLength = 1 << 20;
        return document->toString (format);
    });
}

void QLTreeView::exportEncryptedXml()
{
    exportWith ("Export QLXML", "sxml", [] (juce::ValueTree folder)
    {
        auto snapshot = spotFolderFromTree (folder);
        return snapshot != nullptr ? QLSpotListFormats::encodeSxml (QLSpotListFormats::legacyXmlText (*snapshot))
                                   : juce::String();
    });
}

void QLTreeView::importEncryptedXml()
{
    QLChooserRequest request;
    request.title = TRANS ("Import QLXML");
    request.patterns = "*.sxml";
    request.mode = QLChooserRequest::Mode::openFiles;
    const auto file = QLChooserPresenter::chooseOne (request);
    if (file == juce::File())
        return;

    // The size is tested before loading, so an oversized file is not read into memory and goes on
    // as empty text.
    const auto text = file.getSize() <= (juce::int64) QLSpotListFormats::maxSxmlSize * 2
                          ? QLSpotListFormats::decodeSxml (file.loadFileAsString()) : juce::String();
    const QLXmlSource source (file.getFullPathName());
    auto document = QLSpotListFormats::parseLegacyXml (text);
    // The spot list has not been touched up to here, so a failed parse leaves it as it was.
    if (document == nullptr)
    {
        QLAlertPresenter::showMessage (TRANS ("Import Error"), TRANS ("Unable to import"));
        return;
    }

    juce::ValueTree target;
    if (auto* row = dynamic_cast<QLDBTreeItem*> (getSelectedItem (0)))
        target = folderTreeOf (*row);
    else if (spotRoot != nullptr)
        target = spotRoot->getNode();

    importIntoFolder (*document, target);
}

// False means the folder was invalid and nothing was imported; true means the element was handed
// on and the rows were rebuilt.
bool QLTreeView::importIntoFolder (const juce::XmlElement& element, juce::ValueTree folder)
{
    if (! folder.isValid())
        return false;

    QLSpotListFormats::importFolderElement (element, folder);
    refresh();
    return true;
}
