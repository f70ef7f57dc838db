#pragma once

#include "QLJuce.h"

#include <atomic>

/**
    Finds a file known by a stored "/"-separated path (possibly from another machine) somewhere
    below a chosen folder. Breadth-first and parallel: each job lists one folder level, tries to
    re-root the stored path on every subfolder whose name occurs inside it, and hands the
    subfolders back as pending folders that the owner turns into later jobs.

    Owner's order: clearFound(); construct; searchFolder (chosen); then every 10 ms stop when
    isFound() or cancelled, call queuePendingFolders() while fewer than 10 jobs run, and stop when
    no job and no pending folder is left; finally getResult(). One search runs at a time.
*/
class FolderSearchPool : public juce::ThreadPool
{
public:
    FolderSearchPool (const juce::String& searchedPath, int matchWithoutExtension);
    ~FolderSearchPool();

    void searchFolder (const juce::File& folder);
    void queuePendingFolders();
    int getNumPendingFolders() const;

    void addPendingFolder (const juce::File& folder);

    void setResult (const juce::File& file);
    juce::File getResult() const;

    const juce::String& getSearchedPath() const noexcept  { return searchedPath; }
    bool matchesWithoutExtension() const noexcept  { return matchWithoutExtension != 0; }

    /** The process-wide flag set by whichever job finds the file. */
    static void clearFound() noexcept  { found = false; }
    static void setFound() noexcept  { found = true; }
    static bool isFound() noexcept  { return found; }

private:
    // Written by the finding job and read by the owner and by every starting job.
    static std::atomic<bool> found;

    juce::String searchedPath;
    int matchWithoutExtension;
    juce::CriticalSection pendingLock, resultLock;
    juce::Array<juce::File> pendingFolders;
    juce::File result;

    JUCE_DECLARE_NON_COPYABLE (FolderSearchPool)
};
