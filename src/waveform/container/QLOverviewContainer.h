#pragma once

#include "QLJuce.h"
#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "controller/loadedsound/playerAttributes.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <functional>
#include <memory>

class FerriteRegionList;
class QLApplication;
class QLCFDictionary;
class QLIdentAudioDisplay;
class QLLoopComponent;
class QLMarkerComponent;
class QLMarkerDisplay;
class QLOverviewTimeline;
class QLPlaybackScrubControl;
class QLSamplerPositions;

/**
    The scrolled content of the waveform overview: its width in pixels stands for the sound's
    whole length, so every position it keeps or reports is a fraction of the sound, 0 to 1. It
    keeps the selection (the in and out points, which are also the play range) and, in sampler
    mode, the loop points, all as shared juce::Values that the handles and the additional
    overview bind to; it is the parent of the play head, the timeline band (component ID
    "timeline"), the WAV marker strip ("markers"), the silence display ("ident"), the
    play-range and loop handles, the sampler's voice positions and the region widgets, and it
    lays the overview drawing (component ID "overviewComponent", added by the owner) under them.
    The mouse makes and changes the selection; the right button opens the marker or the sampler
    menu; one audio file dropped on it is offered for loading.

    In normal mode its regions are the shared "regions" child of the application's temp tree,
    which it replaces under "recall" when a sound arrives or the view is reset; in sampler mode
    they come from the sound's own regions tree and cannot be edited.

    It calls nothing of the program: the owner (the overview area, or the sampler's sound
    controls) connects to its signals. Message thread only.
*/
class QLOverviewContainer : public juce::Component,
                            private juce::Value::Listener,
                            private juce::AsyncUpdater,
                            public juce::FileDragAndDropTarget,
                            private QLValueTreePropertyChangeListener
{
public:
    /** `viewSettings` holds the overview preferences ("viewMarkers", "viewTimeline",
        "viewIdentMarkers", "samplerMode"); `colours` the application's colour tree ("identColor") for the identified-audio layer.
        Without `withMarkerStrip` (a sampler sound's overview) there is no marker strip, and a
        right press in normal mode acts as a left one. */
    QLOverviewContainer (const juce::ValueTree& viewSettings, const juce::ValueTree& colours,
                         bool withMarkerStrip = true);
    ~QLOverviewContainer() override;

    //==============================================================================
    // Events. Emitted on the message thread; all connections go with the container.

    /** A play-range handle was pressed: a receiver that permits the drag sets allowDrag true. */
    boost::signals2::signal<void (float position, const juce::MouseEvent&, juce::Value& allowDrag)> handlePressed;
    boost::signals2::signal<void (float position, const juce::MouseEvent&)> handleReleased;
    /** A plain click was released: the fraction under it and its y. */
    boost::signals2::signal<void (float fraction, int y)> positionClicked;
    /** A vertical wheel move without the command key: the fraction under the mouse, the wheel's
        vertical delta and the mouse's x in the overlay's view (0 outside the overlay). */
    boost::signals2::signal<void (float fraction, float deltaY, float xInView)> wheelScrolled;
    /** The selection was committed; `picked` when it was set by setSelection. */
    boost::signals2::signal<void (float in, float out, bool picked)> selectionUpdated;
    /** A selection drag ended, a handle was released, or the selection was cleared (0, 0). */
    boost::signals2::signal<void (float in, float out)> selectionChanged;

    /** The owner's reader of a dropped file's metadata record; null when it cannot be read. */
    using MetadataForFile = boost::function<boost::shared_ptr<QLCFDictionary> (const juce::File&)>;
    MetadataForFile metadataForFile;

    /** One audio file was dropped: a sound opened by path (source type 6). */
    boost::signals2::signal<void (const playerAttributes&)> loadRequested;
    /** A click outside the selection cleared it. */
    boost::signals2::signal<void()> selectionCleared;
    /** At the start of every mouse press that the container handles. */
    boost::signals2::signal<void()> mousePressed;
    boost::signals2::signal<void (bool shown)> timelineShown;
    /** After a new sound: the bottom edge of the marker strip. */
    boost::signals2::signal<void (int bottom)> markerStripBottomChanged;

    /** The overview area's two zoom gestures: zoom in (the Value is set true when its animation
        is done) and zoom back. */
    boost::signals2::signal<void (float position, const juce::MouseEvent&, juce::Value& done)> zoomInGesture;
    boost::signals2::signal<void (float position, const juce::MouseEvent&)> zoomBackGesture;

    void setMetadataForFile (MetadataForFile callback)  { metadataForFile = std::move (callback); }
    const MetadataForFile& getMetadataForFile() const noexcept  { return metadataForFile; }

    //==============================================================================
    // The sound.

    /** Shows a sound: its duration, its markers, its timeline record and (normal mode) its
        "_Regions", which replace the shared regions; in sampler mode a list over its regions. */
    void setSound (const playerAttributes& attributes);
    const playerAttributes& getSound() const noexcept  { return sound; }
    /** The fade-out time in seconds drawn as a ramp before the end; it follows the audition
        fade-out ("auditionFadeOut") unless its owner makes it refer to another Value (the
        sampler's layer fade-out). */
    juce::Value& getFadeOutValue() noexcept  { return fadeOutSeconds; }

    /** ("TransferredFrames", else "TotalFrames") / "SampleRate"; 0 when unknown. */
    float getDurationSeconds() const noexcept  { return durationSeconds; }

    /** Back to no sound: play head 0, no selection, empty attributes, no identified spans and an
        empty region list (the shared regions emptied under "recall"). */
    void clearSound();

    //==============================================================================
    // Selection (the play range) and loop, fractions of the sound.

    juce::Value& getInPointValue() noexcept         { return inPoint; }
    juce::Value& getOutPointValue() noexcept        { return outPoint; }
    juce::Value& getLoopStartValue() noexcept       { return loopStart; }
    juce::Value& getLoopEndValue() noexcept         { return loopEnd; }

    /** Both 0 when nothing is selected. */
    float getInPoint() const;
    float getOutPoint() const;
    bool hasSelection() const;

    /** Outside sampler mode an in point past the out point moves the out point to 1. */
    void setInPoint (float fraction);
    /** Outside sampler mode an out point before the in point moves the in point to 0. */
    void setOutPoint (float fraction);
    /** In and out points, then selectionUpdated (in, out, true). */
    void setSelection (float in, float out);
    /** In point 0; out point 1 in sampler mode, else 0; loop points 0. */
    void resetSelection();

    /** Emits selectionUpdated (in, out, picked) only when `emit` is true. */
    void announceSelection (bool emit, bool picked);
    /** Emits selectionChanged (in, out). */
    void announceSelectionChanged();

    //==============================================================================
    // Play head, timeline, strips, overlays, mouse.

    void setPlayPosition (float fraction);
    float getPlayPosition() const noexcept  { return playPosition; }
    QLPlaybackScrubControl* getPlayHead() const noexcept  { return playHead.get(); }
    void hidePlayHead();
    QLMarkerComponent* getInPointHandle() const noexcept    { return inHandle.get(); }
    QLMarkerComponent* getOutPointHandle() const noexcept   { return outHandle.get(); }
    /** Null until sampler mode. */
    QLLoopComponent* getLoopStartHandle() const noexcept    { return loopStartHandle.get(); }
    QLLoopComponent* getLoopEndHandle() const noexcept      { return loopEndHandle.get(); }
    QLSamplerPositions* getSamplerPositions() const noexcept  { return samplerPositions.get(); }

    /** Shows or hides the timeline band, lays out again and emits timelineShown. */
    void setTimelineVisible (bool shouldShow);
    bool isTimelineVisible() const;
    /** The band's height, 0 while hidden. */
    int getTimelineHeight() const;
    QLOverviewTimeline* getTimeline() const noexcept  { return timeline.get(); }

    void setMarkersVisible (bool shouldShow);
    void setIdentMarkersVisible (bool shouldShow);
    QLMarkerDisplay* getMarkerDisplay() const noexcept  { return markerDisplay.get(); }
    QLIdentAudioDisplay* getIdentDisplay() const noexcept  { return identDisplay.get(); }
    /** Connects a slot to the marker strip's change signal; nothing without a strip. */
    void connectMarkerListener (const boost::function<void (juce::ValueTree)>& handler);

    /** Panels the owner shows over the waveform, one at a time (not owned). While one shows,
        the mouse leaves the selection alone. */
    void addOverlay (juce::Component* panel);
    void showOverlay (juce::Component* panel);
    void hideOverlays();

    /** The mouse's x in the container (at least 0) over the width. */
    float getMouseFraction() const;
    /** The mouse's x in the container less the overlay's view x, at least 0; 0 when the
        container is not inside the "overviewoverlay" viewport. */
    int getMouseXInView() const;

    juce::Colour getSelectionColour() const noexcept  { return selectionColour; }
    void setSelectionColour (juce::Colour colour);

    //==============================================================================
    // Regions.

    /** Replaces the region strip by one over `regions` (mode 0: sampler, 1: normal, editable). */
    void createRegionList (const juce::ValueTree& regions, int mode);
    /** One region [in, out] when the out point is past the in point. */
    void addRegionFromSelection();
    /** A region for each identified span inside the selection (an out point of 0 counts as 1). */
    void addIdentRegionsInSelection();
    /** Regions from the WAV regions of the file's "_MarkerList" inside the selection; the
        current regions are replaced only when at least one mark converts. Returns "This
        function converts wav regions, not markers" when marks without both ends were left out
        (or nothing converted), else "". */
    juce::String convertWavRegions();
    /** Places every region widget; resized calls it. */
    void layoutRegions();

    /** The regions being shown: the shared tree in normal mode, the sound's in sampler mode. */
    juce::ValueTree getRegionsTree() const;
    FerriteRegionList* getRegionList() const noexcept  { return regionList.get(); }

    /** The application's temp tree's "regions" child, created (without undo) when missing. */
    juce::ValueTree sharedRegions();

    //==============================================================================
    // WAV markers.

    /** Why markers cannot be made on the sound shown: "Markers can't work with http files",
        "Markers are only supported with .wav or .flac files" or "File not found"; empty when
        they can. */
    juce::String markerRefusal() const;
    /** The menu of a right press at `position`: the refusal alone, or "Create Marker Here" (1)
        and "Create Marker At In Point" (2), answered by createMarker. */
    void showMarkerMenu (float position);
    juce::PopupMenu buildMarkerMenu() const;
    /** Asks for a name ("Create WAV Marker") and adds a marker at `position` (item 1) or at the
        in point (item 2) when the name is not empty. */
    void createMarker (int item, float position);
    /** The modal "Create WAV Marker" window; the typed name, or empty when cancelled. */
    juce::String promptMarkerName();
    /** The modal "Rename WAV Marker" window, opened with `currentName` selected. */
    juce::String promptMarkerRename (const juce::String& currentName);
    /** Where the marker window goes: at most 500 x 100 centred in the container, or 500 wide
        centred on the visible part when the container is inside the overlay. */
    juce::Rectangle<int> markerPromptBounds() const;

    //==============================================================================
    // Sampler mode.

    /** Switches to sampler mode for good, binding the loop points to the given values and
        creating the loop handles and the voice positions; a second call changes nothing. */
    void enterSamplerMode (const juce::Value& loopStartSource, const juce::Value& loopEndSource);
    bool isSamplerMode() const noexcept  { return samplerMode; }
    /** The voices' play positions, for the voice-position lines (sampler mode only). */
    void setSamplerPositions (const juce::ValueTree& positions);
    /** The sampler's right-button menu at fraction `position`: "Set Start Point Here" (1),
        "Set End Point Here" (2), "Set Loop Start Point Here" (3), "Set Loop End Point Here" (4),
        "Set Loop Start to Start Point" (5), "Set Loop End to End Point" (6). */
    void showSamplerMenu (float position);
    static juce::PopupMenu buildSamplerMenu();
    void performSamplerMenuItem (int item, float position);
    /** The sampler's loop type; the loop area is drawn only when it is not 0 (no loop). */
    void setLoopType (int type);
    int getLoopType() const noexcept  { return (int) loopType.getValue(); }

    /** A play-range handle's release: handleReleased, the asynchronous selection update, then
        selectionChanged. */
    void playRangeHandleReleased (float position, const juce::MouseEvent& e);

    //==============================================================================
    // One audio file dropped on the overview is offered for loading (normal mode only).

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    /** With metadataForFile set and one file whose record it gives, emits loadRequested with a
        sound opened by path (source type 6). */
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isShowingDropHint() const noexcept  { return showDropHint; }

    //==============================================================================
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent&, float) override {}

