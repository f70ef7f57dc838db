/*
 * A viewport that lays track labels and a drag button over its scrolling content; both are
 * children of the viewport itself, so they stay in place while the content moves beneath them. The
 * selection is kept as fractions of the viewed component, and every change of the visible area
 * runs setSelection again to put the button back over it. Settings reach the children through one
 * property handler, which the constructor also calls for the starting state. The stored sound
 * serves the labels, the button's requests and secondsPerUnit.
 */
#include "waveform/overlay/QLOverviewOverlay.h"

#include "foundation/values/QLCFDictionary.h"
#include "waveform/drag/QLDragOverviewButton.h"
#include "waveform/labels/TrackLabels.h"

QLOverviewOverlay::QLOverviewOverlay (const juce::ValueTree& settings, const juce::ValueTree& functions)
    : trackLabels (std::make_unique<TrackLabels>()), viewSettings (settings)
{
    setName ("overviewoverlay");
    // Only the horizontal bar may appear, and vertical scrolling is off even without a bar.
    setScrollBarsShown (false, true, false, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    addAndMakeVisible (*trackLabels);

    dragButton = std::make_unique<QLDragOverviewButton> (functions);
    dragButton->setTooltip ("Click and hold to transcode the audio, and then drag to your target application when finished.");
    // Added after the labels, so it lies above them where the two overlap.
    addAndMakeVisible (*dragButton);

    juce::Component::SafePointer<QLOverviewOverlay> self (this);
    dragButton->progressChanged.connect ([self] (float value)
    {
        if (self == nullptr)
            return;
        self->progress = value;
        self->repaint();
    });
    // Answered when the button asks, so it gets the sound loaded at that moment and not the one
    // present when the slot was connected.
    dragButton->soundRequested.connect ([self]
    {
        return self != nullptr ? self->sound : playerAttributes();
    });

    viewSettings.addListener (this);
    const juce::Identifier waveformDrag ("waveformDrag"), referenceOriginal ("referenceOriginal"), viewTimeline ("viewTimeline");
    // The order matters: waveformDrag alone sets the button first, then referenceOriginal, which
    // weighs both settings, has the last word. With both true the button ends hidden; the other
    // way round it would end visible.
    valueTreePropertyChanged (viewSettings, waveformDrag);
    if (viewSettings.hasProperty (referenceOriginal))
        valueTreePropertyChanged (viewSettings, referenceOriginal);
    valueTreePropertyChanged (viewSettings, viewTimeline);
}

QLOverviewOverlay::~QLOverviewOverlay()
{
    // Comes first because the property handler uses the labels and the button without a null
    // check.
    viewSettings.removeListener (this);
    dragButton.reset();
    trackLabels.reset();
}

void QLOverviewOverlay::setSelection (float in, float out, int y)
{
    // Stored before the early returns, so a selection set while nothing is viewed is applied at
    // the next change of the visible area.
    selectionIn = in;
    selectionOut = out;
    dragButtonY = y;

    auto* viewed = getViewedComponent();
    if (viewed == nullptr)
        return;

    const int width = viewed->getWidth();
    const int x1 = (int) ((float) width * in);
    int x2 = (int) ((float) width * out);
    // A right edge at pixel 0 stands for the end of the content, so a selection of 0 to 0 centres
    // the button over the visible part of the whole sound.
    if (x2 == 0)
        x2 = width;

    if (sound.metadata == nullptr)
    {
        dragButton->setVisible (false);
        return;
    }

    // A button hidden by a setting comes back only when the settings allow it again; this
    // never hides a visible one.
    if (! dragButton->isVisible() && ! (bool) viewSettings.getProperty ("referenceOriginal", false)
        && (bool) viewSettings.getProperty ("waveformDrag", true))
        dragButton->setVisible (true);

    const int v = getViewPositionX(), w = getWidth();
    const int a = juce::jlimit (0, w, x1 - v);
    const int b = juce::jlimit (0, w, x2 - v);
    // Content 2000 wide scrolled to 300 in a view of 800, selected from 0.25 to 0.5, gives a = 200
    // and b = 700. The width 500 is limited to 300 and x is 200 + (700 - 300 - 200) / 2 = 300,
    // centred on the selection. Over a selection narrower than 100 the button sticks out on both
    // sides.
    const int m = juce::jlimit (100, 300, b - a);
    dragButton->setBounds (a + (b - m - a) / 2, y, m, dragButtonHeight);
}

void QLOverviewOverlay::setSound (const playerAttributes& newSound)
{
    // The button is neither shown nor moved here; the next setSelection does that with the new
    // sound.
    sound = newSound;
    trackLabels->setSound (sound);
}

void QLOverviewOverlay::setLabelChannelCount (int count)
{
    trackLabels->setTrackCount (count);
    trackLabels->repaint();
}

void QLOverviewOverlay::setLabelChannels (const juce::BigInteger& channels)
{
    trackLabels->setTrackSelection (channels);
}

void QLOverviewOverlay::setTrackLabelsVisible (bool shouldShow)
{
    trackLabels->setVisible (shouldShow);
}

bool QLOverviewOverlay::areTrackLabelsVisible() const
{
    return trackLabels->isVisible();
}

void QLOverviewOverlay::setDragButtonVisible (bool shouldShow)
{
    dragButton->setVisible (shouldShow);
}

bool QLOverviewOverlay::isDragButtonVisible() const
{
    return dragButton != nullptr && dragButton->isVisible();
}

void QLOverviewOverlay::setScrollBarColour (juce::Colour colour)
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

// The sound's length in seconds divided by units: 480000 frames at 48000 over 1000 units give
// 0.01. Without a sound, a viewed component or a positive rate and unit count the answer is 1, so
// callers never get a division by zero.
float QLOverviewOverlay::secondsPerUnit (float units) const
{
    // Written as a negated comparison so that a NaN is turned away as well.
    if (sound.metadata == nullptr || getViewedComponent() == nullptr || ! (units > 0.0f))
        return 1.0f;

    const double sampleRate = sound.metadata->getDouble ("SampleRate");
    if (! (sampleRate > 0.0))
        return 1.0f;

    return (float) (sound.metadata->getDouble ("TotalFrames") / sampleRate / (double) units);
}

void QLOverviewOverlay::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

// Runs after the children have painted; drawn in paint, the veil would lie beneath the waveform.
void QLOverviewOverlay::paintOverChildren (juce::Graphics& g)
{
    // The drag-out conversion's veil, growing from the left as it proceeds.
    if (progress > 0.0f)
    {
        g.setColour (backgroundColour.withAlpha (0.8f));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth() * progress, (float) getHeight()));
    }
}

