/*
 * Draws a tag tree row and turns its tag into an edit that the browser's callback applies. The
 * edit is built from the node's ancestors, by getTagEdit() for the menu and
 * getDoubleClickTagEdit() for a double click, which end their walk at different ancestors. Both
 * edits go through assign(), which finds the callbacks by walking up the tree items rather than
 * the nodes. The menu path asks canAssign() twice, when the menu is built and when its item is
 * chosen.
 */
#include "sampler/pages/presetrows/QLTagItemComponent.h"

#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/presetrows/QLPresetBrowserHooks.h"

namespace
{
// The path runs top down without the group; a tag directly below its group gives just its own
// name, with no ">". The returned var holds the reference that keeps the new object alive.
juce::var singleTagEdit (const juce::String& group, const juce::StringArray& path)
{
    auto* edit = new juce::DynamicObject();
    edit->setProperty (juce::Identifier (group), path.joinIntoString (">"));
    return juce::var (edit);
}
}

QLTagItemComponent::QLTagItemComponent (const juce::ValueTree& boundNode, juce::UndoManager* undo, juce::TreeViewItem* owner)
    : node (boundNode), undoManager (undo), item (owner)
{
    setWantsKeyboardFocus (false);
    // paint() picks its colour from the mouse position, so the row must repaint when the mouse
    // enters or leaves.
    setRepaintsOnMouseActivity (true);

    if (isTag())
    {
        nameLabel = std::make_unique<juce::Label> ("name");
        nameLabel->setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
        nameLabel->setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffd3d3d3));
        nameLabel->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
        nameLabel->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffd3d3d3).darker (0.4f));
        nameLabel->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffffffff));
        // The label shares the node's "name": text committed in it goes straight into the tree,
        // with no undo step, and comes back through valueTreePropertyChanged() to refresh the
        // drawn name.
        nameLabel->getTextValue().referTo (node.getPropertyAsValue ("name", nullptr));
        nameLabel->setEditable (false, false, false);
        // Clicks pass through the label, so this component gets the right click and the double
        // click.
        nameLabel->setInterceptsMouseClicks (false, false);
        addChildComponent (*nameLabel);
    }

    node.addListener (this);
    layOutName();
}

QLTagItemComponent::~QLTagItemComponent()
{
    node.removeListener (this);
}

bool QLTagItemComponent::isTag() const
{
    // The groups are the children of the tag tree's root, which may itself sit inside the
    // browser's preferences.
    const auto parent = node.getParent();
    // The root fails for want of a parent, and a group of a free-standing tree for want of a
    // grandparent. A group inside the preferences does have a grandparent, so only the
    // "tagpresets" type of its parent rules it out.
    return parent.isValid() && parent.getParent().isValid() && ! parent.hasType ("tagpresets");
}

void QLTagItemComponent::layOutName()
{
    // addLineOfText() appends, so without this the old name would stay under the new one.
    glyphs.clear();
    glyphs.addLineOfText (font, node["name"].toString(), 0.0f, 0.0f);
    textBounds = glyphs.getBoundingBox (0, -1, true);
}

void QLTagItemComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == node && property == juce::Identifier ("name"))
    {
        layOutName();
        repaint();
    }
}

juce::var QLTagItemComponent::getTagEdit() const
{
    if (! isTag())
        return {};

    juce::StringArray names;
    // The walk ends at the first ancestor without a "name", so a nameless root is left out.
    for (auto at = node; at.isValid() && at.hasProperty ("name"); at = at.getParent())
        names.add (at["name"].toString());

    // names runs from the tag up to the group; the path is everything below the group.
    if (names.size() < 2 || names[names.size() - 1].isEmpty())
        return {};

    const auto group = names[names.size() - 1];
    juce::StringArray path;
    // Read backwards to turn the order round: with three names the group is at index 2 and the
    // path takes index 1, then 0.
    for (int i = names.size() - 2; i >= 0; --i)
        path.add (names[i]);
    return singleTagEdit (group, path);
}

