#pragma once

#include "QLJuce.h"

#include <memory>

/** An indeterminate busy spinner: a built-in drawable turned 60 degrees a step, twelve steps
    round, while it is showing. Owned by the panel that shows it. */
class QLProgressIndicator : public juce::Component,
                            private juce::Timer
{
public:
    QLProgressIndicator();
    ~QLProgressIndicator() override;

    int getStep() const noexcept  { return step; }
    /** Advances one step (what each timer tick does). */
    void advance();

    static constexpr int tickMs = 100;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override  { advance(); }

    std::unique_ptr<juce::Drawable> spinner;
    int step = 0;

    JUCE_DECLARE_NON_COPYABLE (QLProgressIndicator)
};
