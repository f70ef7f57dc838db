#include "search/advancedfind/AdvancedFindWindow.h"

#include "app/branding/QLCustomization.h"
#include "search/advancedfind/AdvancedFindComponent.h"
#include "search/advancedfind/AdvancedFindContent.h"
#include "search/advancedfind/AdvancedFindInnerComponent.h"

AdvancedFindWindow::AdvancedFindWindow (std::shared_ptr<AdvancedFindComponentModel> model)
    : juce::DialogWindow (juce::translate ("Advanced Find"),
                          QLCustomization::getInstance()->getCustomColour ("advancedFindBGColour", juce::Colour (0xff000000)),
                          true, true)
{
    setTitleBarHeight (25);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    setResizable (true, false);
    setWantsKeyboardFocus (false);

    content = new AdvancedFindContent (std::move (model));
    setContentOwned (content, false);

    searchConnection = content->getCriteriaComponent().searchRequested.connect ([this] { searchClicked(); });
    cancelConnection = content->getCriteriaComponent().cancelRequested.connect ([this] { closeButtonPressed(); });
}

AdvancedFindWindow::~AdvancedFindWindow()
{
    resultCallback = nullptr;
    searchConnection.disconnect();
    cancelConnection.disconnect();
}

void AdvancedFindWindow::closeButtonPressed()
{
    setVisible (false);
}

void AdvancedFindWindow::searchClicked()
{
    const auto criteria = content->getSearchCriteria();

    // A copy of the array; the criteria themselves are shared.
    if (! criteria.isEmpty() && resultCallback)
        resultCallback (criteria);

    setVisible (false);
}

void AdvancedFindWindow::focusLastRow()
{
    content->getCriteriaComponent().getCriteriaHolder().focusLastRow();
}
