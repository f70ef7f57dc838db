#pragma once

#include "mysql/controller/QLMySQLController.h"

/**
    A thread that builds the server overviews of the records queued on it, one after another:
    each record's file path is read from the library, its overview built (or found) with
    buildWaveform in the thread's picture size and colour, and linked to the record. It waits
    for more ids when the queue is empty; its queue has a lock of its own, apart from the mysql
    lock. Deleting it stops the thread after the file in progress.
*/
class QLMySQLController::WaveformBuilder : public juce::Thread
{
public:
    WaveformBuilder (QLMySQLController& controller, int width, int height, juce::Colour colour);
    ~WaveformBuilder() override;

    /** Queues the record and wakes the thread. */
    void addRecord (int recID);
    int getNumQueued() const;

    void run() override;

private:
    QLMySQLController& controller;
    juce::Array<int> queue;
    juce::CriticalSection queueLock;
    juce::WaitableEvent wake;
    const int width, height;
    const juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE (WaveformBuilder)
};
