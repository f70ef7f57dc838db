/*
 * Listens to a window, recording its bounds on each move or resize and passing visibility changes
 * on to the page. The page is held as a plain pointer, so it must stay alive while the window can
 * still send events.
 */
#include "sampler/pages/services/FerriteMainPageWatcher.h"

#include "sampler/pages/services/QLSamplerMainPage.h"

FerriteMainPageWatcher::FerriteMainPageWatcher (juce::Component& windowToWatch, juce::Component* pageToTell)
    : window (&windowToWatch), page (pageToTell), lastBounds (windowToWatch.getBounds())
{
    windowToWatch.addComponentListener (this);
}

FerriteMainPageWatcher::~FerriteMainPageWatcher()
{
    // The safe pointer is null once the window has been deleted, leaving nothing to unregister
    // from.
    if (window != nullptr)
        window->removeComponentListener (this);
}

void FerriteMainPageWatcher::componentMovedOrResized (juce::Component& component, bool, bool)
{
    lastBounds = component.getBounds();
}

void FerriteMainPageWatcher::componentVisibilityChanged (juce::Component& component)
{
    if (auto* mainPage = dynamic_cast<QLSamplerMainPage*> (page))
        mainPage->visibilityChangedByWindow (component.isVisible());
}
