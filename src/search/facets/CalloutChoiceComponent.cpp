#include "search/facets/CalloutChoiceComponent.h"

#include "search/summary/QLSummaryTreeViewRootItem.h"

CalloutChoiceComponent::CalloutChoiceComponent (SharedStrings, QLRDBFiltering* ownerColumn) : owner (ownerColumn)
{
    setName ("callout choice");
}

CalloutChoiceComponent::~CalloutChoiceComponent() { tree.setRootItem (nullptr); }
void CalloutChoiceComponent::setValues (SharedStrings, juce::juce_wchar, bool) {}
void CalloutChoiceComponent::scrollToValue (const juce::String&) {}
void CalloutChoiceComponent::resized() { tree.setBounds (getLocalBounds()); }
void CalloutChoiceComponent::valueChosen (const juce::var&) {}
