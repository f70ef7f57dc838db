/*
 * Keeps a row of shortcuts in which the array's order is the order on screen. Whatever reorders
 * the row, a restored order or a drag, moves entries in the array and then has layoutShortcuts
 * turn the order into positions. Two maps lead from a shortcut's name and from its parameter id to
 * the effect's panel, which this class does not delete. Clicks and finished drags go out through
 * shortcutClicked and orderChanged; parameter changes come in through valueTreePropertyChanged and
 * set the lit state.
 */
#include "sampler/panels/rack/QLEffectShortcutHolder.h"

#include "sampler/panels/rack/QLEffectShortcut.h"

namespace
{
// Logged assertions keep the source and line that support tools match on.
constexpr const char* shortcutHolderSource = "QLEffectShortcutHolder.cpp";
constexpr int notAChildLine = 120, clickWithoutPanelLine = 196, emptyOrderNameLine = 160, panelWithoutIdLine = 181;
}

QLEffectShortcutHolder::QLEffectShortcutHolder() : juggler (Juggler::getInstance())
{
}

QLEffectShortcutHolder::~QLEffectShortcutHolder()
{
    // A slide may still be listed with the shared juggler: each is ended before its shortcut
    // goes, so no later tick reaches a deleted shortcut and other panels' animations run on.
    for (auto* shortcut : shortcuts)
        juggler->removeAnimationsOf (shortcut);
    shortcuts.clear();
    juggler = nullptr;
}

QLEffectShortcut* QLEffectShortcutHolder::addShortcut (const juce::String& name, juce::Component* panel,
                                                       const juce::String& onParameterId, bool isOn)
{
    auto* shortcut = shortcuts.add (new QLEffectShortcut (name));
    // The id is kept in two places that must agree: restoreOrder matches the component id, while
    // getOrderTree, clicks and parameter changes read the "param" property.
    shortcut->setComponentID (onParameterId);
    shortcut->getProperties().set ("param", onParameterId);
    addAndMakeVisible (shortcut, -1);
    shortcut->toFront (false);
    shortcut->addListener (this);
    // Names and ids must be unique within the row, because a second shortcut with the same one
    // would replace the first one's panel in the map.
    panelsByName[name] = panel;
    panelsByParameter[onParameterId] = panel;
    // The holder is already listening, so a notification here would be handled as a click.
    shortcut->setToggleState (isOn, juce::dontSendNotification);
    return shortcut;
}

// The index is the shortcut's present place in the row, so after a reorder the same index can give
// another panel. Null for an index out of range or a name without a panel.
juce::Component* QLEffectShortcutHolder::getEffectComponent (int index) const
{
    if (! juce::isPositiveAndBelow (index, shortcuts.size()))
        return nullptr;
    const auto found = panelsByName.find (shortcuts.getUnchecked (index)->getName());
    return found != panelsByName.end() ? found->second : nullptr;
}

int QLEffectShortcutHolder::getTotalWidth() const
{
    // The spacing is counted after the last shortcut too: widths of 50 and 60 give 110 plus twice
    // the spacing.
    int total = 0;
    for (auto* shortcut : shortcuts)
        total += shortcut->getWidth() + spacing;
    return total;
}

void QLEffectShortcutHolder::resized()
{
    // Heights follow the row, while each width stays as its name needs it.
    for (auto* shortcut : shortcuts)
        shortcut->setSize (shortcut->getWidth(), getHeight());
    layoutShortcuts (false);
}

void QLEffectShortcutHolder::layoutShortcuts (bool animate)
{
    // Running slides first catch up to now, so a new one starts from where its shortcut stands.
    if (animate && juggler->isRunning())
        juggler->restart();

    // Adds up the final places, not the present ones: after a shortcut 50 wide the next belongs at
    // 50 plus the spacing, even if it is still sliding.
    int x = 0;
    bool started = false;
    for (auto* shortcut : shortcuts)
    {
        if (shortcut->getParentComponent() != this)
            juce::logAssertion (shortcutHolderSource, notAChildLine);

        // A shortcut already in its place gets no slide.
        if (animate && shortcut->getX() != x)
        {
            auto* slide = new QLAnimatable<juce::Component> (shortcut, slideSeconds, QLEasing::cubicOut);
            slide->addProperty ([shortcut] (float v) { shortcut->setTopLeftPosition ((int) v, 0); },
                                [shortcut] { return (float) shortcut->getX(); }, (float) x);
            juggler->add (slide);
            started = true;
        }
        else
        {
            shortcut->setTopLeftPosition (x, 0);
        }
        x += shortcut->getWidth() + spacing;
    }

    if (started)
        juggler->restart();
    // The lines between the shortcuts are painted by the holder, so they have to be drawn again
    // when the places change.
    repaint();
}

void QLEffectShortcutHolder::restoreOrder (juce::ValueTree orderTree)
{
    // Going backwards and moving each match to the front leaves the tree's first child first. With
    // shortcuts A B C and a tree of C A, A is moved first, then C, giving C A B. Shortcuts the
    // tree does not list end up behind the listed ones in their old order, and names that match no
    // shortcut change nothing.
    for (int i = orderTree.getNumChildren(); --i >= 0;)
    {
        const auto name = orderTree.getChild (i).getProperty ("name").toString();
        if (name.isEmpty())
            juce::logAssertion (shortcutHolderSource, emptyOrderNameLine);

        for (int s = 0; s < shortcuts.size(); ++s)
        {
            if (shortcuts.getUnchecked (s)->getComponentID() == name)
            {
                if (s != 0)
                    shortcuts.move (s, 0);
                break;
            }
        }
    }
    resized();
}

