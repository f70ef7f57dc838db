#include "search/facets/QLRDBFilterHolder.h"

#include "platform/flex/QLFlexNode.h"
#include "search/facets/QLRDBFiltering.h"
#include "waveform/services/QLYogaAnimator.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"

QLRDBFilterHolder::QLRDBFilterHolder()
{
    juggler = QLAnimatableJuggler<QLYogaAnimator>::getInstance();
    for (auto* name : { "Category", "Pathname", "Library" })
    {
        auto* c = columns.add (new QLRDBFiltering (*this));
        c->setName (name);
    }
}

QLRDBFilterHolder::~QLRDBFilterHolder() { stopTimer(); }
void QLRDBFilterHolder::setAvailableFields (SharedStrings fields) { availableFields = fields; }
void QLRDBFilterHolder::getColumnFields (juce::StringArray& fields) const
{
    fields.clear();
    for (auto* c : columns)
        fields.add (c->getField());
}
void QLRDBFilterHolder::setColumnFields (const juce::StringArray&) {}
void QLRDBFilterHolder::clearAllFilters() {}
void QLRDBFilterHolder::clearAndRefresh() {}
void QLRDBFilterHolder::scheduleRefresh() {}
void QLRDBFilterHolder::clearSelections() {}
void QLRDBFilterHolder::addSelection (const juce::String&, const juce::String&) {}
bool QLRDBFilterHolder::offerFilterRemoval (const juce::var&) { return false; }
void QLRDBFilterHolder::setColumnValue (QLRDBFiltering*, const juce::var&, bool) {}
juce::var QLRDBFilterHolder::getColumnValue (QLRDBFiltering*) const { return {}; }
void QLRDBFilterHolder::applyFilters() {}
juce::var QLRDBFilterHolder::buildLinkedRequest (QLRDBFiltering*) const { return {}; }
QLRDBFilterHolder::SharedStrings QLRDBFilterHolder::fetchColumnValues (QLRDBFiltering*) const { return {}; }
void QLRDBFilterHolder::animateColumn (QLRDBFiltering*, bool) {}
void QLRDBFilterHolder::collapseAll() {}
void QLRDBFilterHolder::refreshNow() {}
void QLRDBFilterHolder::clearAll() {}
void QLRDBFilterHolder::showTimeSearch() {}
int QLRDBFilterHolder::getNumColumns() const noexcept { return columns.size(); }
QLRDBFiltering* QLRDBFilterHolder::getColumn (int index) const noexcept { return columns[index]; }
int QLRDBFilterHolder::getExpandedHeight() const { return 0; }
bool QLRDBFilterHolder::isAnimating() const { return false; }
juce::StringArray QLRDBFilterHolder::getPanelFields()
{
    juce::StringArray fields;
    getColumnFields (fields);
    return fields;
}
void QLRDBFilterHolder::setPanelFields (const juce::StringArray& fields) { setColumnFields (fields); }
bool QLRDBFilterHolder::isInterestedInDragSource (const SourceDetails& d) { return d.description.toString() == "filter"; }
void QLRDBFilterHolder::itemDropped (const SourceDetails&) {}
void QLRDBFilterHolder::paint (juce::Graphics&) {}
void QLRDBFilterHolder::resized() {}
void QLRDBFilterHolder::visibilityChanged() {}
void QLRDBFilterHolder::timerCallback() { stopTimer(); }
void QLRDBFilterHolder::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) {}
void QLRDBFilterHolder::buildLayout() {}
void QLRDBFilterHolder::layoutNodes() {}
