#pragma once

#include "QLJuce.h"
#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "controller/loadedsound/playerAttributes.h"

#include <memory>

class QLDragOverviewButton;
class TrackLabels;

/**
    The scrolling frame of the waveform overview ("overviewoverlay"): a viewport with a
    horizontal scroll bar only that shows the overview container zoomed wider than the window,
    with the sound's track labels and the drag-out button laid over the scrolled content. The
    button is kept centred over the visible part of the selection, and the drag-out conversion's
    progress is drawn as a veil over everything. It tells its listeners (the overview area) with
    a change message whenever the visible area moves, so that the overview drawing can follow.

    Created and driven by the overview area, which puts the container into it without giving
    it away; the container and its prompts find the overlay among their parents by its name.
    It keeps the sound now shown, for the track labels, for the drag button and for the zoom
    that shows a number of seconds. Message thread only.
*/
class QLOverviewOverlay : public juce::Viewport,
                          public juce::ChangeBroadcaster,
                          private QLValueTreePropertyChangeListener
{
public:
    enum ColourIds
    {
        waveformColourId = 0x2000030,
        backgroundColourId = 0x2000031
    };

    static constexpr int dragButtonHeight = 20;

    /** viewSettings: the overview preferences ("viewTrackLabels", "viewTimeline",
        "waveformDrag", "referenceOriginal"); functions: the main window's callables for the
        drag button ("player_stop", "player_getmatrix", "player_getpitch", "transfer_url"). */
    QLOverviewOverlay (const juce::ValueTree& viewSettings, const juce::ValueTree& functions);
    ~QLOverviewOverlay() override;

    /** The container's selection (fractions) and its timeline height, at which the drag button
        sits centred over the visible part of the selection (100 to 300 pixels wide). */
    void setSelection (float in, float out, int y);

    /** The sound now shown; its track labels are made again. */
    void setSound (const playerAttributes& sound);
    const playerAttributes& getSound() const noexcept  { return sound; }
    /** The sound's channel count; every channel is labelled again. */
    void setLabelChannelCount (int count);
    /** The channels that keep a label (bit n = channel n); empty labels all. */
    void setLabelChannels (const juce::BigInteger& channels);

    void setTrackLabelsVisible (bool shouldShow);
    bool areTrackLabelsVisible() const;
    TrackLabels& getTrackLabels() noexcept  { return *trackLabels; }

    void setDragButtonVisible (bool shouldShow);
    bool isDragButtonVisible() const;
    QLDragOverviewButton& getDragButton() noexcept  { return *dragButton; }

    /** The scroll bars' thumbs take the colour at alpha 0.8. */
    void setScrollBarColour (juce::Colour colour);
    void setBackgroundColour (juce::Colour colour);
    juce::Colour getBackgroundColour() const noexcept  { return backgroundColour; }
    float getProgress() const noexcept  { return progress; }

    /** The sound's seconds per `units`: (TotalFrames / SampleRate) / units; 1 without a sound
        record, without a viewed component, or with a sample rate of 0 or less. */
    float secondsPerUnit (float units) const;

    /** Whether a file drop belongs to the overview's own drag (the main content then leaves it
        alone); never, as the drag-out hands its files to other programs only. */
    bool ownsCurrentDrag() const noexcept  { return false; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void layoutTrackLabels();

    std::unique_ptr<TrackLabels> trackLabels;
    std::unique_ptr<QLDragOverviewButton> dragButton;
    juce::Colour backgroundColour { juce::Colours::transparentBlack };
    playerAttributes sound;
    float progress = 0.0f;
    float selectionIn = 0.0f, selectionOut = 0.0f;
    int dragButtonY = 0;
    juce::ValueTree viewSettings;

    JUCE_DECLARE_NON_COPYABLE (QLOverviewOverlay)
};