// Writes one "item" per shortcut from left to right. Its "name" is the parameter id, not the text
// on the button, and is what restoreOrder looks for. A missing panel, or one without a component
// id, is logged but its item is still written.
juce::ValueTree QLEffectShortcutHolder::getOrderTree() const
{
    juce::ValueTree order ("fxorder");
    for (auto* shortcut : shortcuts)
    {
        const auto id = shortcut->getProperties()["param"].toString();
        juce::ValueTree item ("item");
        item.setProperty ("name", id, nullptr);
        order.appendChild (item, nullptr);

        const auto panel = panelsByParameter.find (id);
        if (panel == panelsByParameter.end() || panel->second == nullptr || panel->second->getComponentID().isEmpty())
            juce::logAssertion (shortcutHolderSource, panelWithoutIdLine);
    }
    return order;
}

void QLEffectShortcutHolder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colours::white);
    const int middle = getHeight() / 2;
    // Stops before the last shortcut, which has no neighbour on its right to be joined to.
    for (int i = 0; i < shortcuts.size() - 1; ++i)
    {
        const int right = shortcuts.getUnchecked (i)->getRight();
        g.fillRect (right, middle, 5, 1);
    }
}

void QLEffectShortcutHolder::buttonClicked (juce::Button* button)
{
    // The flag is set once a drag has passed over another shortcut, so the mouse-up that ends such
    // a drag is not taken for a click.
    if (dragInProgress)
        return;

    // A click without a known panel is logged and still reported, so receivers must accept a null
    // panel.
    juce::Component* panel = nullptr;
    if (const auto found = panelsByName.find (button->getName()); found != panelsByName.end())
        panel = found->second;
    else
        juce::logAssertion (shortcutHolderSource, clickWithoutPanelLine);

    shortcutClicked (button, panel, button->getProperties()["param"].toString(), false);
}

void QLEffectShortcutHolder::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto name = property.toString();
    if (! name.endsWith ("_on"))
        return;

    for (auto* shortcut : shortcuts)
    {
        if (shortcut->getProperties()["param"].toString() == name)
        {
            // The parameter is a number, and above 0.5 counts as on. No notification is sent, or
            // the change would come back as a click.
            shortcut->setToggleState ((float) tree.getProperty (property) > 0.5f, juce::dontSendNotification);
            return;
        }
    }
}

//==============================================================================
bool QLEffectShortcutHolder::isInterestedInDragSource (const SourceDetails& details)
{
    // Accepts shortcuts by their description alone, so one from another row gets this far too.
    return details.description.toString() == QLEffectShortcut::dragDescription;
}

void QLEffectShortcutHolder::itemDragEnter (const SourceDetails&)
{
    lastDragX = getX();
    orderMoved = false;
}

// Reorders the row while the drag goes on. The pointer's move since the last call gives the
// direction, and the shortcut under it gives way once its centre is passed: with a target from 100
// to 160, moving right does nothing at 125 and reorders at 135. Each path out stores the pointer's
// x for the next call.
void QLEffectShortcutHolder::itemDragMove (const SourceDetails& details)
{
    const int x = details.localPosition.x, y = details.localPosition.y;
    auto* source = dynamic_cast<QLEffectShortcut*> (details.sourceComponent.get());
    // Over a gap this finds the holder itself, which the cast turns into null.
    auto* target = dynamic_cast<QLEffectShortcut*> (getComponentAt (x, y));
    if (source == nullptr || target == nullptr || target == source)
    {
        lastDragX = x;
        return;
    }

    dragInProgress = true;
    const int centre = target->getX() + target->getWidth() / 2;
    const bool right = x > lastDragX, left = x < lastDragX;
    // A move with no sideways part has no direction and changes nothing.
    if ((right && x <= centre) || (left && x >= centre) || (! right && ! left))
    {
        lastDragX = x;
        return;
    }

    // For example, A dragged right past B gives B A, so s = 1 and t = 0. Moving further right over
    // B then meets t == s - 1 and does not swap them back.
    const int s = shortcuts.indexOf (source), t = shortcuts.indexOf (target);
    // The neighbour just passed stays where it is when the pointer goes on over it.
    if (! ((right && t == s - 1) || (left && t == s + 1)))
    {
        orderMoved = true;
        // The dragged shortcut takes the target's index and those between shift by one: in A B C
        // D, A dragged onto C gives B C A D. A shortcut from another row has index -1 and is not
        // moved.
        if (s != t && s >= 0 && t >= 0)
            shortcuts.move (s, t);
        layoutShortcuts (true);
    }
    lastDragX = x;
}

void QLEffectShortcutHolder::itemDragExit (const SourceDetails& details)
{
    if (details.description.toString() == QLEffectShortcut::dragDescription)
        dragInProgress = false;
}

void QLEffectShortcutHolder::itemDropped (const SourceDetails& details)
{
    // Cleared before the early return, so that clicks work again even when nothing was moved.
    dragInProgress = false;
    if (! orderMoved)
        return;
    // The row was already reordered during the drag, so the drop just reports the panel of the
    // dragged shortcut, looked up at its new index.
    const int i = shortcuts.indexOf (dynamic_cast<QLEffectShortcut*> (details.sourceComponent.get()));
    if (i >= 0)
        orderChanged (getEffectComponent (i));
}
