/*
 * Draws one row of the preset tree and turns clicks and drops on it into changes of its node, rack
 * calls or global commands. The node's properties carry the state: "name" is the caption, "fave"
 * marks the autoload preset and "recid" is the number a load asks for. A menu answer arrives later
 * through a callback that looks the item up again before handleMenuResult acts on it. The drop
 * handlers do not test for a folder themselves; the two interest checks do that beforehand.
 */
#include "rack/window/QLVSTTreeItem.h"

#include "rack/assignment/QLPlugInAssignment.h"
#include "rack/controller/QLVSTHQController.h"
#include "sampler/pages/treeitems/QLTreeItemMoves.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

const juce::Identifier QLVSTTreeItem::folderType ("1");
const juce::Identifier QLVSTTreeItem::presetType ("0");

/** The folder icon and the autoload heart, shared by every item. */
struct QLVSTTreeItem::Icons
{
    // Only the proportions of these coordinates matter, since paintItem scales both shapes into
    // its icon area.
    Icons()
    {
        folder.startNewSubPath (0.0f, 3.0f);
        folder.lineTo (5.0f, 3.0f);
        folder.lineTo (7.0f, 5.0f);
        folder.lineTo (14.0f, 5.0f);
        folder.lineTo (14.0f, 13.0f);
        folder.lineTo (0.0f, 13.0f);
        folder.closeSubPath();

        heart.startNewSubPath (7.0f, 13.0f);
        heart.cubicTo (-3.0f, 6.0f, 2.0f, -1.0f, 7.0f, 3.5f);
        heart.cubicTo (12.0f, -1.0f, 17.0f, 6.0f, 7.0f, 13.0f);
        heart.closeSubPath();
    }

    juce::Path folder, heart;
};

namespace
{
// Looks at the node itself before its children and returns an invalid tree if none has the
// property. Presence alone counts, whatever the value.
juce::ValueTree findFave (const juce::ValueTree& node)
{
    if (node.hasProperty ("fave"))
        return node;
    for (const auto& child : node)
        if (auto found = findFave (child); found.isValid())
            return found;
    return {};
}
}

QLVSTTreeItem::QLVSTTreeItem (const juce::ValueTree& boundNode, juce::UndoManager* undo)
    : QLGenericTreeItem<QLVSTTreeItem> (boundNode, undo)
{
}

QLVSTTreeItem::~QLVSTTreeItem() = default;

bool QLVSTTreeItem::isPresetFile (const juce::String& path)
{
    return path.endsWithIgnoreCase (".vstpreset") || path.endsWithIgnoreCase (".dsppreset");
}

juce::ValueTree QLVSTTreeItem::findAutoloadItem() const
{
    return findFave (getNode().getRoot());
}

void QLVSTTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setFont (15.0f);
    if (isSelected())
        g.fillAll (juce::Colour (0xff0000ff).withAlpha (0.35f));

    // The icon area ends at x = 17, so the name drawn from x = 25 stays clear of it. A preset
    // without "fave" leaves the area empty.
    const juce::Rectangle<float> iconArea (3.0f, 3.0f, 14.0f, 14.0f);
    if (getNode().hasProperty ("fave"))
    {
        g.setColour (juce::Colour (0xffff0000));
        g.fillPath (icons->heart, icons->heart.getTransformToScaleToFit (iconArea, true));
    }
    if (isFolder())
    {
        g.setColour (juce::Colours::white);
        g.fillPath (icons->folder, icons->folder.getTransformToScaleToFit (iconArea, true));
    }

    g.setColour (juce::Colours::white);
    g.drawText (getNode().getProperty ("name").toString(), 25, 0, width - 25, height, juce::Justification::centredLeft, true);
}

