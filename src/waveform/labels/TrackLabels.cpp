/*
 * Turns the sound's metadata, the channel count and the channel selection into label texts, and
 * those into components stacked in equal lanes. Each setter stores its value and calls rebuild,
 * which yields no labels until there are both metadata and a positive count, so the setters may
 * come in either order. layout then creates and places the components, and on a resize merely
 * moves them. Label i belongs to the i-th set bit of the selection, not to channel i.
 */
#include "waveform/labels/TrackLabels.h"

#include "foundation/values/QLCFDictionary.h"
#include "waveform/labels/QLTrackRoundedText.h"

TrackLabels::TrackLabels()
{
    setInterceptsMouseClicks (false, true);
}

TrackLabels::~TrackLabels() = default;

void TrackLabels::setSound (const playerAttributes& newSound)
{
    sound = newSound;
    rebuild();
}

void TrackLabels::setTrackCount (int count)
{
    trackCount = count;
    trackSelection.clear();
    rebuild();
    repaint();
}

void TrackLabels::setTrackSelection (const juce::BigInteger& selection)
{
    trackSelection = selection;
    rebuild();
}

// A list that is too short counts as having an empty part: channel 2 finds no third part in "L,R",
// so the next list is tried and finally "Track 3" is used.
juce::String TrackLabels::nameForChannel (const playerAttributes& record, int channel)
{
    if (record.metadata == nullptr || channel < 0)
        return {};

    auto partOf = [channel] (const juce::String& list, const juce::String& separator) -> juce::String
    {
        if (list.isEmpty())
            return {};

        juce::StringArray parts;
        parts.addTokens (list, separator, {});
        return channel < parts.size() ? parts[channel] : juce::String();
    };

    auto name = partOf (record.metadata->getString ("ixmlTrackLayout"), ",");

    if (name.isEmpty())
        name = partOf (record.metadata->getString ("ChannelLayout"), "/");

    if (name.isEmpty())
        name = "Track " + juce::String (channel + 1);

    return name;
}

void TrackLabels::rebuild()
{
    labels.clear();
    // layout compares only the number of components with the number of texts, so without this a
    // new sound with as many channels would keep the old names.
    labelComponents.clear();

    if (sound.metadata == nullptr || trackCount <= 0)
        return;

    // The filled set is stored, because layout counts its bits to get the number of lanes.
    if (trackSelection.isZero())
        trackSelection.setRange (0, trackCount, true);

    for (int n = trackSelection.findNextSetBit (0); n >= 0; n = trackSelection.findNextSetBit (n + 1))
        labels.add (nameForChannel (sound, n));

    layout();
}

void TrackLabels::layout()
{
    if (trackCount == 0 || labels.isEmpty())
        return;

    const int lanes = trackSelection.countNumberOfSetBits();
    if (lanes == 0)
    {
        jassertfalse;   // rebuild fills an empty selection before there are labels
        return;
    }

    if (labelComponents.size() != labels.size())
    {
        labelComponents.clear();
        for (const auto& text : labels)
            addAndMakeVisible (labelComponents.add (new QLTrackRoundedText (text)));
    }

    const float lane = (float) getHeight() / (float) lanes;

    for (int i = 0; i < labelComponents.size(); ++i)
    {
        auto* label = labelComponents.getUnchecked (i);
        const int w = (int) (label->getGlyphWidth() + 30.0f);
        // In a height of 100 with 2 lanes, label 1 gets y = 50 + (50 - 20) * 0.25 = 57.5, cut to
        // 57: a quarter of the lane's spare height lies above it.
        label->setBounds (getWidth() - w, (int) ((float) i * lane + (lane - 20.0f) * 0.25f), w, 20);
    }
}

void TrackLabels::resized()
{
    layout();
}

void TrackLabels::buttonClicked (juce::Button* button)
{
    if (button != nullptr)
        button->setToggleState (! button->getToggleState(), juce::dontSendNotification);
}
