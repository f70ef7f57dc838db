#include "search/facets/CalloutChoiceComponent.h"

#include "search/facets/QLRDBFiltering.h"
#include "search/summary/QLSummaryTreeViewRootItem.h"

CalloutChoiceComponent::CalloutChoiceComponent (SharedStrings values, QLRDBFiltering* ownerColumn)
    : owner (ownerColumn)
{
    setName ("callout choice");
    tree.setRootItemVisible (false);
    tree.setMultiSelectEnabled (false);
    tree.setIndentSize (15);
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colour (0xffbec2c3));
    tree.setColour (juce::Label::textColourId, juce::Colour (0xff1e1e1e));   // the items' text, dark on the light list
    addAndMakeVisible (tree);
    setValues (values, 0, false);
}

CalloutChoiceComponent::~CalloutChoiceComponent()
{
    tree.setRootItem (nullptr);
}

void CalloutChoiceComponent::setValues (SharedStrings values, juce::juce_wchar separator, bool colours)
{
    auto newRoot = std::make_shared<QLSummaryTreeViewRootItem> (values, separator, colours);
    newRoot->onSelectionChanged = [this] (const juce::var& chosen) { valueChosen (chosen); };

    if (rootItem != nullptr && separator != 0)
        savedOpenness = tree.getOpennessState (true);

    tree.setRootItem (newRoot.get());
    rootItem = newRoot;

    if (separator == 0)
        return;

    if (savedOpenness != nullptr)
        tree.restoreOpennessState (*savedOpenness, true);

    // A tree with a single top item (one volume, one top category) shows its content at once.
    if (values != nullptr && ! values->isEmpty() && rootItem->getNumSubItems() == 1)
        rootItem->getSubItem (0)->setOpen (true);
}

void CalloutChoiceComponent::scrollToValue (const juce::String& value)
{
    if (rootItem == nullptr)
        return;
    if (auto* item = rootItem->findItemWithValue (value))
        tree.scrollToKeepItemVisible (item);
}

void CalloutChoiceComponent::resized()
{
    tree.setBounds (getLocalBounds());
}

void CalloutChoiceComponent::valueChosen (const juce::var& values)
{
    // Applying the choice may refresh this very list, replacing the root whose item is still
    // inside its selection callback: keep it alive until the callback has returned.
    auto keepAlive = rootItem;
    if (owner != nullptr)
        owner->setValue (values, true);
}
