#pragma once

#include "QLJuce.h"
#include "sampler/pages/slots/QLSlotTrack.h"

#include <boost/signals2/signal.hpp>

/**
    The slot list: owns the strips in slot order, 85 pixels high with 3-pixel gaps, keeps exactly
    the current slot's strip selected, runs the strips' meters every 33 ms and highlights the strip
    a drag is over. The main page refers its current-slot value to its own. Message thread only.
*/
class QLSlotHolder : public juce::Component,
                     private juce::Timer,
                     private juce::Value::Listener,
                     public QLSlotTrack::Listener
{
public:
    QLSlotHolder();
    ~QLSlotHolder() override;

    void addTrack (QLSlotTrack* strip);
    void removeTrack (int index);
    void clearTracks();
    void refreshTracks();
    void setMetersRunning (bool running);
    bool areMetersRunning() const noexcept  { return isTimerRunning(); }
    int getNumTracks() const noexcept  { return strips.size(); }
    QLSlotTrack* getTrack (int index) const noexcept  { return strips[index]; }

    /** A strip's menu result: 1 duplicates the current slot, 2 removes it. */
    void handleTrackMenuResult (int result);

    /** Whether the side panel around the list is collapsed. */
    void setCollapsed (bool isCollapsed) noexcept  { collapsed = isCollapsed; }
    bool isCollapsed() const noexcept  { return collapsed; }

    juce::Value currentSlot;
    boost::signals2::signal<void (int)> duplicateSlot, removeSlot;

    void resized() override;
    void slotSelectionChanged (QLSlotTrack* strip, bool selected) override;
    void slotDropHighlightChanged (QLSlotTrack* strip, bool highlighted) override;

private:
    void timerCallback() override;
    void valueChanged (juce::Value&) override;

    juce::OwnedArray<QLSlotTrack> strips;
    bool collapsed = false;

    JUCE_DECLARE_NON_COPYABLE (QLSlotHolder)
};
