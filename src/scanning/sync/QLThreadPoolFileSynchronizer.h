#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/** Mirrors a source folder tree onto a destination: creates the destination folders as it walks
    and hands every file pair to fileAction, which its driver (the media update) uses to queue the
    copy on a thread pool. Progress is reported by folders met over the folders counted first.
    Folders named "$RECYCLE..." and hidden or ".aaf" files are left out. One per run, driven from
    one thread; currentFolderName may be read from another. */
class QLThreadPoolFileSynchronizer
{
public:
    using FileAction = std::function<bool (const juce::File& source, const juce::File& destination, std::shared_ptr<void> extra)>;
    using ProgressAction = std::function<void (float)>;

    QLThreadPoolFileSynchronizer() = default;
    virtual ~QLThreadPoolFileSynchronizer() = default;

    /** Counts the folders below root, at any depth and hidden ones included. */
    void countFolders (const juce::File& root);

    /** Empty on success, "aborted" when fileAction refused a file. */
    juce::String synchronize (const juce::File& source, const juce::File& destination);

    juce::String getCurrentFolderName() const;
    int getTotalFolders() const noexcept  { return totalFolders; }

    FileAction fileAction;
    ProgressAction progressAction;

private:
    int totalFolders = 0;
    int foldersDone = 0;
    juce::String currentFolderName;
    juce::CriticalSection lock;
};
