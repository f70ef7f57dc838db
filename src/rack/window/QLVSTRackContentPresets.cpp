// The rack content's preset side: saving, loading, the autoload guard, the preset tree's folder
// actions and preset files dropped in or dragged out.

#include "rack/window/QLVSTRackContentComponent.h"
#include "platform/files/FileReplacement.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/state/RackStatePlist.h"
#include "rack/window/QLVSTTreeItem.h"
#include "rack/window/RackPresetBackDrop.h"

namespace
{
// The load signals return their error as a var; callers pass its text here only when the result is
// present and not void.
void showTemporaryError (const juce::String& text)
{
    QLAlert alert;
    alert.title = "Temporary Error Message";
    alert.text = text;
    alert.icon = QLAlert::Icon::none;
    QLAlertPresenter::current().show (alert);
}

bool isPreset (const juce::ValueTree& node)  { return node.hasType (QLVSTTreeItem::presetType); }
bool isFolder (const juce::ValueTree& node)  { return node.hasType (QLVSTTreeItem::folderType); }

// Depth-first search through the view's items, not the tree nodes. Only folders can match, so a
// preset that carries the same recid is passed over. A null item or one of another class ends its
// branch, so an empty view returns null.
QLVSTTreeItem* findFolder (juce::TreeViewItem* item, int recid)
{
    auto* treeItem = dynamic_cast<QLVSTTreeItem*> (item);
    if (treeItem == nullptr)
        return nullptr;
    if (treeItem->isFolder() && (int) treeItem->getNode().getProperty ("recid") == recid)
        return treeItem;
    for (int i = 0; i < item->getNumSubItems(); ++i)
        if (auto* found = findFolder (item->getSubItem (i), recid))
            return found;
    return nullptr;
}
}

//==============================================================================
void QLVSTRackContentComponent::checkAutoloadCrash (const juce::ValueTree& tree)
{
    // The view keeps only a plain pointer to its root item, so it is detached before the old root
    // is deleted.
    presetView->setRootItem (nullptr);
    presetRoot.reset();
    if (presetTree.isValid())
        presetTree.removeListener (this);
    // The listener is registered through the presetTree handle itself. It is taken off before the
    // handle is pointed at the new tree and put on again afterwards, so repeated calls leave one
    // registration.
    presetTree = tree;
    presetTree.addListener (this);

    presetRoot = std::make_unique<QLVSTTreeItem> (presetTree, &undoManager);
    presetView->setRootItem (presetRoot.get());
    presetRoot->setOpen (true);
    // The root item keeps this callback, so it holds a weak pointer and does nothing once the
    // content is gone.
    juce::WeakReference<QLVSTRackContentComponent> weakThis (this);
    presetRoot->setRenameCallback ([weakThis]
    {
        if (weakThis != nullptr)
            weakThis->backDrop->startRenaming (weakThis->presetView->getSelectedItem (0));
    });

    auto autoload = presetRoot->findAutoloadItem();
    if (! autoload.isValid())
        return;

    // Holding the skip keys passes over the autoload for this opening only: neither property is
    // touched, so the preset remains marked.
    if (autoloadSkipKeys != nullptr && autoloadSkipKeys())
        return;

    // A value of 1 here was left by an autoload that never reached the reset in loadPresetAsync.
    // Both marks are removed and nothing is loaded, but the preset itself stays in the tree.
    if ((int) autoload.getProperty ("favestate") == 1)
    {
        QLAlert alert;
        alert.title = TRANS ("Autoload State");
        alert.text = TRANS ("The autoload state wasn't reset properly.  Possibly because the plugins crashed, "
                            "so autoloading of this preset has been removed for now.");
        alert.buttons = { TRANS ("OK") };
        alert.icon = QLAlert::Icon::none;
        QLAlertPresenter::current().ask (alert);
        autoload.removeProperty ("favestate", nullptr);
        autoload.removeProperty ("fave", nullptr);
        return;
    }

    // "favestate" stays 1 until the preset's plug-ins have opened (the end of loadPresetAsync):
    // a crash while they open leaves it set for the next opening to find.
    autoload.setProperty ("favestate", 1, nullptr);
    // Remembered because the load only gets posted: loadPresetAsync compares its node with this
    // one, so that finishing some other preset does not lift the guard.
    guardedAutoload = autoload;
    loadPresetFromItem (autoload);

    jassert (presetRoot->getNode() == tree);
}

