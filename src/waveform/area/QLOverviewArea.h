#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>
#include <functional>

/**
    The waveform overview of the main window: the overview of the sound being auditioned with its
    tool strip, the secondary strip and the timeline. It calls nothing of the program directly:
    it reads its display settings from the "ovPrefs" tree, calls the named functions of the
    callbacks tree ("ovcallbacks") and reaches the rest through the hooks its owner fills. Owned
    by the main content.
*/
class QLOverviewArea : public juce::Component
{
public:
    QLOverviewArea (const juce::ValueTree& overviewPrefs, const juce::ValueTree& callbacks,
                    const juce::ValueTree& colours);

    /** Makes the inner components; with `withSecondaryStrip` also the secondary overview strip. */
    void buildContents (bool withSecondaryStrip);
    void createToolStrip();
    bool hasSecondaryStrip() const noexcept  { return secondaryStrip; }
    bool hasToolStrip() const noexcept  { return toolStrip; }

    /** The secondary strip's value (the index it shows); void without a strip. */
    juce::Value& getSecondaryValue()  { return secondaryValue; }

    void setWaveColour (juce::Colour colour);
    juce::Colour getWaveColour() const noexcept  { return waveColour; }

    void setTimelineVisible (bool shown)      { timelineVisible = shown; resized(); }
    void setTrackLabelsVisible (bool shown)   { trackLabelsVisible = shown; resized(); }
    void setArtworkVisible (bool shown)       { artworkVisible = shown; resized(); }
    bool isTimelineVisible() const noexcept     { return timelineVisible; }
    bool areTrackLabelsVisible() const noexcept { return trackLabelsVisible; }
    bool isArtworkVisible() const noexcept      { return artworkVisible; }

    /** Calls one function of the callbacks tree by name; void when it is missing or not a function. */
    juce::var callCallback (const juce::Identifier& name, const juce::Array<juce::var>& arguments = {});

    // The hooks the owner fills; an empty hook is not called.
    std::function<void (double delta)> viewHook;
    std::function<void (double position)> locateHook;
    std::function<void (const juce::StringArray& files)> dropHook;
    std::function<void (double start, double end, bool play)> inOutHook;
    std::function<void (double start, double end)> playLimitsHook;
    std::function<void (std::function<void()>)> selectionHook;
    std::function<juce::var (const juce::String& path)> recordReaderHook;
    std::function<void()> focusHook;

    boost::signals2::signal<void (const juce::String&)> artworkSearch;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    juce::ValueTree prefs, callbacks, colours;
    juce::Value secondaryValue;
    juce::Colour waveColour { juce::Colours::lightgrey };
    bool secondaryStrip = false, toolStrip = false;
    bool timelineVisible = false, trackLabelsVisible = false, artworkVisible = true;

    JUCE_DECLARE_NON_COPYABLE (QLOverviewArea)
};
