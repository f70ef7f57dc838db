#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>

class JuceThreadQueue;
class QLSQLite;
class SQLiteStatement;

/**
    The analytics log of usage events: "analytics.sqlite" in a folder (the application-data
    folder), one row of `log_metrics` per event (SQLite's UTC time, the value as one line of
    JSON, the event code). The application controller owns one from its initialisation to its
    destruction, and records event 2 when it starts and event 3 when it goes.

    Events are written on the "metrics" worker thread in the order queued; `close` writes what
    is queued before it returns. A file that cannot be opened leaves the log closed: events are
    then dropped quietly. logEvent may be called from any thread; construction and close belong
    to the owner's thread.
*/
class QLUsageMetrics
{
public:
    /** An event code chosen by the caller (the controller's command codes). */
    using LogType = int;

    explicit QLUsageMetrics (const juce::File& folder);
    ~QLUsageMetrics();

    bool isOpen() const;

    /** Queues one event; nothing when the log is closed. */
    void logEvent (const juce::var& value, LogType eventType);

    /** Writes every queued event, then closes the file; later events are dropped. */
    void close();

    juce::File getFile() const  { return file; }

private:
    void writeEvent (juce::var value, LogType eventType);

    juce::File file;
    boost::shared_ptr<QLSQLite> database;
    std::map<int, boost::shared_ptr<SQLiteStatement>> statements;
    std::unique_ptr<JuceThreadQueue> queue;
    // Guards the queue pointer between logEvent on other threads and close.
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLUsageMetrics)
};
