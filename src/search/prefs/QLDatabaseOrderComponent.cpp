/*
 * Lets the user order names by dragging them above or below a divider row. The working tree is a
 * private copy holding the chosen names, the divider and the remaining available names, and the
 * list shows that copy. A drag reorders working at once; its order callback reapplies the divider
 * rule, which schedules an asynchronous update. That update replaces the children of stored with
 * copies of the rows above the divider and calls onChange. When the available names in state
 * change, rebuild starts over from stored.
 */
#include "search/prefs/QLDatabaseOrderComponent.h"

#include "search/look/QLCaptionFont.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
juce::StringArray orderListNames (const juce::var& value)
{
    // A value that is not an array gives an empty list, and rebuild then leaves nothing but the
    // divider.
    juce::StringArray names;
    if (const auto* array = value.getArray())
        for (const auto& name : *array)
            names.add (name.toString());
    return names;
}
}

QLDatabaseOrderComponent::QLDatabaseOrderComponent (const juce::ValueTree& storedTree, const juce::ValueTree& stateTree,
                                                    const juce::String& property, const juce::String& titleText)
    : working (storedTree.getType()), stored (storedTree), state (stateTree),
      namesProperty (property), title (titleText),
      layoutRoot (nullptr, &QLFlexNode::freeRecursive)
{
    helpButton = std::make_unique<QLHelpButton> (stored.getType().toString(), juce::Colour (0xffadd8e6));
    addAndMakeVisible (*helpButton);

    listBox.setModel (&model);
    listBox.setWantsKeyboardFocus (false);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff323030));
    addAndMakeVisible (listBox);

    layoutRoot.reset (QLFlexNode::create());
    layoutRoot->setFlexDirection (QLFlexNode::Direction::Column);
    auto* listNode = QLFlexNode::create();
    listNode->setMargin (QLFlexNode::Edge::Top, 30.0f);
    listNode->setFlexGrow (1.0f);
    listNode->setContext (&listBox);
    // The root owns the list node from here on, and layoutRoot's deleter frees both.
    layoutRoot->insertChild (listNode, 0);

    titleFont = QLCaptionFont::getFont (15.0f);

    working.addListener (this);
    state.addListener (this);
    rebuild (orderListNames (state.getProperty (namesProperty)));
}

QLDatabaseOrderComponent::~QLDatabaseOrderComponent()
{
    autoScroller.stopTimer();
    // An update still pending is dropped here, not written to stored.
    cancelPendingUpdate();
    working.removeListener (this);
    state.removeListener (this);
    listBox.setModel (nullptr);
}

void QLDatabaseOrderComponent::rebuild (const juce::StringArray& availableNames)
{
    auto remaining = availableNames;
    // Example: with A, B, A stored and A, B, C available, the last A and then B are kept and taken
    // out of remaining, and the first A finds no match and goes. The result is B, A, divider, C.
    working.copyPropertiesAndChildrenFrom (stored, nullptr);

    // From the end, so that of a name stored twice the later entry is the one kept; a name no
    // longer available (and any old divider) goes.
    for (int i = working.getNumChildren(); --i >= 0;)
    {
        const auto source = working.getChild (i).getProperty ("source").toString();
        const auto index = remaining.indexOf (source);
        if (index >= 0 && working.getChild (i).hasType ("item"))
            remaining.remove (index);
        else
            working.removeChild (i, nullptr);
    }

    working.appendChild (juce::ValueTree ("divider", { { "source", dividerSource } }), nullptr);
    for (const auto& name : remaining)
        working.appendChild (juce::ValueTree ("item", { { "source", name } }), nullptr);

    applyDividerRule();
    model.setTree (working);
    listBox.updateContent();
}

int QLDatabaseOrderComponent::dividerIndex() const
{
    for (int i = 0; i < working.getNumChildren(); ++i)
        if (working.getChild (i).hasType ("divider"))
            return i;
    return -1;
}

void QLDatabaseOrderComponent::applyDividerRule()
{
    const auto divider = dividerIndex();
    if (divider >= 0)
    {
        // The star follows from position alone: rows above the divider have it, rows below lose
        // it, and the divider is left untouched.
        for (int i = 0; i < working.getNumChildren(); ++i)
        {
            auto child = working.getChild (i);
            if (i < divider)
                child.setProperty ("starred", true, nullptr);
            else if (i > divider)
                child.removeProperty ("starred", nullptr);
        }
    }
    // Several moves before the message loop runs lead to one write. A rebuild comes through here
    // as well, so names it dropped also leave stored with the next write.
    triggerAsyncUpdate();
    listBox.updateContent();
}

