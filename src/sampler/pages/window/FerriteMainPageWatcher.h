#pragma once

#include "QLJuce.h"

/**
    Watches the sampler window for its page: a move of the showing window moves the current
    slot's plug-in editors with it, hiding the window closes every slot's editors and tells the
    page, and the window's last bounds are kept for the preference the content stores at close.
    Owned by the main content beside the window, which it must not outlive.
*/
class FerriteMainPageWatcher : public juce::ComponentMovementWatcher
{
public:
    FerriteMainPageWatcher (juce::Component& window, juce::Component* page);
    ~FerriteMainPageWatcher() override;

    juce::Rectangle<int> getLastBounds() const noexcept  { return lastBounds; }
    juce::Component* getPage() const noexcept  { return page; }

    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;

private:
    juce::Component::SafePointer<juce::Component> window;
    juce::Component* page;
    juce::Point<int> lastPosition;
    juce::Rectangle<int> lastBounds;

    JUCE_DECLARE_NON_COPYABLE (FerriteMainPageWatcher)
};