// Adds a preset node beside the selection, lets the store give it a row id, then saves the rack
// into that row. A selected preset at index 2 puts the new one at position 3 of the same folder. A
// selected folder takes it as its first child, and with nothing selected it goes first in the
// root.
void QLVSTRackContentComponent::savePresetAs (const juce::String& name)
{
    jassert (presetTree.isValid());

    auto folder = presetTree;
    int position = 0;

    if (presetView->getNumSelectedItems() > 0)
        if (auto* item = dynamic_cast<QLVSTTreeItem*> (presetView->getSelectedItem (0)))
        {
            const auto selected = item->getNode();
            if (isPreset (selected))
            {
                folder = selected.getParent();
                jassert (folder.isValid());
                position = folder.indexOf (selected) + 1;
            }
            else
            {
                folder = selected;
            }
        }

    jassert (folder.isValid());
    jassert (isFolder (folder));

    juce::ValueTree preset (QLVSTTreeItem::presetType);
    preset.setProperty ("name", name, nullptr);
    folder.addChild (preset, position, nullptr);

    // The preset store gives the new node its row as it is added: one it could not store (a
    // full disk) is taken out again rather than shown as saved.
    if ((int) preset.getProperty ("recid", 0) <= 0)
    {
        folder.removeChild (preset, nullptr);
        QLAlertPresenter::showMessage (TRANS ("Write Error"), TRANS ("The preset could not be saved: the preset database could not store it."));
        return;
    }
    // Made current before the save, so that a later saveRack() writes to this same row.
    currentPreset = preset;
    savePreset ((int) preset.getProperty ("recid", 0));
    commandStatesChanged();
}

// Writes over the row of the current preset. There is none after a file has been dropped or the
// current preset deleted, and then nothing is saved.
void QLVSTRackContentComponent::saveRack()
{
    if (currentPreset.isValid())
        savePreset ((int) currentPreset.getProperty ("recid", 0));
}

void QLVSTRackContentComponent::runSaveAsDialog()
{
    QLAlert alert;
    alert.title = TRANS ("Save Preset");
    alert.icon = QLAlert::Icon::question;
    alert.buttons = { TRANS ("Cancel"), TRANS ("Save") };
    alert.fields.push_back (QLAlertField::textField ("presetname", TRANS ("Preset Name")));

    // Save stands at index 1 of the button list; any other answer leaves without saving. An empty
    // name is dropped without a message.
    if (QLAlertPresenter::current().askForm (alert) != 1)
        return;
    if (const auto* field = alert.field ("presetname"); field != nullptr && field->text.isNotEmpty())
        savePresetAs (field->text);
}

// Does not load directly. It writes a "load" property on the selected node, and
// valueTreePropertyChanged, listening on the whole preset tree, starts the load from there.
void QLVSTRackContentComponent::loadSelectedPreset()
{
    clearRack();
    jassert (presetView->getNumSelectedItems() == 1);

    if (auto* item = dynamic_cast<QLVSTTreeItem*> (presetView->getSelectedItem (0)))
    {
        auto node = item->getNode();
        jassert (isPreset (node));
        // Each request must change the property, even within one millisecond.
        const auto previous = (juce::int64) node.getProperty ("load", 0);
        node.setProperty ("load", juce::jmax (juce::Time::currentTimeMillis(), previous + 1), nullptr);
    }
}

// Called for property changes on nodes throughout the tree, because the listener sits on its root.
// Everything but "load" is ignored, including the "favestate" and "fave" changes made by the
// autoload guard.
void QLVSTRackContentComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property != juce::Identifier ("load"))
        return;

    jassert (isPreset (node));
    loadPresetFromItem (node);
}

