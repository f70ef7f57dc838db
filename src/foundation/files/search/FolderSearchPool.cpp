/*
 * Passes folders and the found file between the owner's thread and the pool's jobs, with one lock
 * for the pending folders and another for the result.
 */
#include "foundation/files/search/FolderSearchPool.h"
#include "foundation/files/search/QLThreadPoolJob.h"

std::atomic<bool> FolderSearchPool::found { false };

FolderSearchPool::FolderSearchPool (const juce::String& path, int withoutExtension)
    : juce::ThreadPool (5),
      searchedPath (path),
      matchWithoutExtension (withoutExtension)
{
}

FolderSearchPool::~FolderSearchPool()
{
    // Jobs hold a reference to this pool, so they are told to stop and waited for without a time
    // limit.
    removeAllJobs (true, -1);
}

void FolderSearchPool::searchFolder (const juce::File& folder)
{
    addJob (new QLThreadPoolJob (*this, folder), true);
}

void FolderSearchPool::queuePendingFolders()
{
    const juce::ScopedLock sl (pendingLock);

    // The lock is held until the clear, so no folder added by a job meanwhile is lost.
    for (auto& folder : pendingFolders)
        searchFolder (folder);

    pendingFolders.clear();
}

int FolderSearchPool::getNumPendingFolders() const
{
    const juce::ScopedLock sl (pendingLock);
    return pendingFolders.size();
}

void FolderSearchPool::addPendingFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (pendingLock);
    pendingFolders.add (folder);
}

void FolderSearchPool::setResult (const juce::File& file)
{
    const juce::ScopedLock sl (resultLock);
    result = file;
}

juce::File FolderSearchPool::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}
