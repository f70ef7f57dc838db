#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>
#include <vector>

class FTFont;
class QLInterfaceButton;
class QLDurationPrompt;
class VSEPitchRangeSlider;

/**
    The narrow column of settings of a timed envelope: its timeline duration (typed into a
    call-out prompt), looping while the voice plays, starting from note on or note off, a random
    direction per voice and, for some envelopes, a range knob. It holds no state of the sampler:
    every change goes to a callback the envelope holder installs; callbacks not set are skipped.
    Message thread only.
*/
class QLVSEControls : public juce::Component,
                      public juce::Slider::Listener
{
public:
    QLVSEControls();
    ~QLVSEControls() override;

    std::function<void (bool)> onLoopChanged;
    std::function<void (bool)> onReleaseChanged;
    std::function<void (bool)> onRandomDirectionChanged;
    /** Seconds, only when the prompt is confirmed with a value above 0. */
    std::function<void (float)> onDurationChanged;
    std::function<void (float)> onRangeChanged;

    /** Seconds; the start value of the duration prompt. */
    float duration = 0.0f;

    /** -1 hides the range knob; else range minimum..maximum (interval 1), value set without
        notification, knob shown. */
    void showRange (int value, int minimum, int maximum);
    /** Sets the random-direction toggle without notification and shows or hides it. */
    void showRandomDirection (bool state, bool visible);
    /** Opens the duration prompt in a call-out box pointing at the top of the parent. */
    void promptForDuration();

    /** One caption as paint draws it. */
    struct Caption
    {
        juce::String text;
        int x = 0, y = 0;
        juce::Colour colour;
    };
    /** The captions the next paint draws, in drawing order. */
    std::vector<Caption> getCaptions() const;

    QLInterfaceButton& getDurationButton() const noexcept         { return *durationButton; }
    QLInterfaceButton& getLoopButton() const noexcept             { return *loopButton; }
    QLInterfaceButton& getReleaseButton() const noexcept          { return *releaseButton; }
    QLInterfaceButton& getRandomDirectionButton() const noexcept  { return *randomDirectionButton; }
    VSEPitchRangeSlider& getRangeSlider() const noexcept          { return *rangeSlider; }
    /** The prompt of the call-out box open now, or null. */
    QLDurationPrompt* getOpenPrompt() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;

    static constexpr juce::uint32 greyColour = 0xffaaaaaa;
    static constexpr juce::uint32 cyanColour = 0xff8ce8fc;

private:
    std::unique_ptr<QLInterfaceButton> loopButton, releaseButton, randomDirectionButton, durationButton;
    std::unique_ptr<VSEPitchRangeSlider> rangeSlider;
    // The font registry, and with it the registered face, lives as long as the font.
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> fontRegistry;
    juce::ReferenceCountedObjectPtr<FTFont> font;
    juce::Component::SafePointer<QLDurationPrompt> openPrompt;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLVSEControls)
    JUCE_DECLARE_NON_COPYABLE (QLVSEControls)
};
