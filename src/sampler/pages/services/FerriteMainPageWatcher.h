#pragma once

#include "QLJuce.h"

/**
    Watches the sampler window and its page: when the window is moved, resized, shown or hidden
    it tells the page whether it is on screen and keeps the window's last bounds for the
    preference the content stores at close. Owned by the main content beside the window, which
    it must not outlive.
*/
class FerriteMainPageWatcher : private juce::ComponentListener
{
public:
    FerriteMainPageWatcher (juce::Component& window, juce::Component* page);
    ~FerriteMainPageWatcher() override;

    juce::Rectangle<int> getLastBounds() const noexcept  { return lastBounds; }
    juce::Component* getPage() const noexcept  { return page; }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentVisibilityChanged (juce::Component&) override;

    juce::Component::SafePointer<juce::Component> window;
    juce::Component* page;
    juce::Rectangle<int> lastBounds;

    JUCE_DECLARE_NON_COPYABLE (FerriteMainPageWatcher)
};