void QLOverviewOverlay::resized()
{
    // The base class may report a changed visible area from here, which places the button by the
    // selection; the corner position set next replaces that.
    juce::Viewport::resized();
    // Until the next selection change or scroll the button waits in the top right corner.
    dragButton->setBounds (getWidth() - dragButtonHeight, 0, dragButtonHeight, dragButtonHeight);
    layoutTrackLabels();
}

void QLOverviewOverlay::layoutTrackLabels()
{
    // The labels stay clear of the timeline band at the top while it shows; the container shows
    // the band when the preference is missing, so the same default holds here.
    if ((bool) viewSettings.getProperty ("viewTimeline", true))
        trackLabels->setBounds (0, 20, getWidth(), juce::jmax (0, getHeight() - 20));
    else
        trackLabels->setBounds (getLocalBounds());
}

void QLOverviewOverlay::colourChanged()
{
    // The labels look their colours up through their ancestors at each paint, so a repaint is
    // enough.
    trackLabels->repaint();
}

void QLOverviewOverlay::visibleAreaChanged (const juce::Rectangle<int>&)
{
    // The message is only queued, so the button has already moved when the listeners hear of the
    // scroll.
    sendChangeMessage();
    setSelection (selectionIn, selectionOut, dragButtonY);
}

void QLOverviewOverlay::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A listener also hears of changes in subtrees, where a property of the same name must not
    // count.
    if (tree != viewSettings)
        return;

    // A missing setting reads as true, except referenceOriginal, which reads as false. Switching
    // referenceOriginal off brings the button back only if waveformDrag is not false.
    if (property == juce::Identifier ("viewTrackLabels"))
        setTrackLabelsVisible ((bool) tree.getProperty (property, true));
    else if (property == juce::Identifier ("referenceOriginal"))
        setDragButtonVisible (! (bool) tree.getProperty (property) && (bool) tree.getProperty ("waveformDrag", true));
    else if (property == juce::Identifier ("waveformDrag"))
        setDragButtonVisible ((bool) tree.getProperty (property, true));
    else if (property == juce::Identifier ("viewTimeline"))
        layoutTrackLabels();
}
