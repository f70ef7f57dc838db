/*
 * Draws the panel behind the preset tree, serves its menu and runs the renaming of a row in place.
 * A menu choice goes to a stored callback, to the content component or to startRenaming. A rename
 * is open while editor is set: startRenaming ties it to editedNode, resized lays it over the row
 * that shows this node, and finishRenaming stores the name and clears both. Return, Escape and a
 * text change without focus all end there. The search box look shares one cached path between its
 * two drawing methods.
 */
#include "rack/window/RackPresetBackDrop.h"

#include "app/preferences/QLApplication.h"
#include "rack/window/QLVSTRackContentComponent.h"
#include "rack/window/QLVSTTreeItem.h"
#include "search/look/QLCaptionFont.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/freetype/FTFont.h"

//==============================================================================
void VSTSearchBoxLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // Building the path is skipped while the width stays the same; pathBuilds counts how often it
    // was built.
    if (width != cachedWidth)
    {
        cachedPath.clear();
        cachedPath.addRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 11.0f, 11.0f);
        cachedWidth = width;
        ++pathBuilds;
    }
    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillPath (cachedPath);
}

void VSTSearchBoxLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int, int, juce::TextEditor&)
{
    g.setColour (juce::Colour::greyLevel (0.23f).withAlpha (0.9f));
    // This strokes the path that fillTextEditorBackground built, so the background has to be drawn
    // first.
    g.strokePath (cachedPath, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

//==============================================================================
namespace
{
RackPresetBackDrop::FileAsker& installedFileAsker()
{
    // A static inside the function exists from its first use, so setFileAsker can be called at any
    // time. While it is empty, askForFiles opens the real chooser.
    static RackPresetBackDrop::FileAsker asker;
    return asker;
}

juce::Array<juce::File> askForFiles (const juce::String& title, const juce::String& patterns, bool multiple)
{
    if (auto& asker = installedFileAsker())
        return asker (title, patterns, multiple);

    juce::FileChooser chooser (title, QLApplication::getInstance()->getSupportFolder(), patterns, true);
    if (multiple ? chooser.browseForMultipleFilesToOpen() : chooser.browseForFileToOpen())
        return chooser.getResults();
    // A cancelled chooser gives an empty array, which the callers treat as nothing to import.
    return {};
}
}

void RackPresetBackDrop::setFileAsker (FileAsker asker)
{
    installedFileAsker() = std::move (asker);
}

RackPresetBackDrop::RackPresetBackDrop (juce::TreeView& treeView, QLVSTRackContentComponent& owner)
    : tree (treeView), content (owner)
{
    // The face must be registered before makeFont asks for it by family and style.
    const bool registered = QLCaptionFont::registerFace();
    jassert (registered);
    juce::ignoreUnused (registered);
    titleFont = FTFont::makeFont (QLCaptionFont::family, QLCaptionFont::style, 12.0f);

    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xffd3d3d3));
    addAndMakeVisible (*menuBar);

    helpButton = std::make_unique<QLHelpButton> ("dsp-rack", juce::Colour (0xffadd8e6));
    addAndMakeVisible (*helpButton);
}

RackPresetBackDrop::~RackPresetBackDrop()
{
    // The editor has this object as its listener and the menu bar has it as its model, so both go
    // while it is still whole.
    editor.reset();
    menuBar.reset();
}

void RackPresetBackDrop::paint (juce::Graphics& g)
{
    const auto inner = juce::Rectangle<int> (5, 5, getWidth() - 10, getHeight() - 10);
    g.setColour (juce::Colour (0xff1e1e1e));
    g.fillRect (inner);
    g.setColour (juce::Colour (0xff353535));
    g.drawRect (getLocalBounds(), 5);
    g.setColour (juce::Colours::black);
    g.drawRect (inner, 1);
    g.setColour (juce::Colour (0xffe2e2e2));
    g.setFont (titleFont);
    g.drawSingleLineText ("DSP PRESETS", 10, 18);
}

void RackPresetBackDrop::resized()
{
    const int w = getWidth(), h = getHeight();
    helpButton->setTopLeftPosition (w - 25, 3);
    menuBar->setBounds (6, 23, juce::jmax (0, w - 12), 18);
    // The tree view is looked up among the children by its component id, and nothing is placed if
    // it is not there. In a panel of 300 by 400 it gets 280 by 335 at (10, 55); jmax keeps a tiny
    // panel from producing negative sizes.
    if (auto* view = findChildWithID ("dsppresetstv"))
        view->setBounds (10, 55, juce::jmax (0, w - 20), juce::jmax (0, h - 65));

    if (editor == nullptr || ! editedNode.isValid())
        return;

    // Rows are matched by node, since the item may have been rebuilt since the rename began. If no
    // row shows the node, for example inside a closed folder, the editor keeps its bounds.
    for (int row = 0; row < tree.getNumRowsInTree(); ++row)
    {
        auto* item = tree.getItemOnRow (row);
        auto* generic = dynamic_cast<QLVSTTreeItem*> (item);
        if (generic == nullptr || generic->getNode() != editedNode)
            continue;

        auto area = item->getItemPosition (true);
        // For a folder the editor starts further right, which leaves the folder icon visible.
        if (editedNode.hasType (QLVSTTreeItem::folderType))
            area = area.withTrimmedLeft (25);
        const auto inView = tree.getViewport()->getViewedComponent()->localAreaToGlobal (area);
        editor->setBounds (getLocalArea (nullptr, inView));
        return;
    }
}

