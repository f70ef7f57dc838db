/*
 * Passes two of JUCE's tab events on to the owner's optional callbacks, without the tab's index or
 * name.
 */
#include "search/browser/OrmondTabbedComponent.h"

OrmondTabbedComponent::OrmondTabbedComponent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
}

void OrmondTabbedComponent::currentTabChanged (int, const juce::String&)
{
    if (tabChanged != nullptr)
        tabChanged();
}

void OrmondTabbedComponent::popupMenuClickOnTab (int, const juce::String&)
{
    if (currentTabClicked != nullptr)
        currentTabClicked();
}
