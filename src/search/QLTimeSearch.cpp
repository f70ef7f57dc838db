/*
 * Attaches itself to the "timesearch" settings node and takes a fixed size; its filter is void.
 */
#include "search/QLTimeSearch.h"

#include "platform/flex/QLFlexNode.h"

// A missing "timesearch" child is added to the caller's tree, outside any undo history.
QLTimeSearch::QLTimeSearch (juce::ValueTree preferences)
    : settings (preferences.getOrCreateChildWithName ("timesearch", nullptr)),
      layoutRoot (nullptr, &QLFlexNode::freeRecursive)
{
    setSize (350, 160);
}
// Uses a fresh tree, so these settings are not shared with any other preferences.
QLTimeSearch::QLTimeSearch() : QLTimeSearch (juce::ValueTree ("valuePrefs")) {}
QLTimeSearch::~QLTimeSearch() = default;
juce::var QLTimeSearch::buildFilter() const { return {}; }
void QLTimeSearch::updateActiveMode() {}
void QLTimeSearch::paint (juce::Graphics&) {}
void QLTimeSearch::resized() {}
void QLTimeSearch::buttonClicked (juce::Button*) {}
void QLTimeSearch::textEditorReturnKeyPressed (juce::TextEditor&) {}
void QLTimeSearch::textEditorEscapeKeyPressed (juce::TextEditor&) {}
void QLTimeSearch::build() {}
void QLTimeSearch::buildLayout() {}
