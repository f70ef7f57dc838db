#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    Tells the application controller when the user brings this program back to the front. JUCE
    offers no foreground event on Linux, so the watcher polls juce::Process::isForegroundProcess
    every 250 ms on the message thread and fires onActivated at each change from background to
    front (not at the first poll, and not while the program stays in front).

    Owned by the controller, made in its constructor and deleted in its destructor; message
    thread only.
*/
class ForegroundWatcher : private juce::Timer
{
public:
    /** inFront answers whether the program is in front; by default isThisProcessInFront. */
    explicit ForegroundWatcher (boost::function<void()> onActivatedToUse, boost::function<bool()> inFront = {});
    ~ForegroundWatcher() override;

    /** Starts polling; false when watching cannot start (the caller logs it and goes on). */
    bool install();
    void remove();
    bool isInstalled() const noexcept  { return installed; }

    /** Whether this process is the one in front, as of now. */
    static bool isThisProcessInFront();

    /** Acts as if the program had just come back to the front (tests). */
    void simulateActivation();

    /** One poll: fires onActivated when the program has come to the front since the last one. */
    void poll();

    static constexpr int pollIntervalMs = 250;

private:
    void timerCallback() override;

    boost::function<void()> onActivated;
    boost::function<bool()> inFrontQuery;
    bool installed = false;
    bool wasInFront = false;

    JUCE_DECLARE_NON_COPYABLE (ForegroundWatcher)
};
