#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    A timer that calls a stored callable on every tick (the server keep-alive ping every five
    minutes, for instance). The creator starts it and owns it; deleting it stops it. An empty
    callable is refused at construction (asserted and never called), so a tick never raises
    boost's "call to empty boost::function".
*/
class TimerCallback : public juce::Timer
{
public:
    explicit TimerCallback (boost::function<void()> callbackToUse);
    ~TimerCallback() override;

    bool hasCallback() const noexcept  { return ! callback.empty(); }

    void timerCallback() override;

private:
    boost::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (TimerCallback)
};
