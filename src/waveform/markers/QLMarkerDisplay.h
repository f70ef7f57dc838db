#pragma once

#include "QLJuce.h"
#include "controller/services/playerAttributes.h"

#include <boost/signals2/signal.hpp>

/**
    The WAV marker strip of the overview container: the markers of the sound's "_MarkerList",
    as a "markerlist" tree of "mark" children ("id" name, "inpoint" fraction). The container
    owns it, gives it each new sound and adds markers through it; its change signal tells the
    owner (through the container's connectMarkerListener) that the list was edited, so that the
    markers can be written back into the file.

    This is the strip's model and a plain drawing of the marks; the marker items with their own
    menus and the rename through the container come with the marker strip's own work.
*/
class QLMarkerDisplay : public juce::Component,
                        private juce::AsyncUpdater
{
public:
    QLMarkerDisplay();
    ~QLMarkerDisplay() override;

    /** Rebuilds the list from the sound's "_MarkerList" when the sound is another one. */
    void setSound (const playerAttributes& sound);

    /** Appends a mark {id, inpoint} through the undo manager and schedules the change signal. */
    void addMarker (const juce::String& name, float fraction);

    juce::ValueTree getMarkerList() const  { return markerList; }
    bool hasMarkers() const  { return markerList.getNumChildren() > 0; }
    /** Keeps the strip's height while it holds no marker (a strip ready to take some). */
    void setShowWhenEmpty (bool shouldShow)  { showWhenEmpty = shouldShow; }
    bool shouldShow() const  { return hasMarkers() || showWhenEmpty; }

    juce::UndoManager& getUndoManager() noexcept  { return undoManager; }

    /** The marker list after an edit (on the message thread). */
    boost::signals2::signal<void (juce::ValueTree)> markersChanged;

    void paint (juce::Graphics& g) override;

private:
    void handleAsyncUpdate() override;

    juce::ValueTree markerList { "markerlist" };
    juce::String shownPath;
    juce::UndoManager undoManager;
    bool showWhenEmpty = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLMarkerDisplay)
};
