#pragma once

#include "QLJuce.h"

#include <functional>

/** The browser tabs of the main window's right panel ("Metadata", "Summary", "Artwork", ...): a
    tabbed component that reports a change of tab (the owner refreshes the visible page) and,
    through the second callback, a click on the current tab. */
class OrmondTabbedComponent : public juce::TabbedComponent
{
public:
    OrmondTabbedComponent();

    std::function<void()> tabChanged;
    std::function<void()> currentTabClicked;

    void currentTabChanged (int newIndex, const juce::String& newName) override;
    void popupMenuClickOnTab (int tabIndex, const juce::String& tabName) override;

private:
    JUCE_DECLARE_NON_COPYABLE (OrmondTabbedComponent)
};
