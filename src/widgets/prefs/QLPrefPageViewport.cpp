#include "widgets/prefs/QLPrefPageViewport.h"

QLPrefPageViewport::QLPrefPageViewport (std::unique_ptr<juce::Component> ownedPage)
    : juce::Viewport ("QLPrefPageViewport")
{
    setOpaque (true);
    page = ownedPage.release();
    setViewedComponent (page, true);
    setScrollBarsShown (true, false, false, false);
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffd3d3d3));
    page->addComponentListener (&pageResized);
}

QLPrefPageViewport::~QLPrefPageViewport()
{
    page->removeComponentListener (&pageResized);
}

void QLPrefPageViewport::paint (juce::Graphics& g)
{
    // Below a page shorter than its tab: the page's own background, not the window's black.
    g.fillAll (juce::Colour (pageBackground));
}

void QLPrefPageViewport::resized()
{
    fitPage();
    juce::Viewport::resized();
}

void QLPrefPageViewport::visibilityChanged()
{
    juce::Viewport::visibilityChanged();
    page->visibilityChanged();
}

void QLPrefPageViewport::PageResized::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // A page that lays itself out again (a switch that shows more rows) may now need the
    // scroll bar, or no longer need it.
    if (wasResized)
        viewport.fitPage();
}

void QLPrefPageViewport::fitPage()
{
    if (fitting || getWidth() <= 0)
        return;

    // The page keeps the height it chose; its width is the tab's, less the scroll bar while the
    // page is taller than the tab. A page sets its height in its resized, so it is given the
    // width and then asked again with the height it chose.
    const juce::ScopedValueSetter<bool> guard (fitting, true);
    const auto thickness = getScrollBarThickness();
    auto width = page->getHeight() > getHeight() ? getWidth() - thickness : getWidth();
    if (page->getWidth() != width)
        page->setSize (width, page->getHeight());
    const auto wanted = page->getHeight() > getHeight() ? getWidth() - thickness : getWidth();
    if (wanted != width)
        page->setSize (wanted, page->getHeight());
}
