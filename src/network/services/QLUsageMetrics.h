#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLSQLite;

/**
    The analytics queue of usage events: "analytics.sqlite" in a folder (the application-data
    folder), one row per event (time stamp, value as text, event code). The application
    controller owns one from its initialisation to its destruction, and records event 2 when it
    starts and event 3 when it goes.

    A folder that cannot be made or a file that cannot be opened leaves the queue closed: events
    are then dropped quietly. Used on the message thread; the writes take their own lock.
*/
class QLUsageMetrics
{
public:
    explicit QLUsageMetrics (const juce::File& folder);
    ~QLUsageMetrics();

    bool isOpen() const;

    /** Queues one event; nothing when the queue is closed. */
    void logEvent (const juce::var& value, int eventType);

    /** Writes what is queued and closes the file; later events are dropped. */
    void close();

    juce::File getFile() const  { return file; }

private:
    juce::File file;
    boost::shared_ptr<QLSQLite> database;
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLUsageMetrics)
};