void QLDatabaseOrderComponent::handleAsyncUpdate()
{
    // A page that is not on screen keeps its changes until an update runs while it shows.
    if (! isShowing())
        return;

    const auto divider = dividerIndex();
    if (divider < 0)
        return;

    stored.removeAllChildren (nullptr);
    // A tree node can have only one parent, so copies go into stored and the originals stay in the
    // list.
    for (int i = 0; i < divider; ++i)
        stored.appendChild (working.getChild (i).createCopy(), nullptr);

    if (onChange != nullptr)
        onChange();
}

void QLDatabaseOrderComponent::moveDraggedNames (const juce::var& description, juce::Point<int> positionInListBox)
{
    // An insertion index of 5 gives target 3; one below 2 gives a negative target, and nothing
    // moves.
    const auto target = listBox.getInsertionIndexForPosition (positionInListBox.x, positionInListBox.y) - 2;
    if (target < 0)
        return;

    const auto* names = description.getArray();
    if (names == nullptr)
        return;

    // From the last dragged name to the first, each put at the same index, so that the dragged
    // rows keep their order.
    for (int n = names->size(); --n >= 0;)
    {
        const auto node = working.getChildWithProperty ("source", (*names)[n]);
        // Each move calls valueTreeChildOrderChanged straight away, so stars and rows are current
        // before the next name is looked up.
        if (node.isValid())
            working.moveChild (working.indexOf (node), juce::jmin (target, working.getNumChildren() - 1), nullptr);
    }
}

bool QLDatabaseOrderComponent::isInterestedInDragSource (const SourceDetails& details)
{
    auto* source = details.sourceComponent.get();
    // Only rows of this page's own list are accepted. The source is a weak reference and may
    // already be null.
    return source != nullptr && (source == &listBox || listBox.isParentOf (source));
}

void QLDatabaseOrderComponent::itemDragMove (const SourceDetails& details)
{
    const auto inList = listBox.getLocalPoint (this, details.localPosition);
    // Rows move during the drag itself, so nothing is left to move at the drop, and leaving the
    // component does not undo what was done.
    moveDraggedNames (details.description, inList);

    // Near an edge the list scrolls on, and keeps scrolling while the mouse stays there.
    autoScroller.position = details.localPosition;
    if (autoScrollAt (details.localPosition))
    {
        if (! autoScroller.isTimerRunning())
            autoScroller.startTimer (5);
    }
    else
    {
        autoScroller.stopTimer();
    }
}

bool QLDatabaseOrderComponent::autoScrollAt (juce::Point<int> position)
{
    auto* viewport = listBox.getViewport();
    if (viewport == nullptr)
        return false;
    const auto inViewport = viewport->getLocalPoint (this, position);
    // The result is false when the position is not within 30 pixels of an edge or the view cannot
    // scroll further, and this ends the timer.
    return viewport->autoScroll (inViewport.x, inViewport.y, 30, 20);
}

void QLDatabaseOrderComponent::AutoScroller::timerCallback()
{
    if (! owner.autoScrollAt (position))
        stopTimer();
}

void QLDatabaseOrderComponent::itemDragExit (const SourceDetails&)
{
    autoScroller.stopTimer();
}

void QLDatabaseOrderComponent::itemDropped (const SourceDetails&)
{
    autoScroller.stopTimer();
    triggerAsyncUpdate();
}

void QLDatabaseOrderComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Both trees report here. Only the list of available names calls for a rebuild; other changes,
    // such as a star being set, need just a repaint.
    if (tree == state && property == namesProperty)
        rebuild (orderListNames (state.getProperty (namesProperty)));
    else
        listBox.repaint();
}

void QLDatabaseOrderComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // applyDividerRule changes properties, never the order, so it does not lead back here.
    if (parent == working)
        applyDividerRule();
}

void QLDatabaseOrderComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff5b5b5e));
    // This bar fills the 30 pixels that the list's top margin keeps free.
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (titleFont);
    g.drawText (title, 0, 0, getWidth(), 36, juce::Justification::centred, true);
}

void QLDatabaseOrderComponent::resized()
{
    layoutRoot->calculateLayout ((float) getWidth(), 550.0f);
    yogaApplyLayout (layoutRoot.get(), 0, 0, false);
    helpButton->setTopLeftPosition (5, 5);
    // The height is fixed by the layout, not by the caller: a size of 300 x 200 becomes 300 x 550,
    // with 520 for the list. This setSize calls resized once more, and that pass ends it because
    // the size no longer changes.
    setSize (getWidth(), (int) layoutRoot->getLayoutHeight());
}
