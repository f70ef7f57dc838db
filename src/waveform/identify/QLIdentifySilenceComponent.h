#pragma once

#include "QLJuce.h"
#include "waveform/identify/IdentifyLookAndFeel.h"
#include "waveform/identify/QLIdentifySlider.h"

#include <memory>

class QLFlexNode;

/**
    The silence identification settings, shown in a call-out from the additional overview strip:
    the silence level, the shortest silence, and how far the head and the tail of each found span
    move, each with a switch that makes the move widen ("INC") or trim ("DEC") the span. Every
    control edits its preference in the given tree directly ("identSilenceLevel",
    "identSilenceDuration", "identPreRoll", "identPostRoll", "identPreMode", "identPostMode");
    the controller reruns the identification when one changes. There is no OK or Cancel.
*/
class QLIdentifySilenceComponent : public juce::Component
{
public:
    static constexpr int panelWidth = 500;
    static constexpr int panelHeight = 250;

    explicit QLIdentifySilenceComponent (const juce::ValueTree& preferences);
    ~QLIdentifySilenceComponent() override;

    QLIdentifySlider& getLevelSlider() noexcept     { return levelSlider; }
    QLIdentifySlider& getDurationSlider() noexcept  { return durationSlider; }
    QLIdentifySlider& getHeadSlider() noexcept      { return headSlider; }
    QLIdentifySlider& getTailSlider() noexcept      { return tailSlider; }
    juce::ToggleButton& getPreModeSwitch() noexcept   { return preMode; }
    juce::ToggleButton& getPostModeSwitch() noexcept  { return postMode; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setUpSlider (QLIdentifySlider& slider, double min, double max, double interval, double skew, const char* suffix);
    void setUpSwitch (juce::ToggleButton& button, const juce::ValueTree& preferences, const char* property);

    QLIdentifySlider levelSlider, durationSlider, headSlider, tailSlider;
    juce::ToggleButton preMode { "preMode" }, postMode { "postMode" };
    IdentifyLookAndFeel look;
    QLFlexNode* root = nullptr;
    QLFlexNode* headGroup = nullptr;
    QLFlexNode* tailGroup = nullptr;
    QLFlexNode* levelNode = nullptr;
    QLFlexNode* durationNode = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLIdentifySilenceComponent)
};