void QLVSTTreeItem::itemClicked (const juce::MouseEvent& e)
{
    // Alt is tested first, so an Alt click never opens the menu. The nearest item with a rename
    // callback, from this one upwards, answers it; setting the callback on an ancestor thus serves
    // its whole branch.
    if (e.mods.isAltDown())
    {
        for (juce::TreeViewItem* item = this; item != nullptr; item = item->getParentItem())
            if (auto* treeItem = dynamic_cast<QLVSTTreeItem*> (item); treeItem != nullptr && treeItem->renameCallback)
            {
                treeItem->renameCallback();
                return;
            }
        return;
    }

    if (! e.mods.isPopupMenu() || isFolder())
        return;

    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Load this Preset"));
    menu.addSeparator();
    menu.addItem (3, TRANS ("Set to Autoload"));
    menu.addItem (4, TRANS ("Disable any Autoload Preset"));

    // The item may be rebuilt while the menu is up: the answer goes to its node's item then.
    auto* view = getOwnerView();
    const auto target = getNode();
    QLPlugInAssignment::showMenu (menu, [view = juce::Component::SafePointer<juce::TreeView> (view), target, this] (int result)
    {
        if (view == nullptr)
            return;
        // The captured pointer is only compared, not followed, until a row still in the view
        // proves equal to it.
        for (int i = 0; i < view->getNumRowsInTree(); ++i)
            if (auto* item = dynamic_cast<QLVSTTreeItem*> (view->getItemOnRow (i)); item == this && item->getNode() == target)
            {
                item->handleMenuResult (result);
                return;
            }
    }, false);
}

void QLVSTTreeItem::handleMenuResult (int result)
{
    switch (result)
    {
        case 1:
            // Without an existing controller the choice does nothing; the menu does not create
            // one.
            if (auto rack = QLVSTHQController::getInstanceIfCreated())
                rack->loadPresetById ((int) getNode().getProperty ("recid"));
            break;
        case 3:
        case 4:
        {
            // Both choices first clear the old mark, and 3 then sets the new one. If preset A has
            // "fave" and 3 is chosen on B, A loses both properties before B gets them. Choosing 3
            // on A itself clears and sets it again.
            if (auto previous = findAutoloadItem(); previous.isValid())
            {
                previous.removeProperty ("favestate", nullptr);
                previous.removeProperty ("fave", nullptr);
            }
            if (result == 3)
            {
                node.setProperty ("fave", 1, nullptr);
                node.setProperty ("favestate", 0, nullptr);
            }
            // The old holder may be another row, so the whole view is repainted.
            if (auto* view = getOwnerView())
                view->repaint();
            break;
        }
        default:
            break;
    }
}

void QLVSTTreeItem::itemDoubleClicked (const juce::MouseEvent&)
{
    // This is the command of the toolbar's Load button, so both ways of loading share one handler.
    if (! isFolder())
        if (auto* commands = QLGlobalCommandManager::get())
            commands->invokeDirectly (8355, false);
}

void QLVSTTreeItem::itemSelectionChanged (bool)
{
    // Commands can depend on the selection, so their buttons and menus are asked to refresh their
    // state.
    if (auto* commands = QLGlobalCommandManager::get())
        commands->commandStatusChanged();
}

bool QLVSTTreeItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    // The text must match what getDragSourceDescription returns.
    return isFolder() && details.description.toString() == "pluginpreset";
}

void QLVSTTreeItem::itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex)
{
    auto* view = getOwnerView();
    if (view == nullptr)
        return;

    // The nodes are collected before anything moves, because moving them can rebuild the items and
    // change the selection being read.
    juce::Array<juce::ValueTree> moved;
    for (int i = 0; i < view->getNumSelectedItems(); ++i)
        if (auto* item = dynamic_cast<QLVSTTreeItem*> (view->getSelectedItem (i)))
            moved.add (item->getNode());

    moveSelectedTreeItems (*view, moved, node, insertIndex, getUndoManager());
}

bool QLVSTTreeItem::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! isFolder())
        return false;
    // One preset file is enough to accept a mixed drag; filesDropped skips the others.
    for (const auto& file : files)
        if (isPresetFile (file))
            return true;
    return false;
}

void QLVSTTreeItem::filesDropped (const juce::StringArray& files, int insertIndex)
{
    for (const auto& path : files)
    {
        if (! isPresetFile (path))
            continue;

        const juce::File file (path);
        juce::ValueTree preset (presetType);
        preset.setProperty ("name", file.getFileNameWithoutExtension(), nullptr);
        // The index advances only for accepted files: dropping a.vstpreset, b.txt and c.dsppreset
        // at 2 puts a at 2 and c at 3.
        node.addChild (preset, insertIndex, nullptr);
        // A listener on the tree has to assign "recid" during addChild. The file path is set
        // afterwards, when the preset already has its number.
        jassert ((int) preset.getProperty ("recid") > 0);
        preset.setProperty ("presetfile", file.getFullPathName(), nullptr);
        ++insertIndex;
    }
}
