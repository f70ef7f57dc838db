#pragma once

#include "QLJuce.h"

/**
    The sampler's main page as the main window sees it: the component the player offers as its
    sampler editor. It takes the controller's state tree and follows its "pauseState" (paused
    while the property is true); the page's slots and controls belong to the sampler pages'
    own issue. Owned by whoever offers it (the player); shown inside the sampler window.
*/
class QLSamplerMainPage : public juce::Component,
                          private juce::ValueTree::Listener
{
public:
    QLSamplerMainPage();
    ~QLSamplerMainPage() override;

    /** The tree to follow; an invalid tree stops following. */
    void setStateTree (juce::ValueTree state);
    juce::ValueTree getStateTree() const  { return stateTree; }
    bool isPaused() const noexcept  { return paused; }

    /** The window showing the page was shown or hidden. */
    void visibilityChangedByWindow (bool visible)  { shownByWindow = visible; }
    bool isShownByWindow() const noexcept  { return shownByWindow; }

    void paint (juce::Graphics&) override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::ValueTree stateTree;
    bool paused = false, shownByWindow = false;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerMainPage)
};
