/*
 * Rows pass through a locked deque to the worker, oldest first. The lock covers only taking a row,
 * so add doesn't wait for a metrics write. waitUntilWritten polls a counter instead of the deque.
 */
#include "controller/search/QLSearchLogQueue.h"

#include "network/metrics/QLMetrics.h"

QLSearchLogQueue::QLSearchLogQueue() : juce::Thread ("Search log") {}

QLSearchLogQueue::~QLSearchLogQueue()
{
    // The exit flag must precede the signal: run waits without a timeout and checks the flag only
    // after waking. Rows left over are then written on the destroying thread.
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (-1);
    writeQueued();
}

void QLSearchLogQueue::add (const juce::String& text, int total, bool locked)
{
    {
        const juce::ScopedLock sl (queueLock);
        queue.push_back ({ text, total, locked });
        ++unwritten;
    }

    if (! isThreadRunning())
        startThread();

    wakeUp.signal();
}

bool QLSearchLogQueue::waitUntilWritten (int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    while (unwritten.load() > 0)
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (1);
    }

    return true;
}

void QLSearchLogQueue::run()
{
    while (! threadShouldExit())
    {
        wakeUp.wait (-1);
        writeQueued();
    }
}

void QLSearchLogQueue::writeQueued()
{
    for (;;)
    {
        Row row;
        {
            const juce::ScopedLock sl (queueLock);
            if (queue.empty())
                return;
            row = std::move (queue.front());
            queue.pop_front();
        }

        if (auto* metrics = QLMetrics::getInstance())
            metrics->logSearch (row.text, row.total, row.locked);

        // Counted down after the write, so a row already off the queue still holds
        // waitUntilWritten back.
        --unwritten;
    }
}
