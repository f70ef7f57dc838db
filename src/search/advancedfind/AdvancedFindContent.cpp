#include "search/advancedfind/AdvancedFindContent.h"

#include "search/advancedfind/AdvancedFindComponent.h"
#include "search/advancedfind/AdvancedFindWindow.h"

AdvancedFindContent::AdvancedFindContent (std::shared_ptr<AdvancedFindComponentModel> model)
    : criteria (std::make_unique<AdvancedFindComponent> ("advancedFindComponent", std::move (model)))
{
    addAndMakeVisible (*criteria);

    okButton.setButtonText (juce::translate ("OK"));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    for (auto* button : { &okButton, &cancelButton })
    {
        button->addListener (this);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
}

AdvancedFindContent::~AdvancedFindContent() = default;

SearchCriteria AdvancedFindContent::getSearchCriteria()
{
    return criteria->buildSearchCriteria();
}

void AdvancedFindContent::buttonClicked (juce::Button* button)
{
    auto* window = findParentComponentOfClass<AdvancedFindWindow>();
    if (window == nullptr)
        return;

    if (button == &okButton)
        window->searchClicked();
    else if (button == &cancelButton)
        window->setVisible (false);
}

void AdvancedFindContent::resized()
{
    const int w = getWidth(), h = getHeight();
    criteria->setBounds (0, 0, w, h - 40);
    cancelButton.setBounds (w - 125, h - 30, 60, 25);
    okButton.setBounds (w - 60, h - 30, 60, 25);
}
