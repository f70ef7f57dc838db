#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <vector>

class QLCFDictionary;

/**
    The strip above a waveform with tick marks and minutes-and-seconds labels for the sound shown
    below it. The overview container places one above the overview, where only the part inside
    the overview's viewport ("overviewoverlay") is drawn; the sampler's envelope editor places
    one above its envelope.

    Ticks are a whole number of seconds at least 75 pixels apart; above 300 pixels per second the
    strip switches to quarter seconds with milliseconds in the labels. Labels use the program's
    "OneSlot" face at height 12.
*/
class QLOverviewTimeline : public juce::Component
{
public:
    using Record = boost::shared_ptr<QLCFDictionary>;

    QLOverviewTimeline (const juce::ValueTree& state, bool buffered);
    ~QLOverviewTimeline() override;

    void setRecord (Record newRecord);
    Record getRecord() const  { return record; }
    /** A record of the given length: "TotalFrames" seconds x 100 at a "SampleRate" of 100. */
    void setDuration (float seconds);

    /** Derives the tick spacing from the record and the width; called on resize and by the owner
        when the record's content changed. */
    void recalculate();

    float getLabelStep() const noexcept   { return labelStep; }
    float getDuration() const noexcept    { return duration; }
    bool isFine() const noexcept          { return fine; }
    const juce::Font& getFont() const noexcept  { return font; }

    /** A major tick: its x, its label and whether the label is drawn. */
    struct MajorTick
    {
        float x;
        juce::String label;
        bool labelShown;
    };

    /** The major ticks inside visible x range [left, right) as paint draws them. */
    std::vector<MajorTick> getMajorTicks (float left, float right) const;

    /** A label at x is drawn when 200 pixels remain to its right or its text fits. */
    static bool labelFits (float x, float width, float textWidth);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    juce::ValueTree state;
    Record record;
    juce::Font font;
    float labelStep = 0.0f;
    float duration = 0.0f;
    bool fine = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLOverviewTimeline)
};
