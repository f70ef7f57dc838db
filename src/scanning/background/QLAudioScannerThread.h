#pragma once

#include "scanning/background/QLAbstractScannerThread.h"

#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

class QLAudioScannerThreadPoolJob;

/**
    The background scanner of one watched folder: walks the folder tree depth first on its own
    thread and hands every folder that holds candidate sound files to a pool job
    (QLAudioScannerThreadPoolJob), which reads the new and changed files into the scan storage.
    When the walk and every job are done, its timer (message thread) turns the progress into
    "results waiting" (blinking) or "nothing waiting". It never writes to the library.

    Owned by the application controller while a database with a valid subscription is open.
*/
class QLAudioScannerThread : public QLAbstractScannerThread
{
public:
    QLAudioScannerThread (const juce::String& databaseIdentifier, const juce::File& rootFolder, SharedStrings orphanFolders);
    ~QLAudioScannerThread() override;

    int getNumPendingJobs() const noexcept  { return pool->getNumJobs(); }

private:
    void run() override;
    void timerCallback() override;
    void scanFolder (const juce::File& folder);
    void queueJob (std::unique_ptr<QLAudioScannerThreadPoolJob> job);
    void handHeldJobsToPool();

    juce::File rootFolder;
    std::unique_ptr<juce::ThreadPool> pool;
    juce::StringArray audioExtensions;
    // The portable paths of the folders walked, taken out of orphanFolders at the end in one
    // pass: removing each from the list as it is visited costs folders x library folders.
    std::unordered_set<juce::String> visitedFolders;
    std::set<std::pair<juce::uint64, juce::uint64>> walkedFolders;   // device and inode of each folder walked
    // Folders' jobs are handed to the pool a pool's worth at a time: every addJob wakes each
    // idle pool thread, and with one folder at a time the walk spent a third of its time waking
    // threads that found nothing to do. Jobs still held when the walk is stopped are dropped.
    std::vector<std::unique_ptr<QLAudioScannerThreadPoolJob>> heldJobs;

    JUCE_DECLARE_NON_COPYABLE (QLAudioScannerThread)
};
