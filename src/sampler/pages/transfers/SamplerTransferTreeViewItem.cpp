/*
 * Draws the rows of the transfer list and answers their clicks, menus and drags. A row reads its
 * path and state from its node when needed, and finds the double-click callback and the command
 * manager by climbing to the topmost transfer item. Revealing a file ends in
 * revealTransferredFile, whether it comes from the menu's callback or from itemMenuChosen. A drag
 * starts with a small description object, which filesForExternalDrag later checks before gathering
 * files from the tree's selection.
 */
#include "sampler/pages/transfers/SamplerTransferTreeViewItem.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/theme/QLSamplerFonts.h"

namespace
{
void revealTransferredFile (const juce::String& path)
{
    // juce::File expects an absolute path, so anything else becomes an empty File, which fails the
    // existence test and leads to the message. A folder fails it too.
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    if (file.existsAsFile())
        QLLauncher::current().revealFile (file);
    else
        QLAlertPresenter::showMessage (TRANS ("File not found"),
                                       TRANS ("The file is no longer available, double check the transfer drive is mounted"),
                                       QLAlert::Icon::info);
}
}

SamplerTransferTreeViewItem::SamplerTransferTreeViewItem (const juce::ValueTree& tree, juce::UndoManager* undo)
    : QLGenericTreeItem (tree, undo)
{
}

juce::String SamplerTransferTreeViewItem::displayName (const juce::String& filePath)
{
    const int slash = filePath.lastIndexOfChar ('/');
    const int backslash = filePath.lastIndexOfChar ('\\');
    // A missing separator gives -1, so a bare name starts at -1 + 1 = 0 and is kept whole. For
    // "C:\a/b.wav" the indexes are 4 and 2, and the text from 5 on is "b.wav".
    return filePath.substring (juce::jmax (slash, backslash) + 1);
}

juce::StringArray SamplerTransferTreeViewItem::filesForExternalDrag (const juce::var& description, const juce::TreeView* tree)
{
    juce::StringArray files;
    if (tree == nullptr || ! description.isObject() || description["type"].toString() != "samplertransfer")
        return files;

    // The files come from the current selection, not from the "filePath" in the description, so a
    // drag of several rows carries them all. Rows whose file is missing are skipped silently.
    for (int i = 0; i < tree->getNumSelectedItems(); ++i)
    {
        auto* item = dynamic_cast<SamplerTransferTreeViewItem*> (tree->getSelectedItem (i));
        if (item == nullptr)
            continue;

        const auto path = item->getNode()["file_path"].toString();
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
            files.add (path);
    }
    return files;
}

SamplerTransferTreeViewItem* SamplerTransferTreeViewItem::getRootTransferItem()
{
    auto* root = this;
    // The climb ends when the parent is null or of another type, so calling this on the root
    // returns the root itself.
    while (auto* parent = dynamic_cast<SamplerTransferTreeViewItem*> (root->getParentItem()))
        root = parent;
    return root;
}

void SamplerTransferTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setFont (QLSamplerFonts::getInstance()->monoTypeface.withHeight (11.0f));

    auto text = juce::Colour (0xffa7a7a7);
    if (isSelected())
    {
        g.fillAll (juce::Colour (0xff333d5b));
        text = juce::Colour (0xffe1e1e1);
    }
    // Tested after the selection so that a missing file keeps its grey text even on the selected
    // background. A node without the property converts to 0 and is greyed as well.
    if ((int) node["exists"] != 1)
        text = juce::Colour (0xff666964);

    g.setColour (text);
    g.drawText (displayName (node["file_path"].toString()), 0, 0, width, height, juce::Justification::centredLeft, true);
}

juce::PopupMenu SamplerTransferTreeViewItem::createItemMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    menu.addItem (revealItemId, TRANS ("Reveal this recording"));

    // Command items take their text and enabled state from the manager, which also runs them when
    // chosen.
    if (auto* commands = getRootTransferItem()->commandManager)
    {
        menu.addCommandItem (commands, renameCommandId);
        if ((bool) node["metadata"])
        {
            menu.addSeparator();
            menu.addCommandItem (commands, recallCommandId);
        }
    }
    return menu;
}

void SamplerTransferTreeViewItem::itemMenuChosen (int result)
{
    // Other results, including 0 for a dismissed menu, are ignored here.
    if (result == revealItemId)
        revealTransferredFile (node["file_path"].toString());
}

void SamplerTransferTreeViewItem::itemClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;

    // The row may be gone when the menu closes (the list follows the engine's tree); the path
    // is all the menu's own item needs. Command items run through the command manager.
    const auto path = node["file_path"].toString();
    createItemMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [path] (int result)
    {
        if (result == revealItemId)
            revealTransferredFile (path);
    });
}

void SamplerTransferTreeViewItem::itemDoubleClicked (const juce::MouseEvent&)
{
    // The condition tests whether the function is set; with no callback on the root a double click
    // does nothing.
    if (auto& callback = getRootTransferItem()->fileCallback)
        callback (node["file_path"].toString());
}

juce::var SamplerTransferTreeViewItem::getDragSourceDescription()
{
    // The object is reference-counted and the returned var takes hold of it, so it needs no
    // delete. The "type" text must match the one filesForExternalDrag compares with, or dragging
    // out yields no files.
    auto* description = new juce::DynamicObject();
    description->setProperty ("type", "samplertransfer");
    description->setProperty ("filePath", node["file_path"]);
    return juce::var (description);
}