juce::var QLTagItemComponent::getDoubleClickTagEdit() const
{
    // Up to the tag tree's root: the "tagpresets" node, which the browser keeps inside its
    // preferences, or the top of the tree.
    juce::StringArray names;
    for (auto at = node; at.isValid(); at = at.getParent())
    {
        // A missing name is added as an empty string, so that the places counted from the root
        // stay right. The root is added before the loop breaks and always takes the last place.
        names.add (at["name"].toString());
        if (at.hasType ("tagpresets"))
            break;
    }

    const int n = names.size();
    // Two names are a group and its root. With four, the root is at 3, the group at 2 and the path
    // takes 1, then 0.
    if (n <= 2 || names[n - 2].isEmpty())
    {
        jassertfalse;   // a group, or a node outside a tag tree: it names no tag
        return {};
    }

    juce::StringArray path;
    for (int i = n - 3; i >= 0; --i)
        path.add (names[i]);
    return singleTagEdit (names[n - 2], path);
}

const QLTagCallbackSource* QLTagItemComponent::findCallbacks() const
{
    for (auto* at = item; at != nullptr; at = at->getParentItem())
    {
        auto* source = dynamic_cast<const QLTagCallbackSource*> (at);
        if (source == nullptr)
        {
            jassertfalse;   // only tag editor items carry the browser's callbacks
            return nullptr;
        }
        // Comparing with nullptr tests whether the function is empty. The first item with a
        // callback wins, and an item that is no source ends the search with null.
        if (source->getCanApply() != nullptr)
            return source;
    }
    return nullptr;
}

bool QLTagItemComponent::canAssign() const
{
    auto* callbacks = findCallbacks();
    return callbacks != nullptr && callbacks->getCanApply()();
}

void QLTagItemComponent::assign (const juce::var& edit) const
{
    // A group's edit is void and is dropped here.
    if (! edit.isObject())
        return;
    // findCallbacks() only vouches for getCanApply(), so the apply callback needs its own test;
    // calling an empty std::function throws.
    if (auto* callbacks = findCallbacks(); callbacks != nullptr && callbacks->getApplyTags() != nullptr)
        callbacks->getApplyTags() (edit);
}

juce::PopupMenu QLTagItemComponent::createMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    if (isTag() && canAssign())
        menu.addItem (assignItemId, "Assign the tag" + juce::String (" '") + node["name"].toString() + "' " + "to the Ferrite preset/patch");
    return menu;
}

void QLTagItemComponent::menuItemChosen (int result)
{
    // Asked again because the selection can change while the menu is open.
    if (result == assignItemId && isTag() && canAssign())
        assign (getTagEdit());
}

void QLTagItemComponent::resized()
{
    if (nameLabel != nullptr)
        nameLabel->setBounds (5, 0, juce::jmax (0, getWidth() - 10), getHeight());
}

void QLTagItemComponent::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (isMouseOver() ? juce::Colour (0xffffff00) : juce::Colour (0xffd3d3d3));
    // Centres the text as a whole pixel offset: height 20, text 10 high with its top at -8 gives 5
    // + 8 = 13.
    const auto down = (int) (((float) getHeight() - textBounds.getHeight()) / 2.0f - textBounds.getY());
    glyphs.draw (g, juce::AffineTransform::translation (6.0f, (float) down));
}

void QLTagItemComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() || ! isTag())
        return;

    auto menu = createMenu();
    // Nothing is shown while the browser cannot take a tag, as the menu is then empty.
    if (menu.getNumItems() == 0)
        return;

    // The tree view may delete the row while the menu is open.
    juce::Component::SafePointer<QLTagItemComponent> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe] (int result)
    {
        if (safe != nullptr)
            safe->menuItemChosen (result);
    });
}

void QLTagItemComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    assign (getDoubleClickTagEdit());
}
