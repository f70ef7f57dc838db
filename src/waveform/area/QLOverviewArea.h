#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>
#include <functional>
#include <memory>

class QLAnimatorHelper;
class QLArtworkView;
class QLCFDictionary;
class QLMiniTools;
class QLAdditionalOverviewStrip;
class QLOverviewComponent;
class QLOverviewContainer;
class QLOverviewOverlay;

/**
    The waveform area of the main window: the strip that shows the overview of the sound in the
    player, zoomed and scrolled, with the play head, the selection, regions and markers (all in
    the overview container), the sound's artwork on the left, the track labels over the right
    edge and the small transport bar along the bottom.

    The area draws nothing itself. It makes and lays out its children, owns the zoom (the
    fraction of the sound that the overlay's width shows, `getZoom`), keeps the per-channel
    overview blocks of the current sound and hands them to the overview drawing, follows the
    overview preferences ("ovPrefs") and the colour tree, and passes the main window's requests
    and connections on to the container.

    Created once by the main content, which calls the operations below from its commands; the
    application controller feeds it each sound's blocks and record. Message thread only.
*/
class QLOverviewArea : public juce::Component,
                       public juce::ChangeListener,
                       private juce::ValueTree::Listener
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;

    static constexpr int maxChannels = 30;

    /** overviewPrefs: the "ovPrefs" tree (a fresh one when invalid); hostTree: the main window's
        tree of callable values ("skipPrevious", "skipNext", "captureRegion", "rebuildWaveform"
        ...); colourTree: the colour scheme ("waveColor", "waveSelectionColor"). */
    QLOverviewArea (const juce::ValueTree& overviewPrefs, const juce::ValueTree& hostTree,
                    const juce::ValueTree& colourTree);
    ~QLOverviewArea() override;

    /** Makes the overlay, the artwork view, the container and the overview drawing, applies the
        view preferences and colours and clears the channels. withAdditionalOverview adds the
        strip under the waveform, made by QLAdditionalOverviewStrip's factory when one is
        installed. */
    void createChildren (bool withAdditionalOverview);
    /** Makes the transport bar (replacing an earlier one) at the bottom left. */
    void createMiniTools();

    /** The second strip's mid/side value when it exists, else one process-wide empty value. */
    juce::Value& getDecodeMSValue();

    //==============================================================================
    // Zoom and scrolling. Positions are fractions of the sound's length.

    /** Shows `fraction` of the sound across the overlay, less reservedPixels; with channel 0's
        block of N bytes clamped to [32 / N, 1] (never below a small positive floor without). */
    void setZoom (float fraction, int reservedPixels);
    float getZoom() const noexcept  { return visibleFraction; }
    /** Scrolls so that `position` lies pixelX pixels from the view's left edge. */
    void scrollToFraction (float position, int pixelX);
    void centreOnFraction (float position);
    /** Zooms onto the container's selection (300 pixels reserved, its start at pixel 100);
        nothing when the selection starts or ends at 0. */
    void zoomToSelection();
    /** "Zoom to Duration": animates to "zoomLevel" seconds (at least 0.2) under the mouse, or
        back to the zoom shown before when already zoomed in that far. */
    void toggleZoomToDuration();
    /** The command "Zoom In" / "Zoom Out": setZoom (getZoom() -/+ 0.1, 0). */
    void zoomIn();
    void zoomOut();
    /** The command "Reset Zoom". */
    void resetZoom()  { setZoom (1.0f, 0); }
    /** The wheel handler the main window binds to connectWheelZoom. */
    void wheelZoom (float position, float amount, int pixel);

    //==============================================================================
    // The sound and its data.

    /** Empties the 30 channel slots, the overview drawing and the container, zoom 1. */
    void clearChannels();
    /** Channel 0..29's overview block; the first block since clearChannels applies
        "maxDurationToView" (even for a channel of 30 or more, whose block is ignored). */
    void setChannelOverview (Block block, int channel);
    Block getChannelOverview (int channel) const;
    int getChannelCount() const noexcept  { return channelCount; }
    /** The sound now in the player: track labels, the file's own markers and plug-in states,
        the container, the artwork; calls the host's "rebuildWaveform" when the file changed
        since it was catalogued. */
    void setFileRecord (const playerAttributes& record);
    /** The record's "InPoint" and "OutPoint" (0 each by default), without announcing. */
    void applyInOutPoints (const playerAttributes& record);

    void setInPoint (float fraction, bool notify);
    void setOutPoint (float fraction, bool notify);
    float getInPoint() const;
    float getOutPoint() const;
    /** "Mark In" / "Mark Out" at a player position: sets the point, announces it and the play
        range. */
    void markIn (float fraction);
    void markOut (float fraction);
    /** "Locate to Selection": centres the view on the sound's "InPoint". */
    void locateToSelection (const playerAttributes& sound);
    void announcePlayRange();
    void setPlayPosition (float fraction);
    float getPlayPosition() const;

    void addRegionFromSelection();
    void regionsFromSilences();
    /** The container's conversion of WAV markers to regions; "program logic error" without it. */
    juce::String convertWavRegions();
    /** The regions the loaded sound has in its region strip (0 without a container). */
    int getNumRegions() const;
    /** The channels of the channel picker, for the track labels (empty: all). */
    void setTrackSelection (const juce::BigInteger& channels);

    //==============================================================================
    // Appearance and options.

    void setWaveColour (juce::Colour colour);
    juce::Colour getWaveColour() const noexcept  { return waveColour; }
    void setSelectionColour (juce::Colour colour);
    void setBackgroundColour (juce::Colour colour);

    /** "viewArtwork": remembered, and the artwork view shown or hidden. */
    void showArtwork (bool shouldShow);
    void setArtworkVisible (bool shouldShow);
    bool isArtworkVisible() const;
    void showTrackLabels (bool shouldShow);
    bool areTrackLabelsVisible() const;
    void showTimeline (bool shouldShow);
    bool isTimelineVisible() const;
    void showExtraControls (bool shouldShow);
    void setVerticalZoom (float zoom);

    /** Whether the area takes a file drop itself; never, so the main window handles drops. */
    bool isHandlingFileDrop() const noexcept  { return false; }

    //==============================================================================
    // Connections to the container's events. Each reports false (and asserts) without a
    // container.

    using WheelHandler = boost::function<void (float position, float amount, int pixel)>;
    using PositionHandler = boost::function<void (float position, int y)>;
    using MarkersHandler = boost::function<void (juce::ValueTree markerList)>;
    using SelectionHandler = boost::function<void (float in, float out, bool picked)>;
    using PlayRangeHandler = boost::function<void (float in, float out)>;
    using SoundHandler = boost::function<void (const playerAttributes& sound)>;
    /** The container's one callback: a dropped file's metadata record, null when unreadable. */
    using ContainerCallback = boost::function<boost::shared_ptr<QLCFDictionary> (const juce::File& file)>;
    using PressHandler = boost::function<void()>;

    bool connectWheelZoom (WheelHandler handler);
    bool connectPositionClicked (PositionHandler handler);
    bool connectMarkersChanged (MarkersHandler handler);
    bool connectSelectionChanged (SelectionHandler handler);
    bool connectPlayRange (PlayRangeHandler handler);
    bool connectSoundEvent (SoundHandler handler);
    bool setContainerCallback (ContainerCallback callback);
    bool connectPressEvent (PressHandler handler);

    /** Calls one function of the host tree by name with the given arguments; void when it is
        missing or not a function. */
    juce::var callCallback (const juce::Identifier& name, const juce::Array<juce::var>& arguments = {});

    //==============================================================================
    QLOverviewOverlay* getOverlay() const noexcept              { return overlay.get(); }
    QLOverviewContainer* getContainer() const noexcept          { return container.get(); }
    QLOverviewComponent* getOverviewComponent() const noexcept  { return overviewComponent.get(); }
    QLArtworkView* getArtworkView() const noexcept              { return artworkView.get(); }
    QLMiniTools* getMiniTools() const noexcept                  { return miniTools.get(); }
    /** The strip under the waveform; null without one. */
    QLAdditionalOverviewStrip* getAdditionalOverview() const noexcept  { return additionalOverview.get(); }
    QLAnimatorHelper* getAnimator() const noexcept              { return animator.get(); }

    /** The artwork view's clicks: an artwork search request. */
    boost::signals2::signal<void (juce::String)> artworkSearchRequested;

    //==============================================================================
    // The names the main content has used so far; they forward to the operations above.
    void buildContents (bool withSecondaryStrip)  { createChildren (withSecondaryStrip); }
    void createToolStrip()                        { createMiniTools(); }
    bool hasSecondaryStrip() const noexcept       { return additionalOverview != nullptr; }
    bool hasToolStrip() const noexcept            { return miniTools != nullptr; }
    juce::Value& getSecondaryValue()              { return getDecodeMSValue(); }
    void setTimelineVisible (bool shown)          { showTimeline (shown); }
    void setTrackLabelsVisible (bool shown)       { showTrackLabels (shown); }

    // Hooks the main content fills; an empty hook is not called.
    std::function<void (std::function<void()>)> selectionHook;
    std::function<void()> focusHook;

    //==============================================================================
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void applyMaxDurationToView();
    void animateZoom (float target, float anchorPosition, int anchorPixel, juce::Value& done, float seconds);
    void layoutOverviewComponent();
    int timelineBand() const;

    std::unique_ptr<QLAnimatorHelper> animator;
    std::unique_ptr<QLOverviewOverlay> overlay;
    std::unique_ptr<QLArtworkView> artworkView;
    std::unique_ptr<QLOverviewContainer> container;
    std::unique_ptr<QLMiniTools> miniTools;
    std::unique_ptr<QLAdditionalOverviewStrip> additionalOverview;
    std::unique_ptr<QLOverviewComponent> overviewComponent;

    Block channelOverviews[maxChannels];
    int channelCount = 0;
    float visibleFraction = 1.0f;
    /** Pixels of the overlay left out of the zoom by the last zoom that reserved some. */
    int reservedPixels = 0;
    bool artworkWanted = false;
    bool timelineShown = false;
    juce::ValueTree overviewPrefs, hostTree, colourTree;
    juce::Value previousFraction { juce::var (1.0) };
    juce::Value zoomDone;
    bool firstOverviewSeen = false;
    juce::Colour waveColour { juce::Colours::lightgrey };

    JUCE_DECLARE_NON_COPYABLE (QLOverviewArea)
};
