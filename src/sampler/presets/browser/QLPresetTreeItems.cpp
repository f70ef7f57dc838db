/*
 * Gives the rows of the preset library tree and the tag tree their row components, triangles and
 * reactions to the mouse and to selection. Rows do not load or delete anything themselves: they
 * walk up the parent chain to a command manager and invoke a command id there, or tell it that the
 * selection has changed. The node's type, "1" for a folder, decides whether a row loads on a
 * double click or takes dropped files.
 */
#include "sampler/presets/browser/QLPresetTreeItems.h"

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/presetrows/QLSamplerPresetItemComponent.h"
#include "sampler/pages/presetrows/QLSamplerPresetTag.h"
#include "sampler/pages/presetrows/QLTagItemComponent.h"

namespace
{
/** The open/close triangle of both trees: right when closed, down when open, kept in
    proportion inside the button less 2 pixels at the sides and a quarter of its height above
    and below; brighter under the mouse. */
void paintBrowserTriangle (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour, bool isOpen, bool mouseOver)
{
    juce::Path triangle;
    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    // An area of 16 by 20 leaves a box of 12 by 10; the unit-sized triangle is then scaled into it
    // with its proportions kept.
    const auto box = area.reduced (2.0f, area.getHeight() * 0.25f);
    g.setColour (colour.withAlpha (mouseOver ? 0.5f : 0.3f));
    g.fillPath (triangle, triangle.getTransformToScaleToFit (box, true));
}

// Starts at the item itself, so the nearest manager wins: with one set on the root only, a file
// inside a top-level folder finds it two steps up. Both row types are tested so that the two trees
// share this walk. Callers must handle null.
juce::ApplicationCommandManager* presetItemCommandManager (const juce::TreeViewItem* item)
{
    for (auto* at = item; at != nullptr; at = at->getParentItem())
    {
        if (auto* preset = dynamic_cast<const QLSamplerPresetTreeViewItem*> (at); preset != nullptr && preset->commandManager != nullptr)
            return preset->commandManager;
        if (auto* tag = dynamic_cast<const QLTagEditorValueTreeItem*> (at); tag != nullptr && tag->commandManager != nullptr)
            return tag->commandManager;
    }
    return nullptr;
}

// Judges by the name alone, ignoring case, and does not open the file: "Bass.FE88" passes.
bool isPresetFileName (const juce::String& path)
{
    return path.endsWithIgnoreCase (".fe88") || path.endsWithIgnoreCase (".ferrite");
}
}

//==============================================================================
juce::String QLSamplerPresetTreeViewItem::getPath() const
{
    // A stored path ends the recursion. Otherwise the path is built from the parents: "Bass" below
    // a folder at "/presets" gives "/presets/Bass" where the separator is a slash.
    const auto own = node["path"].toString();
    if (own.isNotEmpty())
        return own;

    // A row without a parent of this type, or whose parent has no valid node, yields an empty
    // string.
    auto* parent = dynamic_cast<QLSamplerPresetTreeViewItem*> (getParentItem());
    if (parent == nullptr || ! parent->getNode().isValid())
        return {};

    return parent->getPath() + juce::File::getSeparatorString() + node["name"].toString();
}

juce::ApplicationCommandManager* QLSamplerPresetTreeViewItem::findCommandManager() const
{
    return presetItemCommandManager (this);
}

std::unique_ptr<juce::Component> QLSamplerPresetTreeViewItem::createItemComponent()
{
    return std::make_unique<QLSamplerPresetItemComponent> (node, getUndoManager(), this);
}

void QLSamplerPresetTreeViewItem::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                        juce::Colour colour, bool isMouseOver)
{
    paintBrowserTriangle (g, area, colour, isOpen(), isMouseOver);
}

juce::PopupMenu QLSamplerPresetTreeViewItem::createItemMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    // The id must match the 1 tested in itemMenuChosen and in the callback of itemClicked; JUCE
    // reports 0 for a menu closed without a choice.
    menu.addItem (1, "Delete " + node["name"].toString());
    return menu;
}

void QLSamplerPresetTreeViewItem::itemMenuChosen (int result)
{
    // Only the command id is passed on, not this item, so what gets deleted is up to the command's
    // handler.
    if (result == 1)
        if (auto* commands = findCommandManager())
            commands->invokeDirectly (QLPresetBrowserCommands::deletePreset, false);
}

void QLSamplerPresetTreeViewItem::itemClicked (const juce::MouseEvent& e)
{
    // A right click on one of the row's tags is the tag's: it shows its own menu.
    if (! e.mods.isPopupMenu() || dynamic_cast<QLSamplerPresetTag*> (e.originalComponent) != nullptr)
        return;

    // The item may be gone by the time the menu closes (a rescan replaces the tree).
    juce::WeakReference<juce::Component> tree (getOwnerView());
    // Looked up now, while the item and its parents still exist. The callback captures this
    // pointer and the tree, never the item, which is why it does not call itemMenuChosen.
    auto* commands = findCommandManager();
    createItemMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [tree, commands] (int result)
    {
        if (result == 1 && tree != nullptr && commands != nullptr)
            commands->invokeDirectly (QLPresetBrowserCommands::deletePreset, false);
    });
}

void QLSamplerPresetTreeViewItem::itemDoubleClicked (const juce::MouseEvent&)
{
    // Folder rows have no preset to load.
    if (node.getType().toString() == "1")
        return;

    if (auto* commands = findCommandManager())
        commands->invokeDirectly (QLPresetBrowserCommands::loadSelectedPreset, false);
}

void QLSamplerPresetTreeViewItem::itemSelectionChanged (bool)
{
    // Makes the manager's listeners query the commands again, so whatever shows their enabled
    // state can follow the selection.
    if (auto* commands = findCommandManager())
        commands->commandStatusChanged();
}

bool QLSamplerPresetTreeViewItem::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (node.getType().toString() != "1")
        return false;

    // One preset file is enough: dragging "notes.txt" with "bass.ferrite" is accepted as a whole.
    for (const auto& file : files)
        if (isPresetFileName (file))
            return true;
    return false;
}

void QLSamplerPresetTreeViewItem::filesDropped (const juce::StringArray& files, int)
{
    // Presets are not moved within the browser: the drop is accepted and nothing changes.
    for (const auto& file : files)
        jassert (! file.endsWithIgnoreCase (".vstpreset") && ! file.endsWithIgnoreCase (".dsppreset"));
    juce::ignoreUnused (files);
}

//==============================================================================
std::unique_ptr<juce::Component> QLTagEditorValueTreeItem::createItemComponent()
{
    return std::make_unique<QLTagItemComponent> (node, getUndoManager(), this);
}

void QLTagEditorValueTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    // The tint is drawn here for tag rows only; library rows leave paintItem empty.
    if (isSelected())
    {
        g.setColour (juce::Colour (0xff0000ff).withAlpha (0.35f));
        g.fillRect (0, 0, width, height);
    }
}

void QLTagEditorValueTreeItem::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                     juce::Colour colour, bool isMouseOver)
{
    paintBrowserTriangle (g, area, colour, isOpen(), isMouseOver);
}

void QLTagEditorValueTreeItem::itemSelectionChanged (bool)
{
    // Uses the same walk up the parents as the library rows, so a manager set on the root serves
    // the whole tag tree.
    if (auto* commands = presetItemCommandManager (this))
        commands->commandStatusChanged();
}
