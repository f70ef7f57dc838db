#pragma once

#include "QLJuce.h"
#include "controller/services/playerAttributes.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <memory>

class FerriteRegionList;
class QLApplication;
class QLCFDictionary;
class QLLoopComponent;
class QLMarkerComponent;
class QLOverviewTimeline;
class QLPlaybackScrubControl;

/**
    The scrolled content of the waveform overview: its width in pixels stands for the sound's
    whole length, so every position it keeps or reports is a fraction of the sound, 0 to 1. It
    keeps the selection (the in and out points, which are also the play range) and, in sampler
    mode, the loop points, all as shared juce::Values that the handles and the additional
    overview bind to; it is the parent of the play head, the timeline band (component ID
    "timeline"), the play-range and loop handles and the region widgets, and it lays the
    overview drawing (component ID "overviewComponent", added by the owner) under them.

    In normal mode its regions are the shared "regions" child of the application's temp tree,
    which it replaces under "recall" when a sound arrives or the view is reset; in sampler mode
    they come from the sound's own regions tree and cannot be edited.

    It calls nothing of the program: the owner (the overview area, or the sampler's sound
    controls) connects to its signals. Message thread only.
*/
class QLOverviewContainer : public juce::Component,
                            private juce::Value::Listener,
                            private juce::AsyncUpdater
{
public:
    /** `overviewPrefs` holds the view settings ("viewTimeline", ...); `colours` the colour tree. */
    QLOverviewContainer (const juce::ValueTree& overviewPrefs, const juce::ValueTree& colours);
    ~QLOverviewContainer() override;

    //==============================================================================
    // The sound.

    /** Shows a sound: its duration, its timeline record and (normal mode) its "_Regions", which
        replace the shared regions; in sampler mode a non-editable list over its regions tree. */
    void setPlayerAttributes (const playerAttributes& attributes);
    void setFile (const playerAttributes& attributes)  { setPlayerAttributes (attributes); }
    const playerAttributes& getPlayerAttributes() const noexcept  { return sound; }
    /** ("TransferredFrames", else "TotalFrames") / "SampleRate"; 0 when unknown. */
    float getDurationSeconds() const noexcept  { return durationSeconds; }

    /** Back to no sound: play head 0, no selection, empty attributes, no identified spans and an
        empty region list (the shared regions emptied under "recall"). */
    void reset();
    void clear()  { reset(); }

    //==============================================================================
    // Selection (the play range) and loop, fractions of the sound.

    juce::Value& getSelectionStartValue() noexcept  { return inPoint; }
    juce::Value& getSelectionEndValue() noexcept    { return outPoint; }
    juce::Value& getInPointValue() noexcept         { return inPoint; }
    juce::Value& getOutPointValue() noexcept        { return outPoint; }
    juce::Value& getLoopStartValue() noexcept       { return loopStart; }
    juce::Value& getLoopEndValue() noexcept         { return loopEnd; }

    /** Both 0 when nothing is selected. */
    float getSelectionStart() const;
    float getSelectionEnd() const;
    float getInPoint() const   { return getSelectionStart(); }
    float getOutPoint() const  { return getSelectionEnd(); }
    bool hasSelection() const;

    /** Outside sampler mode an in point past the out point moves the out point to 1. */
    void setInPoint (float fraction);
    /** Outside sampler mode an out point before the in point moves the in point to 0. */
    void setOutPoint (float fraction);
    /** In and out points, then the selection event with the flag true. */
    void setSelection (float in, float out);
    /** The identified-audio display's span picked as the play range. */
    void selectSpan (float start, float end);
    /** In point 0; out point 1 in sampler mode, else 0; loop points 0. */
    void resetSelection();

    /** Emits selectionChanged (in, out, flag) only when `notify` is true. */
    void announceSelection (bool notify, bool flag);
    /** Emits playRangeAnnounced (in, out). */
    void announcePlayRange();

    //==============================================================================
    // Play head, timeline, mouse.

    void setPlayPosition (float fraction);
    float getPlayPosition() const noexcept  { return playPosition; }
    QLPlaybackScrubControl* getPlayHead() const noexcept  { return playHead.get(); }

    /** Shows or hides the timeline band, lays out again and emits timelineShown. */
    void showTimeline (bool shouldShow);
    bool isTimelineShown() const;
    /** The band's height, 0 while hidden. */
    int timelineHeight() const;
    QLOverviewTimeline* getTimeline() const noexcept  { return timeline.get(); }

    /** The mouse's x in the container (at least 0) over the width. */
    float mouseFraction() const;
    /** The mouse's x in the container less the overlay's view x, at least 0; 0 when the
        container is not inside the "overviewoverlay" viewport. */
    int mousePixelInView() const;

    /** Keeps the play-range handles centred vertically instead of 20 pixels from the top; the
        overlay asks for it while its drag button shows over the top of the view. */
    void setHandlesCentredVertically (bool shouldCentre);

    juce::Colour getSelectionColour() const noexcept  { return selectionColour; }
    void setSelectionColour (juce::Colour colour);

    //==============================================================================
    // Regions.

    /** One region [in, out] when the out point is past the in point. */
    void addRegionFromSelection();
    /** A region for each identified span inside the selection (an out point of 0 counts as 1). */
    void regionsFromSilences();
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
    /** The identified spans shown (the sound's "ident" tree; invalid after a reset). */
    juce::ValueTree getIdentTree() const  { return identTree; }
    void setIdentTree (const juce::ValueTree& spans);

    /** The application's temp tree's "regions" child, created (without undo) when missing. */
    juce::ValueTree sharedRegions();

    //==============================================================================
    // Sampler mode.

    /** Switches to sampler mode for good, binding the loop points to the given values and
        creating the loop handles; a second call changes nothing. */
    void enterSamplerMode (const juce::Value& loopStartSource, const juce::Value& loopEndSource);
    bool isSamplerMode() const noexcept  { return samplerMode; }

    //==============================================================================
    // Events. Handlers run on the message thread.

    /** A play-range handle was pressed: a receiver that permits the drag sets allowDrag true. */
    boost::signals2::signal<void (float position, const juce::MouseEvent&, juce::Value& allowDrag)> handlePressed;
    boost::signals2::signal<void (float position, const juce::MouseEvent&)> handleReleased;
    /** A plain click: the fraction under it and its y (-1 from a marker's double click). */
    boost::signals2::signal<void (float position, int y)> positionClicked;
    /** A wheel move over the overview: the fraction under the mouse, the wheel's amount, the
        mouse's x in the view. With the control key held the overview's vertical zoom changes
        instead. */
    boost::signals2::signal<void (float position, float amount, int pixel)> wheelMoved;
    /** The marker list tree after a marker change. */
    boost::signals2::signal<void (juce::ValueTree)> markersChanged;
    /** The selection (in, out) committed; the flag says it was picked (setSelection, a span). */
    boost::signals2::signal<void (float in, float out, bool flag)> selectionChanged;
    boost::signals2::signal<void (float in, float out)> playRangeAnnounced;
    /** A sound to load (one audio file dropped on the overview). */
    boost::signals2::signal<void (const playerAttributes&)> soundRequested;
    /** Emitted at each mouse press, after which its handlers are dropped: a handler connected
        here hears the next press only. */
    boost::signals2::signal<void()> mousePressed;
    boost::signals2::signal<void (bool shown)> timelineShown;
    /** The two zoom gestures: zoom in (the Value is set true when its animation is done) and
        zoom back. */
    boost::signals2::signal<void (float position, const juce::MouseEvent&, juce::Value& done)> zoomInGesture;
    boost::signals2::signal<void (float position, const juce::MouseEvent&)> zoomBackGesture;

    /** The single callback the owner sets (replaced, not added): a file's metadata record, null
        when it cannot be read; used for a file dropped on the overview. */
    using MetadataForFile = boost::function<boost::shared_ptr<QLCFDictionary> (const juce::File&)>;
    void setMetadataForFile (MetadataForFile callback)  { metadataForFile = std::move (callback); }
    const MetadataForFile& getMetadataForFile() const noexcept  { return metadataForFile; }

    /** Connects to markersChanged. */
    boost::signals2::connection connectMarkersChanged (const boost::function<void (juce::ValueTree)>& handler);

    /** A play-range handle's release: handleReleased, the asynchronous selection update, then
        the play range. */
    void playRangeHandleReleased (float position, const juce::MouseEvent& e);

    //==============================================================================
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void valueChanged (juce::Value& value) override;
    void handleAsyncUpdate() override;

    void placeMarkerHandles();
    void placeLoopHandles();
    void rebuildRegionList (const juce::ValueTree& regions, bool editable);
    juce::Viewport* findOverlay() const;

    juce::ReferenceCountedObjectPtr<QLApplication> application;
    juce::ValueTree viewSettings, colourTree;
    playerAttributes sound;
    juce::ValueTree identTree;
    float durationSeconds = 0.0f;
    float playPosition = 0.0f;
    juce::Value inPoint { juce::var (0.0) }, outPoint { juce::var (0.0) };
    juce::Value loopStart { juce::var (0.0) }, loopEnd { juce::var (0.0) };
    juce::Colour selectionColour { juce::Colours::transparentBlack };
    bool samplerMode = false;
    bool handlesCentred = false;
    bool draggingSelection = false, grabbedIn = false, grabbedOut = false;
    MetadataForFile metadataForFile;

    std::unique_ptr<QLPlaybackScrubControl> playHead;
    std::unique_ptr<QLOverviewTimeline> timeline;
    std::unique_ptr<QLMarkerComponent> inHandle, outHandle;
    std::unique_ptr<QLLoopComponent> loopStartHandle, loopEndHandle;
    std::unique_ptr<FerriteRegionList> regionList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLOverviewContainer)
};