// Empties the rack now and posts the actual load, so the method returns before the plug-ins open.
// The node is taken by value: the handle shares the underlying data and keeps it alive until then.
void QLVSTRackContentComponent::loadPresetFromItem (juce::ValueTree node)
{
    const auto name = node.getProperty ("name").toString();
    showBubble (TRANS ("Loading Rack Preset") + ":" + name);
    juce::Logger::writeToLog ("Loading Rack Preset:" + name);

    // Emptied before the rack is cleared and messages are dispatched below. A save handled in that
    // time finds no current preset and cannot write the emptied rack over the old one.
    currentPreset = {};
    clearRack();

    // What closing the plug-ins posted (deferred deletions, row updates) is handled first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    if (node.isValid())
    {
        // The content may be deleted before the message arrives; the weak pointer then turns the
        // callback into nothing.
        juce::WeakReference<QLVSTRackContentComponent> weakThis (this);
        juce::MessageManager::callAsync ([weakThis, node]
        {
            if (weakThis != nullptr)
                weakThis->loadPresetAsync (node);
        });
    }

    // Set before the posted load has run, so the commands already refer to the new preset.
    // loadPresetAsync does not change it.
    currentPreset = node;
    commandStatesChanged();
}

void QLVSTRackContentComponent::loadPresetAsync (juce::ValueTree node)
{
    // The result is empty when no handler is connected and void when there is nothing to report.
    // Any other value is shown as the error text.
    const auto result = loadPreset ((int) node.getProperty ("recid", 0));
    if (result.has_value() && ! result->isVoid())
        showTemporaryError (result->toString());

    // Reached after a reported error as well, since the guard is meant for loads that never
    // return. Both handles must refer to the same node, not just to equal contents.
    if (guardedAutoload.isValid() && guardedAutoload == node)
    {
        guardedAutoload.setProperty ("favestate", 0, nullptr);
        guardedAutoload = {};
    }
}

// Goes straight to the controller rather than through the content's signals, so it works before
// the rack window has connected them. Without a file or a controller it does nothing, and
// currentPreset stays as it was.
void QLVSTRackContentComponent::recallLastState()
{
    const auto file = QLApplication::getInstance()->getSupportFolder().getChildFile ("lastdspstate.plist");
    if (! file.existsAsFile())
        return;
    if (auto rack = QLVSTHQController::getInstanceIfCreated())
        rack->loadPresetFile (file);
}

//==============================================================================
bool QLVSTRackContentComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && QLVSTTreeItem::isPresetFile (files[0]);
}

// Reads and parses the file before touching the rack, so an unreadable, empty or unparseable file
// leaves the loaded plug-ins alone. Only the first path is used.
void QLVSTRackContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    juce::MemoryBlock bytes;
    if (! juce::File (files[0]).loadFileAsData (bytes) || bytes.isEmpty())
        return;

    auto state = rackStateFromPlist (bytes);
    if (state == nullptr)
        return;

    clearRack();
    // The new rack comes from a file and has no row in the preset store, so saveRack() must not
    // write it to the preset loaded before.
    currentPreset = {};
    const auto result = loadRackState (state);
    if (result.has_value() && ! result->isVoid())
        showTemporaryError (juce::JSON::toString (*result));
    commandStatesChanged();
}

// Writes each selected preset to a file in the temporary folder and hands over the paths. Items
// that cannot be written are skipped one by one, and the drag goes ahead if at least one file
// remains.
bool QLVSTRackContentComponent::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                                      juce::StringArray& files, bool& canMoveFiles)
{
    if (details.description.toString() != "pluginpreset" || ! presetTree.isValid())
        return false;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (int i = 0; i < presetView->getNumSelectedItems(); ++i)
    {
        auto* item = dynamic_cast<QLVSTTreeItem*> (presetView->getSelectedItem (i));
        if (item == nullptr)
            continue;
        if (item->isFolder())
        {
            jassertfalse;   // folders are not written out
            continue;
        }

        // An id of zero or less means the node has no stored row, so there is no data to export.
        const int recid = item->getNode().getProperty ("recid", -1);
        if (recid <= 0 || presetRecord == nullptr)
            continue;

        const auto record = presetRecord (recid);
        if (! record.isObject())
            continue;

        // The name comes from the database (typed, or imported from another one): it is made a
        // legal file name so the file stays inside the temporary folder.
        auto name = juce::File::createLegalFileName (record.getProperty ("name", "vstpreset").toString()).trim();
        // A name made only of dots, such as "..", would make a misleading file name, so it gets
        // the same default as an empty one.
        if (name.isEmpty() || name.containsOnly ("."))
            name = "vstpreset";
        const auto file = folder.getChildFile (name + ".dsppreset");
        // Checks the finished path as well as the name: anything that does not sit directly in the
        // temporary folder is skipped.
        if (file.getParentDirectory() != folder)
            continue;

        // Removes a file of that name from an earlier drag, so old contents are not left behind if
        // the write fails.
        file.deleteFile();
        const auto data = record.getProperty ("data", {}).toString();
        // Written as UTF-8 without a byte order mark, and the null line ending keeps the line
        // breaks found in the data.
        if (! writeFileWhole (file, [&data] (juce::OutputStream& out) { return out.writeText (data, false, false, nullptr); }))
            continue;

        // These are temporary copies, so the receiver may move them without taking anything from
        // the preset store.
        canMoveFiles = true;
        files.add (file.getFullPathName());
    }
    return ! files.isEmpty();
}

