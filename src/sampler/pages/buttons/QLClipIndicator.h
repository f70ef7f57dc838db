#pragma once

#include "QLJuce.h"

#include <memory>

class FTFont;
class QLFreeType;

/** The main page's blinking "CLIPPED" lamp: hidden until switched on, then shown and blinking
    every 200 ms (red, then dark red) until switched off. */
class QLClipIndicator : public juce::Component, private juce::Timer
{
public:
    QLClipIndicator();
    ~QLClipIndicator() override;

    /** On: shown and blinking (a second switch-on keeps the running blink); off: hidden, timer
        stopped, unlit. */
    void setClipping (bool clipping);

    bool isLit() const noexcept       { return lit; }
    bool isBlinking() const noexcept  { return isTimerRunning(); }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::ReferenceCountedObjectPtr<QLFreeType> freeType;
    bool lit = false;
    std::unique_ptr<FTFont> font;

    JUCE_DECLARE_NON_COPYABLE (QLClipIndicator)
};
