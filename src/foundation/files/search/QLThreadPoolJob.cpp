#include "foundation/files/search/QLThreadPoolJob.h"
#include "foundation/files/search/FolderSearchPool.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/files/FolderEntries.h"

QLThreadPoolJob::QLThreadPoolJob (FolderSearchPool& owner, const juce::File& folderToList)
    : juce::ThreadPoolJob ("QLThreadPoolJob"),
      pool (owner),
      folder (folderToList),
      searchedPath (owner.getSearchedPath()),
      fileName (posixFileName (searchedPath)),
      baseName (baseNameOf (searchedPath)),
      withoutExtension (owner.matchesWithoutExtension())
{
}

juce::ThreadPoolJob::JobStatus QLThreadPoolJob::runJob()
{
    if (FolderSearchPool::isFound())
        return jobHasFinished;

    // Hidden entries are left out; the kinds come from the listing, without a status call each.
    for (const auto& entry : listFolderEntries (folder, false))
    {
        if (entry.name.startsWithChar ('.') || (! entry.isDirectory && ! entry.isFile))
            continue;

        current = folder.getChildFile (entry.name);

        if (entry.isDirectory)
        {
            if (tryReRooting (current))
                return jobHasFinished;

            pool.addPendingFolder (current);
        }
        else if (isMatchingFile (current))
        {
            found (current);
            return jobHasFinished;
        }

        if (shouldExit())
            break;
    }

    return jobHasFinished;
}

bool QLThreadPoolJob::tryReRooting (const juce::File& subfolder)
{
    // A subfolder named like a component of the stored path may be where the rest of that path
    // continues. The component at position 0 is the stored path's root and is never used.
    const auto marker = "/" + subfolder.getFileName() + "/";
    const int position = searchedPath.indexOf (marker);

    if (position <= 0)
        return false;

    const auto relative = searchedPath.substring (position + marker.length());
    const auto candidate = subfolder.getChildFile (relative);

    if (candidate.existsAsFile())
    {
        found (candidate);
        return true;
    }

    if (withoutExtension)
    {
        // JUCE's directory listing folds case in its wildcard match; letter case must match here.
        const auto pattern = candidate.getFileNameWithoutExtension() + ".*";

        for (const auto& sibling : candidate.getParentDirectory().findChildFiles (juce::File::findFiles, false, pattern))
        {
            if (sibling.getFileName().matchesWildcard (pattern, false))
            {
                found (sibling);
                return true;
            }
        }
    }

    return false;
}

bool QLThreadPoolJob::isMatchingFile (const juce::File& file) const
{
    if (file.getFileName() == fileName)
        return true;

    return withoutExtension && file.getFileNameWithoutExtension() == baseName;
}

void QLThreadPoolJob::found (const juce::File& file)
{
    pool.setResult (file);
    FolderSearchPool::setFound();
}
