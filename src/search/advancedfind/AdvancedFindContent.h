#pragma once

#include "QLJuce.h"
#include "search/query/SearchCriterion.h"

#include <memory>

class AdvancedFindComponent;
class AdvancedFindComponentModel;

/** The content of the Advanced Find window: the criteria component above an "OK" and a
    "Cancel" button. Owned by AdvancedFindWindow; message thread only. */
class AdvancedFindContent : public juce::Component,
                            public juce::Button::Listener
{
public:
    explicit AdvancedFindContent (std::shared_ptr<AdvancedFindComponentModel> model);
    ~AdvancedFindContent() override;

    SearchCriteria getSearchCriteria();
    AdvancedFindComponent& getCriteriaComponent() noexcept  { return *criteria; }
    juce::TextButton& getOkButton() noexcept      { return okButton; }
    juce::TextButton& getCancelButton() noexcept  { return cancelButton; }

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override  {}
    void resized() override;

private:
    std::unique_ptr<AdvancedFindComponent> criteria;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE (AdvancedFindContent)
};
