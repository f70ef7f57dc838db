#include "mysql/controller/QLMySQLWaveformPool.h"

#include "mysql/controller/QLMySQLController.h"

namespace
{
/** One file's overview: built (or found) on the server, then linked to the record. A job that
    builds nothing leaves the record's link as it was. */
class QLMySQLWaveformJob : public juce::ThreadPoolJob
{
public:
    QLMySQLWaveformJob (int recordID, const juce::String& filePath, QLMySQLController& owner)
        : juce::ThreadPoolJob ("waveformJob"), recID (recordID), path (filePath), controller (owner)
    {
    }

    JobStatus runJob() override
    {
        const auto waveformID = controller.buildWaveform (path, 800, 50, QLMySQLWaveformPool::waveformColour());
        if (waveformID > 0)
            controller.setWaveformLink (waveformID, recID);
        return jobHasFinished;
    }

private:
    const int recID;
    const juce::String path;
    QLMySQLController& controller;
};
}

QLMySQLWaveformPool::QLMySQLWaveformPool (QLMySQLController& owner, int numberOfThreads)
    : controller (owner), pool (juce::jmax (1, numberOfThreads))
{
}

QLMySQLWaveformPool::~QLMySQLWaveformPool()
{
    // The jobs not started are dropped; the running ones finish their file.
    pool.removeAllJobs (false, -1);
}

void QLMySQLWaveformPool::addFile (int recID, const juce::File& file)
{
    if (recID <= 0 || ! file.existsAsFile())
        return;

    pool.addJob (new QLMySQLWaveformJob (recID, file.getFullPathName(), controller), true);
    ++jobsQueued;
}

int QLMySQLWaveformPool::getNumPendingJobs() const
{
    return pool.getNumJobs();
}
