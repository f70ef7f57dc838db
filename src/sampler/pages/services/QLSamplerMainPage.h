#pragma once

#include "QLJuce.h"

#include <boost/signals2/connection.hpp>

#include <list>

class QLSynthesiser;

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

    /** The slot (0..127) the page shows and edits; out-of-range indexes are ignored. */
    void setCurrentSlot (int slotIndex);
    int getCurrentSlot() const noexcept  { return currentSlot; }

    /** Shows the progress (0..1) of the slot being loaded; a negative value hides it 100 ms
        later, so that a load's last step stays visible for a moment. Message thread only. */
    void setProgress (double value);
    double getProgress() const noexcept  { return progress; }
    bool isProgressShown() const noexcept  { return progressShown; }

    /** Shows the layer panel of slot i (0..127; another index is refused with an assertion).
        Message thread. */
    void showLayer (int slotIndex);
    int getShownLayer() const noexcept  { return shownLayer; }

    /** Refreshes every slot track and repaints. Message thread. */
    void refreshSlots();
    int getNumSlotRefreshes() const noexcept  { return slotRefreshes; }

    /** The layer panel of a slot the engine added (one per slot, in slot order). */
    void createLayerComponent (QLSynthesiser* slot);
    int getNumLayerComponents() const noexcept  { return layerComponents; }

    /** Selects the newest item of the recordings list, when it has one. */
    void selectNewestRecording();
    int getNumNewestRecordingSelections() const noexcept  { return newestRecordingSelections; }

    void resized() override;
    int getNumLayouts() const noexcept  { return layouts; }

    /** Keeps a connection for the page's life (the engine's signals that feed it). */
    void keepConnection (const boost::signals2::connection& connection)  { connections.emplace_back (connection); }

    void paint (juce::Graphics&) override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::ValueTree stateTree;
    bool paused = false, shownByWindow = false, progressShown = false;
    int currentSlot = 0, shownLayer = -1, slotRefreshes = 0, layerComponents = 0, newestRecordingSelections = 0, layouts = 0;
    double progress = 0.0;
    std::list<boost::signals2::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerMainPage)
};
