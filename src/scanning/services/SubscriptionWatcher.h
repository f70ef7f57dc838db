#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    Watches the list of subscribed folders of the open database and tells its owner (the
    application controller) when the background scanner must start following a database's
    folders or let its scanner go. The owner sets both callbacks right after making it; an
    unset callback is simply not called.
*/
class SubscriptionWatcher
{
public:
    SubscriptionWatcher() = default;
    virtual ~SubscriptionWatcher() = default;

    /** Database name and whether scanning starts at once. */
    boost::function<void (const juce::String&, bool)> subscribe;
    boost::function<void()> stopScanner;

    void notifySubscribed (const juce::String& databaseName, bool startNow)
    {
        if (subscribe)
            subscribe (databaseName, startNow);
    }

    void notifyStopped()
    {
        if (stopScanner)
            stopScanner();
    }

private:
    JUCE_DECLARE_NON_COPYABLE (SubscriptionWatcher)
};
