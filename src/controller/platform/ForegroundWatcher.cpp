/*
 * Polls a foreground query on a timer and detects activation by comparing each answer with the
 * previous one.
 */
#include "controller/platform/ForegroundWatcher.h"

ForegroundWatcher::ForegroundWatcher (boost::function<void()> onActivatedToUse, boost::function<bool()> inFront)
    : onActivated (std::move (onActivatedToUse)),
      inFrontQuery (inFront ? std::move (inFront) : boost::function<bool()> (&ForegroundWatcher::isThisProcessInFront))
{
}

ForegroundWatcher::~ForegroundWatcher()
{
    remove();
}

bool ForegroundWatcher::install()
{
    // Taken before the first tick, so a program already in front does not count as activated.
    wasInFront = inFrontQuery();
    startTimer (pollIntervalMs);
    installed = true;
    return true;
}

void ForegroundWatcher::remove()
{
    stopTimer();
    installed = false;
}

bool ForegroundWatcher::isThisProcessInFront()
{
    return juce::Process::isForegroundProcess();
}

void ForegroundWatcher::simulateActivation()
{
    if (onActivated)
        onActivated();
}

void ForegroundWatcher::timerCallback()
{
    poll();
}

void ForegroundWatcher::poll()
{
    const bool inFront = inFrontQuery();
    const bool activated = inFront && ! wasInFront;
    // Stored before the callback, so a nested poll() does not fire again. Answers false, true,
    // true fire once, at the second.
    wasInFront = inFront;

    if (activated && onActivated)
        onActivated();
}
