#include "search/facets/QLRDBFiltering.h"

#include "search/facets/CalloutChoiceComponent.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "widgets/buttons/QLInterfaceButton.h"

QLRDBFiltering::QLRDBFiltering (QLRDBFilterHolder& owningPanel) : holder (owningPanel)
{
    disclosureButton = std::make_unique<QLInterfaceButton> ("disclose", true);
    valueList = std::make_unique<CalloutChoiceComponent> (nullptr, this);
}

QLRDBFiltering::~QLRDBFiltering() = default;
juce::String QLRDBFiltering::getField() const { return getName(); }
void QLRDBFiltering::setFieldChoices (SharedStrings fields, const juce::String&, bool) { fieldChoices = fields; }
void QLRDBFiltering::selectField (const juce::String&) {}
void QLRDBFiltering::deselectField() {}
void QLRDBFiltering::setValues (SharedStrings, const juce::String&) {}
void QLRDBFiltering::setValue (const juce::var&, bool) {}
void QLRDBFiltering::clearValue() {}
void QLRDBFiltering::closeDisclosure() {}
void QLRDBFiltering::toggleDisclosure() {}
juce::Button& QLRDBFiltering::getDisclosureButton() noexcept { return *disclosureButton; }
void QLRDBFiltering::paint (juce::Graphics&) {}
void QLRDBFiltering::resized() {}
void QLRDBFiltering::mouseDown (const juce::MouseEvent&) {}
void QLRDBFiltering::comboBoxChanged (juce::ComboBox*) {}
void QLRDBFiltering::buttonClicked (juce::Button*) {}
