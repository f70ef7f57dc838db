#pragma once

#include "QLJuce.h"

#include <boost/signals2/signal.hpp>

/**
    The silence-identification display over the overview container: the spans that the audio
    detection found, a tree of children with "inpoint" and "outpoint" fractions. The container
    owns it, gives it an empty tree when its sound is cleared, makes regions from its spans, and
    selects a span that the user picks (regionPicked is connected to the container's
    setSelection).

    This is the display's model only; the detection, the drawing of the spans and the picking
    gesture come with the silence identification's own work.
*/
class QLIdentAudioDisplay : public juce::Component
{
public:
    /** `settings`: the detection's settings tree (kept for the detection). */
    explicit QLIdentAudioDisplay (const juce::ValueTree& settings);
    ~QLIdentAudioDisplay() override;

    juce::ValueTree getIdentifiedRegions() const  { return identified; }
    void setIdentifiedRegions (const juce::ValueTree& regions);

    const juce::ValueTree& getSettings() const noexcept  { return settings; }

    /** A span (in, out) that the user picked. */
    boost::signals2::signal<void (float in, float out)> regionPicked;

private:
    juce::ValueTree settings;
    juce::ValueTree identified { "ident" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLIdentAudioDisplay)
};