QLVSTTreeItem* QLVSTRackContentComponent::findFolderItem (int recid)
{
    return findFolder (presetView->getRootItem(), recid);
}

// After the import the whole tree is queried again and passed through checkAutoloadCrash, which
// rebuilds the view and also runs the autoload step again. With no controller connected the query
// has no result and the view stays as it is.
void QLVSTRackContentComponent::importLegacyPresets (const juce::File& file)
{
    if (presetView == nullptr || legacyImport == nullptr)
        return;

    legacyImport (file);
    if (const auto tree = presetTreeQuery(); tree.has_value() && tree->isValid())
        checkAutoloadCrash (*tree);
}

//==============================================================================
void QLVSTRackContentComponent::newFolder()
{
    if (! presetTree.isValid())
        return;

    // Chooses the place as savePresetAs does: first inside a selected folder, directly after a
    // selected preset, otherwise first in the root.
    auto folder = presetTree;
    int index = 0;
    if (auto* item = dynamic_cast<QLVSTTreeItem*> (presetView->getSelectedItem (0)))
    {
        const auto selected = item->getNode();
        if (item->isFolder())
            folder = selected;
        else
        {
            folder = selected.getParent();
            index = folder.indexOf (selected) + 1;
        }
    }

    juce::ValueTree created (QLVSTTreeItem::folderType);
    created.setProperty ("name", "Untitled Folder", nullptr);
    folder.addChild (created, index, nullptr);

    // The row id set while the node was being added is the key for finding its view item, which
    // then opens for renaming.
    if (auto* item = findFolderItem ((int) created.getProperty ("recid", 0)))
        backDrop->startRenaming (item);
}

void QLVSTRackContentComponent::deleteSelected()
{
    if (! QLAlertPresenter::askOkCancel (TRANS ("Delete Items"),
                                         TRANS ("This will delete the selected items, are you sure you want to continue?")))
        return;

    // Reduces the selection to its highest selected items, so nothing is deleted twice. The nodes
    // are collected before any removal, because removing them changes the view's items and
    // selection.
    juce::Array<juce::ValueTree> topmost;
    for (int i = 0; i < presetView->getNumSelectedItems(); ++i)
    {
        juce::TreeViewItem* top = presetView->getSelectedItem (i);
        // Climbs to the root without stopping at an unselected parent. With A and C selected in
        // A/B/C but not B, C still resolves to A, and A is listed once.
        for (auto* parent = top->getParentItem(); parent != nullptr; parent = parent->getParentItem())
            if (parent->isSelected())
                top = parent;
        if (auto* item = dynamic_cast<QLVSTTreeItem*> (top))
            topmost.addIfNotAlreadyThere (item->getNode());
    }

    // Sends the delete signals for a folder's contents before the one for the folder itself. It
    // leaves the tree alone, so the child loop never runs over a list that is changing; the node
    // is removed afterwards in one step.
    std::function<void (const juce::ValueTree&)> deleteDepthFirst = [&] (const juce::ValueTree& node)
    {
        if (isFolder (node))
        {
            for (const auto& child : node)
                deleteDepthFirst (child);
            deleteFolder ((int) node.getProperty ("recid", 0));
        }
        else
        {
            deletePreset ((int) node.getProperty ("recid", 0));
        }
    };

    for (auto node : topmost)
    {
        deleteDepthFirst (node);
        // A current preset anywhere below the deleted node counts too, at any depth. Without this,
        // saveRack() would write to a row that has been deleted.
        if (currentPreset.isValid() && (currentPreset == node || currentPreset.isAChildOf (node)))
            currentPreset = {};
        node.getParent().removeChild (node, nullptr);
    }
    commandStatesChanged();
}
