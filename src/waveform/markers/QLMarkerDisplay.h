#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

#include <boost/function.hpp>
#include <boost/signals2/signal.hpp>

class QLWaveMarkerItem;

/**
    The WAV marker strip of the overview container: the markers and WAV regions of the sound's
    "_MarkerList", a "markerlist" tree of "mark" children ("id" name, "inpoint" and optional
    "outpoint" fractions), one labelled QLWaveMarkerItem each. The container owns it, gives it
    each new sound and adds markers through it; items rename and remove their own marks.

    Every change is collected into one asynchronous update per message, which sorts the marks by
    "inpoint", rebuilds the items and announces the list once through markersChanged (the owner
    writes it back into the file). Setting "dirty" on a mark asks for that same update. Items
    are rebuilt from scratch at every update, so nothing may keep a pointer to one. Message
    thread only.
*/
class QLMarkerDisplay : public juce::Component,
                        private juce::ValueTree::Listener,
                        private juce::AsyncUpdater
{
public:
    QLMarkerDisplay();
    ~QLMarkerDisplay() override;

    /** The marker list after an edit (on the message thread). */
    boost::signals2::signal<void (const juce::ValueTree&)> markersChanged;

    /** A sound with another source path replaces the list (by its "_MarkerList" when that is
        XML, else an empty one) and clears the undo history; the same path keeps both. */
    void setPlayerAttributes (const playerAttributes& sound);
    const playerAttributes& getPlayerAttributes() const noexcept  { return attributes; }

    /** Appends a mark {id, inpoint} through the undo manager and schedules the update. */
    void addMarker (const juce::String& name, float fraction);
    /** Removes the mark through the undo manager, rebuilds and schedules the update. */
    void removeMarker (juce::ValueTree mark);
    /** After an item renamed its mark: rebuilds and schedules the update. */
    void markerRenamed (juce::ValueTree mark);

    juce::ValueTree getMarkerList() const  { return markers; }
    bool hasMarkers() const  { return markers.getNumChildren() > 0; }
    /** Keeps the strip's height while it holds no marker (a strip ready to take some). */
    void setShowWhenEmpty (bool shouldShow)  { showWhenEmpty = shouldShow; }
    bool shouldShow() const  { return hasMarkers() || showWhenEmpty; }

    juce::UndoManager& getUndoManager() noexcept  { return undoManager; }
    const juce::OwnedArray<QLWaveMarkerItem>& getItems() const noexcept  { return items; }

    /** Sorts by "inpoint" (missing counts as 0), rebuilds and announces: what the update does. */
    void handleAsyncUpdate() override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void rebuildItems();
    void listenTo (const juce::ValueTree& tree);

    playerAttributes attributes;
    juce::ValueTree markers { "markerlist" };
    juce::UndoManager undoManager;
    juce::OwnedArray<QLWaveMarkerItem> items;
    bool showWhenEmpty = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLMarkerDisplay)
};
