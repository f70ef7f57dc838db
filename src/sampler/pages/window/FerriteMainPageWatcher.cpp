/*
 * Turns movements of the window into position differences for the page's floating editors, using a
 * stored last position that both callbacks renew. The page is cast at each use, so a null page or
 * one of another type gets no calls.
 */
#include "sampler/pages/window/FerriteMainPageWatcher.h"

#include "sampler/pages/window/QLSamplerMainPage.h"

namespace
{
    juce::Point<int> screenPositionOf (juce::Component& component)
    {
        return component.isOnDesktop() || component.getParentComponent() != nullptr ? component.getScreenPosition()
                                                                                     : component.getPosition();
    }
}

FerriteMainPageWatcher::FerriteMainPageWatcher (juce::Component& windowToWatch, juce::Component* pageToTell)
    : juce::ComponentMovementWatcher (&windowToWatch),
      window (&windowToWatch), page (pageToTell),
      lastPosition (screenPositionOf (windowToWatch)), lastBounds (windowToWatch.getBounds())
{
}

FerriteMainPageWatcher::~FerriteMainPageWatcher() = default;

void FerriteMainPageWatcher::componentMovedOrResized (bool wasMoved, bool)
{
    if (window == nullptr)
        return;

    const auto position = screenPositionOf (*window);
    // Going from (100, 100) to (130, 90) passes on (30, -10). A move while hidden only renews the
    // stored position, so that distance is not added to a later move.
    if (wasMoved && window->isShowing())
        if (auto* mainPage = dynamic_cast<QLSamplerMainPage*> (page))
            mainPage->moveFloatingEditors (position - lastPosition);

    lastPosition = position;
    lastBounds = window->getBounds();
}

void FerriteMainPageWatcher::componentVisibilityChanged()
{
    if (window == nullptr)
        return;

    if (auto* mainPage = dynamic_cast<QLSamplerMainPage*> (page))
    {
        // isShowing is also false for a minimised window, while isVisible below can still be true.
        if (! window->isShowing())
            mainPage->closeAllPluginEditors();
        mainPage->visibilityChangedByWindow (window->isVisible());
    }
    lastPosition = screenPositionOf (*window);
}
