#include "controller/platform/ForegroundWatcher.h"

ForegroundWatcher::ForegroundWatcher (boost::function<void()> onActivatedToUse)
    : onActivated (std::move (onActivatedToUse))
{
}

ForegroundWatcher::~ForegroundWatcher()
{
    remove();
}

bool ForegroundWatcher::install()
{
    wasInFront = isThisProcessInFront();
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
    const bool inFront = isThisProcessInFront();
    const bool activated = inFront && ! wasInFront;
    wasInFront = inFront;

    if (activated && onActivated)
        onActivated();
}
