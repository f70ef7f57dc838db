/*
 * Holds on to the saved-search tree and the command manager it is given. The remaining methods
 * have empty bodies, so the panel draws nothing and stores no selection callback.
 */
#include "search/QLSavedSearchesComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "widgets/buttons/QLInterfaceButton.h"

// Copying a ValueTree shares its data, so searches refers to the caller's tree. layoutRoot starts
// null with freeRecursive as its deleter.
QLSavedSearchesComponent::QLSavedSearchesComponent (juce::ValueTree tree, juce::ApplicationCommandManager* manager)
    : layoutRoot (nullptr, &QLFlexNode::freeRecursive), searches (tree), commandManager (manager)
{
}
QLSavedSearchesComponent::~QLSavedSearchesComponent() = default;
void QLSavedSearchesComponent::setSelectionCallback (std::function<void (juce::ValueTree)>) {}
void QLSavedSearchesComponent::promptForName() {}
void QLSavedSearchesComponent::promptForRename (juce::ValueTree) {}
void QLSavedSearchesComponent::reorderForDrag (const juce::var&, juce::Point<int>) {}
// Refusing every source means JUCE does not send this component drag moves.
bool QLSavedSearchesComponent::isInterestedInDragSource (const SourceDetails&) { return false; }
void QLSavedSearchesComponent::itemDragMove (const SourceDetails&) {}
void QLSavedSearchesComponent::paint (juce::Graphics&) {}
void QLSavedSearchesComponent::resized() {}
void QLSavedSearchesComponent::refreshList() {}
void QLSavedSearchesComponent::showInCallOut (std::unique_ptr<juce::Component>) {}
