#pragma once

#include "QLJuce.h"
#include "controller/services/playerAttributes.h"

class TrackLabels;

/**
    The scrolling frame of the waveform overview ("overviewoverlay"): a viewport with a
    horizontal scroll bar only that shows the overview container zoomed wider than the window,
    with the sound's track labels laid over the scrolled content. It tells its listeners (the
    overview area) with a change message whenever the visible area moves, so that the overview
    drawing can follow.

    Created and driven by the overview area, which puts the container into it without giving
    it away; the container and its prompts find the overlay among their parents by its name.
    It keeps the sound now shown, for the track labels and for the zoom that shows a number of
    seconds. Message thread only.
*/
class QLOverviewOverlay : public juce::Viewport,
                          public juce::ChangeBroadcaster,
                          private juce::ValueTree::Listener
{
public:
    enum ColourIds
    {
        waveformColourId = 0x2000030,
        backgroundColourId = 0x2000031
    };

    /** viewSettings: the overview preferences ("viewTrackLabels", "viewTimeline"); hostTree: the
        main window's tree of callable values. */
    QLOverviewOverlay (const juce::ValueTree& viewSettings, const juce::ValueTree& hostTree);
    ~QLOverviewOverlay() override;

    /** The sound now shown; its track labels are made again. */
    void setSound (const playerAttributes& sound);
    const playerAttributes& getSound() const noexcept  { return sound; }
    /** The sound's channel count; every channel is labelled again. */
    void setTrackCount (int count);
    /** The channels that keep a label (bit n = channel n); empty labels all. */
    void setTrackSelection (const juce::BigInteger& channels);

    void showTrackLabels (bool shouldShow);
    bool areTrackLabelsShown() const;
    TrackLabels& getTrackLabels() noexcept  { return *trackLabels; }

    /** The scroll bars' thumbs take the waveform colour at alpha 0.8. */
    void setWaveColour (juce::Colour colour);
    void setBackgroundColour (juce::Colour colour);
    juce::Colour getBackgroundColour() const noexcept  { return backgroundColour; }

    /** How many times `seconds` fit into the sound: (TotalFrames / SampleRate) / seconds; 1
        without a sound record, with a sample rate of 0 or less, or for no positive seconds. */
    float zoomFactorForSeconds (float seconds) const;

    /** Whether a file drop belongs to the overview (the main content then leaves it alone);
        never, until the overview's own drags exist. */
    bool isHandlingFileDrop() const noexcept  { return false; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void layoutTrackLabels();

    std::unique_ptr<TrackLabels> trackLabels;
    juce::Colour backgroundColour { juce::Colours::transparentBlack };
    playerAttributes sound;
    juce::ValueTree viewSettings;
    juce::ValueTree hostTree;

    JUCE_DECLARE_NON_COPYABLE (QLOverviewOverlay)
};
