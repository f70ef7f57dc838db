/*
 * Ties a scrolling viewport to the page it owns, in both directions: the viewport's resize sets
 * the page's width, and the page's onResized callback sets the viewport's height.
 */
#include "widgets/prefs/MainPrefsVP.h"

#include "widgets/prefs/QLPreferencesComponent.h"
#include "widgets/prefs/QLPrefDisplays.h"

MainPrefsVP::MainPrefsVP()
    : MainPrefsVP (std::make_unique<QLPreferencesComponent>())
{
}

MainPrefsVP::MainPrefsVP (std::unique_ptr<QLPreferencesComponent> generalPage)
    : juce::Viewport ("MainPrefsVP")
{
    page = generalPage.release();
    setViewedComponent (page, true);
    setScrollBarsShown (true, false, false, false);
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffd3d3d3));
    page->onResized = [this] { fitToContent(); };
}

MainPrefsVP::~MainPrefsVP()
{
    // The base class deletes the page after this body, and the callback holds this object, so it
    // is cut first.
    page->onResized = nullptr;
}

void MainPrefsVP::resized()
{
    juce::Viewport::resized();
    // This height is only a start: the page's own resized replaces it with its layout's height.
    page->setSize (getWidth() - getScrollBarThickness(), getHeight());
}

void MainPrefsVP::fitToContent()
{
    const auto userHeight = prefsUserAreaAt (getPosition()).getHeight();
    auto height = juce::jmin (userHeight - 80, page->getHeight());
    // Within a tab it is no taller than the tab's room, or the page's foot could not be
    // scrolled into view.
    if (auto* parent = getParentComponent())
        height = juce::jmin (height, parent->getHeight() - getY());
    setSize (getWidth(), juce::jmax (0, height));
}