private:
    void valueChanged (juce::Value& value) override;
    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void paintFadeRamp (juce::Graphics& g, float endX, juce::Rectangle<float> clip);
    void paintSamplerFlag (juce::Graphics& g, float x, bool atStart);

    void placeMarkerHandles();
    void placeLoopHandles();
    bool anOverlayIsShowing() const;
    juce::Viewport* findOverlay() const;
    juce::String runMarkerPrompt (const juce::String& title, const juce::String& currentName, bool rename);

    juce::ReferenceCountedObjectPtr<QLApplication> application;

    float playPosition = 0.0f;
    bool draggingSelection = false;
    bool menuShown = false;
    juce::Colour selectionColour { juce::Colours::transparentBlack };
    juce::Value inPoint { juce::var (0.0) }, outPoint { juce::var (0.0) };
    juce::Value loopStart { juce::var (0.0) }, loopEnd { juce::var (0.0) };
    juce::Value loopType { juce::var (0) };
    bool grabbedIn = false, grabbedOut = false;

    std::unique_ptr<QLPlaybackScrubControl> playHead;
    std::unique_ptr<QLMarkerDisplay> markerDisplay;
    std::unique_ptr<QLIdentAudioDisplay> identDisplay;
    std::unique_ptr<QLOverviewTimeline> timeline;
    std::unique_ptr<QLMarkerComponent> inHandle, outHandle;
    std::unique_ptr<QLLoopComponent> loopStartHandle, loopEndHandle;
    std::unique_ptr<QLSamplerPositions> samplerPositions;
    std::unique_ptr<FerriteRegionList> regionList;

    juce::Array<juce::Component*> overlays;
    const bool extendWithShift = true;
    const int timelineHeight = 20;
    const int markerStripHeight = 15;
    bool showDropHint = false;
    playerAttributes sound;
    float durationSeconds = 0.0f;
    /** The audition fade-out in seconds ("auditionFadeOut"), drawn as a ramp before the end. */
    juce::Value fadeOutSeconds;
    bool samplerMode = false;
    juce::Path startGlyph, endGlyph;
    juce::ValueTree viewSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLOverviewContainer)
};
