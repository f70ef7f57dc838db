#pragma once

#include "QLJuce.h"

#include <atomic>
#include <deque>

/**
    Writes the rows of the usage metrics' search log on a thread of its own. Every search of the
    main window logs a row, and the metrics store commits each row to disk, which takes longer
    than many searches; the search itself runs on the message thread, so the row is handed over
    here and written in order behind it.

    Owned by the application controller. The thread starts with the first row; the destructor
    writes what is still queued before it returns, so no row is lost at quit.
*/
class QLSearchLogQueue : private juce::Thread
{
public:
    QLSearchLogQueue();
    ~QLSearchLogQueue() override;

    /** Queues one row (the metrics store skips an empty text). Any thread. */
    void add (const juce::String& text, int total, bool locked);
    /** Waits until every queued row is written; false when the time ran out. */
    bool waitUntilWritten (int timeoutMilliseconds);

private:
    struct Row
    {
        juce::String text;
        int total = 0;
        bool locked = false;
    };

    void run() override;
    void writeQueued();

    juce::CriticalSection queueLock;
    std::deque<Row> queue;
    juce::WaitableEvent wakeUp;
    std::atomic<int> unwritten { 0 };

    JUCE_DECLARE_NON_COPYABLE (QLSearchLogQueue)
};
