#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

class QLTrackRoundedText;

/**
    The column of channel names over the right edge of the overview, one `QLTrackRoundedText`
    per labelled channel, each in its channel's lane. Names come from the sound's metadata:
    "ixmlTrackLayout" (comma-separated), then "ChannelLayout" ("/"-separated), then "Track n".
    With a channel selection only the chosen channels keep a label, in lanes of their own.

    Owned, placed and shown or hidden by the overview overlay. Clicks pass through it to the
    overview below, except on its children. Message thread only.
*/
class TrackLabels : public juce::Component,
                    public juce::Button::Listener
{
public:
    TrackLabels();
    ~TrackLabels() override;

    void setSound (const playerAttributes& sound);
    /** A new channel count clears the selection (every channel is labelled again). */
    void setTrackCount (int count);
    /** Bit n labels channel n; an empty set labels every channel. */
    void setTrackSelection (const juce::BigInteger& selection);

    /** Names the labelled channels again and makes their labels. */
    void rebuild();

    const juce::StringArray& getLabels() const noexcept       { return labels; }
    int getTrackCount() const noexcept                        { return trackCount; }
    const juce::BigInteger& getTrackSelection() const noexcept { return trackSelection; }

    /** The name of channel n: "ixmlTrackLayout" part n, else "ChannelLayout" part n, else
        "Track n+1"; an empty part falls through to the next source. */
    static juce::String nameForChannel (const playerAttributes& sound, int channel);

    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    void layout();

    playerAttributes sound;
    juce::StringArray labels;
    int trackCount = 0;
    juce::BigInteger trackSelection;
    juce::OwnedArray<QLTrackRoundedText> labelComponents;

    JUCE_DECLARE_NON_COPYABLE (TrackLabels)
};
