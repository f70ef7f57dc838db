#pragma once

#include "QLJuce.h"

#include <functional>

/** A timer that runs a function once, on the message thread, after a delay.

    Two ways to hold one. Constructed directly, its owner keeps it; deleting it before it fires
    cancels the call, so the function may refer to the owner. Made with `callOnce`, nobody holds
    it: it deletes itself right after calling the function, so the function must only use what
    outlives the delay (singletons, values it captured). */
class LambdaTimer : private juce::Timer
{
public:
    LambdaTimer (int milliseconds, std::function<void()> function);
    ~LambdaTimer() override;

    /** Starts a self-deleting timer that calls the function once after the delay. */
    static void callOnce (int milliseconds, std::function<void()> function);

    bool isPending() const noexcept  { return isTimerRunning(); }

private:
    void timerCallback() override;

    std::function<void()> function;
    juce::uint32 dueAt;
    bool deletesItself = false;

    JUCE_DECLARE_NON_COPYABLE (LambdaTimer)
};
