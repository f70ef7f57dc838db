/*
 * Draws one row of the tag tree and turns a right click into a tag edit for the browser. The press
 * builds a menu, the choice comes back later through menuItemChosen, and the edit goes to the
 * callbacks found further up the tree.
 */
#include "sampler/pages/services/QLTagItemComponent.h"

#include "sampler/pages/services/QLPresetBrowserHooks.h"

namespace
{
// Starts at the item itself and skips sources without a can-apply callback. Only that callback is
// checked, so callers must test getApplyTags themselves.
const QLTagCallbackSource* tagCallbacksAbove (juce::TreeViewItem* item)
{
    for (auto* at = item; at != nullptr; at = at->getParentItem())
        if (auto* source = dynamic_cast<const QLTagCallbackSource*> (at))
            if (source->getCanApply() != nullptr)
                return source;
    return nullptr;
}
}

QLTagItemComponent::QLTagItemComponent (const juce::ValueTree& boundNode, juce::UndoManager* undo, juce::TreeViewItem* owner)
    : node (boundNode), undoManager (undo), item (owner)
{
    node.addListener (this);
    // Selection and opening stay the tree's; the row only adds its menu.
    setInterceptsMouseClicks (true, false);
}

QLTagItemComponent::~QLTagItemComponent()
{
    node.removeListener (this);
}

juce::var QLTagItemComponent::getTagEdit() const
{
    // Walk up to the first-level node: the family, a child of the tree's "tagpresets" root.
    juce::StringArray path;
    auto at = node;

    // For JETS under AIRCRAFT in Category the loop prepends JETS, then AIRCRAFT, and stops with
    // `at` on Category.
    while (at.isValid() && at.getParent().isValid() && ! at.getParent().hasType ("tagpresets"))
    {
        path.insert (0, at["name"].toString());
        at = at.getParent();
    }

    // A family node never enters the loop, so its path is empty. A node outside a tag tree stops
    // at a root without the expected parent.
    if (path.isEmpty() || ! at.getParent().hasType ("tagpresets") || at["name"].toString().isEmpty())
        return {};

    auto* edit = new juce::DynamicObject();
    edit->setProperty (juce::Identifier (at["name"].toString()), path.joinIntoString (">"));
    return juce::var (edit);
}

bool QLTagItemComponent::canAssign() const
{
    auto* callbacks = tagCallbacksAbove (item);
    return callbacks != nullptr && callbacks->getCanApply()() && getTagEdit().isObject();
}

juce::PopupMenu QLTagItemComponent::createMenu() const
{
    juce::PopupMenu menu;
    if (canAssign())
        menu.addItem (1, "Assign the tag");
    return menu;
}

void QLTagItemComponent::menuItemChosen (int result)
{
    // The menu is asynchronous, so the selection may have changed since it was built; the
    // condition is tested again.
    if (result != 1 || ! canAssign())
        return;

    if (auto* callbacks = tagCallbacksAbove (item))
        if (callbacks->getApplyTags() != nullptr)
            callbacks->getApplyTags() (getTagEdit());
}

void QLTagItemComponent::paint (juce::Graphics& g)
{
    g.setFont (12.0f);
    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawText (node["name"].toString(), 2, 0, juce::jmax (0, getWidth() - 4), getHeight(), juce::Justification::centredLeft, true);
}

void QLTagItemComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;

    auto menu = createMenu();
    if (menu.getNumItems() == 0)
        return;

    // The row can be deleted while the menu is open, so the callback must not hold a bare `this`.
    juce::Component::SafePointer<QLTagItemComponent> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe] (int result)
    {
        if (safe != nullptr)
            safe->menuItemChosen (result);
    });
}