juce::PopupMenu RackPresetBackDrop::getMenuForIndex (int, const juce::String&)
{
    // The menu is built anew at each request, so Rename and Delete Selected follow the current
    // selection.
    const int selected = tree.getNumSelectedItems();
    juce::PopupMenu menu;
    menu.addItem (newFolderItem, TRANS ("New Folder"));
    menu.addSeparator();
    menu.addItem (renameItem, TRANS ("Rename"), selected == 1);
    menu.addSeparator();
    menu.addItem (deleteItem, TRANS ("Delete Selected"), selected > 0);
    menu.addSeparator();
    menu.addItem (importItem, TRANS ("Import v5 Preset"));
    menu.addSeparator();
    menu.addItem (importOldItem, TRANS ("Import V4.5 Presets"));
    menu.addSeparator();
    menu.addItem (rearrangeItem, TRANS ("Re-Arrange Windows"));
    return menu;
}

void RackPresetBackDrop::menuItemSelected (int itemId, int)
{
    switch (itemId)
    {
        case newFolderItem:
            if (newFolderCallback)
                newFolderCallback();
            break;
        case deleteItem:
            if (deleteSelectedCallback)
                deleteSelectedCallback();
            break;
        case renameItem:
            // With nothing selected this passes null, which startRenaming ignores.
            startRenaming (tree.getSelectedItem (0));
            break;
        case importOldItem:
            for (const auto& file : askForFiles (TRANS ("Import Presets"), "*.xml", false))
                content.importLegacyPresets (file);
            break;
        case rearrangeItem:
            content.backdropRearrange();
            break;
        case importItem:
        {
            juce::StringArray paths;
            for (const auto& file : askForFiles (TRANS ("Import v5 Preset"), "*.vstpreset;*.dsppreset", true))
                paths.add (file.getFullPathName());
            // All chosen files go to the content in one call, the same entry that takes dropped
            // files.
            if (! paths.isEmpty())
                content.filesDropped (paths, 0, 0);
            break;
        }
        default:
            break;
    }
}

//==============================================================================
void RackPresetBackDrop::startRenaming (juce::TreeViewItem* item)
{
    auto* presetItem = dynamic_cast<QLVSTTreeItem*> (item);
    // A second rename cannot start while one is open, and an item of another class is ignored.
    if (editor != nullptr || presetItem == nullptr)
        return;

    // The node is kept instead of the item, because it outlives a rebuild of the tree's items.
    editedNode = presetItem->getNode();
    editor = std::make_unique<ModalTextEditor>();
    // The callback may run after this component is gone or the rename has ended, so it checks
    // both.
    juce::Component::SafePointer<RackPresetBackDrop> safeThis (this);
    editor->callback = [safeThis]
    {
        if (safeThis != nullptr && safeThis->editor != nullptr)
            safeThis->textEditorReturnKeyPressed (*safeThis->editor);
    };
    addAndMakeVisible (*editor);
    editor->setText (editedNode.getProperty ("name").toString(), false);
    editor->grabKeyboardFocus();
    editor->selectAll();
    // The listener is attached after the text is filled in, so the setup does not reach
    // textEditorTextChanged.
    editor->addListener (this);
    // Both editor and editedNode are set by now, which resized needs to put the editor over its
    // row.
    resized();
    editor->toFront (true);
    editor->enterModalState (false);
}

void RackPresetBackDrop::finishRenaming()
{
    if (editor == nullptr)
        return;

    const auto text = editor->getText();
    // An empty or unchanged text leaves the node alone, so no property change is reported for it.
    if (text.isNotEmpty() && text != editedNode.getProperty ("name").toString())
        editedNode.setProperty ("name", text, nullptr);

    // The member is emptied before the editor closes, so a call that comes back here during the
    // closing finds null and returns at once.
    auto closing = std::move (editor);
    closing->removeListener (this);
    closing->exitModalState (0);
    closing.reset();
    editedNode = {};
    repaint();
}

void RackPresetBackDrop::textEditorReturnKeyPressed (juce::TextEditor&)
{
    finishRenaming();
}

void RackPresetBackDrop::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Escape restores the old name and then takes the common exit: after "Kick" was edited to
    // "Kick 2", the editor holds "Kick" again and finishRenaming finds nothing to store.
    if (editor != nullptr)
        editor->setText (editedNode.getProperty ("name").toString(), false);
    finishRenaming();
}

void RackPresetBackDrop::textEditorTextChanged (juce::TextEditor&)
{
    // The rename editor is modal itself: only another modal component counts as blocking.
    auto* modal = juce::Component::getCurrentlyModalComponent();
    const bool blocked = modal != nullptr && modal != editor.get() && isCurrentlyBlockedByAnotherModalComponent();
    // The check includes child components, so ordinary typing in the focused editor keeps the
    // rename open.
    if (! hasKeyboardFocus (true) && ! blocked)
        finishRenaming();
}
