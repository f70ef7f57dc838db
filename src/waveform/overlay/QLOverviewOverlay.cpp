#include "waveform/overlay/QLOverviewOverlay.h"

#include "foundation/values/QLCFDictionary.h"
#include "waveform/labels/TrackLabels.h"

QLOverviewOverlay::QLOverviewOverlay (const juce::ValueTree& settings, const juce::ValueTree& host)
    : trackLabels (std::make_unique<TrackLabels>()), viewSettings (settings), hostTree (host)
{
    setName ("overviewoverlay");
    setScrollBarsShown (false, true, false, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    addAndMakeVisible (*trackLabels);
    viewSettings.addListener (this);
}

QLOverviewOverlay::~QLOverviewOverlay()
{
    viewSettings.removeListener (this);
}

void QLOverviewOverlay::setSound (const playerAttributes& newSound)
{
    sound = newSound;
    trackLabels->setSound (sound);
}

void QLOverviewOverlay::setTrackCount (int count)
{
    trackLabels->setTrackCount (count);
}

void QLOverviewOverlay::setTrackSelection (const juce::BigInteger& channels)
{
    trackLabels->setTrackSelection (channels);
}

void QLOverviewOverlay::showTrackLabels (bool shouldShow)
{
    trackLabels->setVisible (shouldShow);
}

bool QLOverviewOverlay::areTrackLabelsShown() const
{
    return trackLabels->isVisible();
}

void QLOverviewOverlay::setWaveColour (juce::Colour colour)
{
    const auto thumb = colour.withAlpha (0.8f);
    getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, thumb);
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, thumb);
}

void QLOverviewOverlay::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

float QLOverviewOverlay::zoomFactorForSeconds (float seconds) const
{
    if (sound.metadata == nullptr || ! (seconds > 0.0f))
        return 1.0f;

    const double sampleRate = sound.metadata->getDouble ("SampleRate");
    if (! (sampleRate > 0.0))
        return 1.0f;

    return (float) (sound.metadata->getDouble ("TotalFrames") / sampleRate / (double) seconds);
}

void QLOverviewOverlay::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void QLOverviewOverlay::resized()
{
    juce::Viewport::resized();
    layoutTrackLabels();
}

void QLOverviewOverlay::layoutTrackLabels()
{
    // The labels stay clear of the timeline band at the top while it shows.
    if ((bool) viewSettings.getProperty ("viewTimeline", false))
        trackLabels->setBounds (0, 20, getWidth(), juce::jmax (0, getHeight() - 20));
    else
        trackLabels->setBounds (getLocalBounds());
}

void QLOverviewOverlay::colourChanged()
{
    trackLabels->repaint();
}

void QLOverviewOverlay::visibleAreaChanged (const juce::Rectangle<int>&)
{
    sendChangeMessage();
}

void QLOverviewOverlay::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != viewSettings)
        return;

    if (property == juce::Identifier ("viewTrackLabels"))
        showTrackLabels ((bool) tree.getProperty (property, true));
    else if (property == juce::Identifier ("viewTimeline"))
        layoutTrackLabels();
}
