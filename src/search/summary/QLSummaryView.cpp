#include "search/summary/QLSummaryView.h"

#include "search/summary/QLSummaryTreeViewRootItem.h"
#include "widgets/buttons/QLInterfaceButton.h"

QLSummaryView::QLSummaryView (juce::ValueTree colourPreferences)
    : colours (colourPreferences)
{
    setName ("summary");
    sceneButton = std::make_unique<QLInterfaceButton> ("scene", false);
}

QLSummaryView::~QLSummaryView() = default;

void QLSummaryView::setFieldNames (SharedStrings names, const juce::String&) { fieldNames = names; }
void QLSummaryView::setSummaryValues (SharedStrings v, juce::juce_wchar, bool) { values = v; }
juce::String QLSummaryView::getCurrentField() const { return {}; }
juce::String QLSummaryView::writeExport (const juce::File&) const { return "not built yet"; }
void QLSummaryView::exportList() {}
void QLSummaryView::showSceneLookup() {}
juce::Component& QLSummaryView::getSceneButton() noexcept { return *sceneButton; }
void QLSummaryView::resized() {}
void QLSummaryView::mouseDown (const juce::MouseEvent&) {}
void QLSummaryView::comboBoxChanged (juce::ComboBox*) {}
void QLSummaryView::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) {}
void QLSummaryView::applyColours() {}
void QLSummaryView::onValuesChosen (const juce::var&) {}
