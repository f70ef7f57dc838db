/*
 * Works through record ids on a background thread: callers append ids and signal an event, and the
 * thread has the controller build and link the front id's overview, removes the id, and sleeps
 * once the queue is empty.
 */
#include "mysql/controller/QLMySQLWaveformThread.h"

QLMySQLController::WaveformBuilder::WaveformBuilder (QLMySQLController& owner, int pictureWidth, int pictureHeight, juce::Colour pictureColour)
    : juce::Thread ("waveformBuilder"), controller (owner), width (pictureWidth), height (pictureHeight), colour (pictureColour)
{
}

QLMySQLController::WaveformBuilder::~WaveformBuilder()
{
    // The flag is set before the wake; otherwise the thread could find the queue empty and sleep
    // again.
    signalThreadShouldExit();
    wake.signal();
    stopThread (-1);
}

void QLMySQLController::WaveformBuilder::addRecord (int recID)
{
    {
        const juce::ScopedLock sl (queueLock);
        queue.add (recID);
    }
    wake.signal();
}

int QLMySQLController::WaveformBuilder::getNumQueued() const
{
    const juce::ScopedLock sl (queueLock);
    return queue.size();
}

void QLMySQLController::WaveformBuilder::run()
{
    while (! threadShouldExit())
    {
        for (;;)
        {
            int recID = 0;
            {
                const juce::ScopedLock sl (queueLock);
                if (queue.isEmpty())
                    break;
                // The id stays queued while its overview is built, so getNumQueued still counts
                // it.
                recID = queue.getFirst();
            }

            if (recID > 0)
            {
                const auto path = controller.filePathForRecID (recID);
                if (path.isNotEmpty())
                {
                    const auto waveformID = controller.buildWaveform (path, width, height, colour);
                    if (waveformID > 0)
                        controller.setWaveformLink (waveformID, recID);
                }
            }

            {
                const juce::ScopedLock sl (queueLock);
                queue.removeFirstMatchingValue (recID);
            }

            if (threadShouldExit())
                return;
        }

        // A signal sent after the queue was seen empty is kept by the event, so this wait then
        // returns at once.
        wake.wait (-1);
    }
}
