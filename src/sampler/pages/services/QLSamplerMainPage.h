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

    /** The slot (0..7) the page shows and edits; out-of-range indexes are ignored. */
    void setCurrentSlot (int slotIndex);
    int getCurrentSlot() const noexcept  { return currentSlot; }

    /** Shows the progress (0..1) of the slot being loaded; a negative value hides it 100 ms
        later, so that a load's last step stays visible for a moment. Message thread only. */
    void setProgress (double value);
    double getProgress() const noexcept  { return progress; }
    bool isProgressShown() const noexcept  { return progressShown; }

    void paint (juce::Graphics&) override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::ValueTree stateTree;
    bool paused = false, shownByWindow = false, progressShown = false;
    int currentSlot = 0;
    double progress = 0.0;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerMainPage)
};
