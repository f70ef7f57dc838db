/*
 * Owns the callout, the tree inside it and the tree's root item, and swaps the root for each new
 * set of suggestions. show rebuilds the items and reveals the callout, while hide conceals it and
 * drops them. Both go through listen, which ties this object as mouse listener to the window that
 * holds the callout.
 */
#include "tags/browser/MultiTagSuggest.h"

#include "tags/browser/QLMultiTagSuggestTreeViewItem.h"
#include "tags/suggest/QLAutoSuggestItems.h"
#include "tags/suggest/SuggestCallout.h"

MultiTagSuggest::MultiTagSuggest (juce::Component* panelToUse)
    : panel (panelToUse)
{
    jassert (panelToUse != nullptr);

    callout = std::make_unique<SuggestCallout>();
    callout->setSize (350, 200);
    if (panelToUse != nullptr)
        panelToUse->addChildComponent (*callout);

    tree = std::make_unique<juce::TreeView> (juce::String());
    tree->setComponentID ("sg");
    tree->setColour (juce::TreeView::backgroundColourId, juce::Colour (0xffffffff));
    tree->getViewport()->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffe0e0e0));
    tree->getViewport()->getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (0xffe0e0e0));
    tree->setRootItemVisible (false);
    tree->setIndentSize (0);
    callout->addAndMakeVisible (*tree);
    // The callout got its size before the tree was added, so its layout is run once more with the
    // tree in place.
    callout->resized();
}

MultiTagSuggest::~MultiTagSuggest()
{
    hide();
    // TreeView does not own its root item, so it must let go of the root before that is deleted.
    tree->setRootItem (nullptr);
    root.reset();
    tree.reset();
    if (callout != nullptr && callout->getParentComponent() != nullptr)
        callout->getParentComponent()->removeChildComponent (callout.get());
    callout.reset();
}

// Always unregisters first, so repeated calls to show never register twice. listenedTo becomes
// null by itself if the window is deleted.
void MultiTagSuggest::listen (bool shouldListen)
{
    if (listenedTo != nullptr)
        listenedTo->removeMouseListener (this);
    listenedTo = nullptr;

    if (! shouldListen)
        return;

    auto* top = callout != nullptr ? callout->getTopLevelComponent() : nullptr;
    jassert (top != nullptr);
    if (top != nullptr)
    {
        top->addMouseListener (this, true);
        listenedTo = top;
    }
}

void MultiTagSuggest::dropRoot()
{
    if (tree != nullptr)
        tree->setRootItem (nullptr);
    root.reset();
}

void MultiTagSuggest::show (const juce::var& suggestions)
{
    jassert (callout != nullptr);
    listen (true);

    callout->setVisible (false);
    dropRoot();

    if (! suggestions.isArray())
        return;

    root = std::make_unique<QLAutoSuggestTreeViewItemHeader> ("root");
    for (const auto& tag : *suggestions.getArray())
        root->addSubItem (new QLMultiTagSuggestTreeViewItem (tag));
    tree->setRootItem (root.get());

    // An empty array leaves the callout hidden.
    if (root->getNumSubItems() > 0)
    {
        callout->toFront (false);
        callout->setAlpha (1.0f);
        callout->setVisible (true);
    }
}

void MultiTagSuggest::hide()
{
    listen (false);
    if (callout != nullptr)
        callout->setVisible (false);
    dropRoot();
}

// Presses on the list itself arrive here too, since nested children are included. So this only
// hides the callout; the items stay alive until the next show or hide.
void MultiTagSuggest::mouseDown (const juce::MouseEvent&)
{
    if (callout != nullptr)
        callout->setVisible (false);
}
