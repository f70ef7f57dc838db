/*
 * Walks a source tree depth first, creates the destination folders and offers files to fileAction.
 * countFolders has to run before it if progress is wanted, since a total of 0 keeps progressAction
 * silent. A refused file ends the whole walk, as "aborted" is handed up through the recursion.
 */
#include "scanning/sync/QLThreadPoolFileSynchronizer.h"

void QLThreadPoolFileSynchronizer::countFolders (const juce::File& root)
{
    totalFolders = 0;
    if (root.exists())
        totalFolders = (int) root.findChildFiles (juce::File::findDirectories, true, "*").size();
}

juce::String QLThreadPoolFileSynchronizer::getCurrentFolderName() const
{
    const juce::ScopedLock sl (lock);
    return currentFolderName;
}

juce::String QLThreadPoolFileSynchronizer::synchronize (const juce::File& source, const juce::File& destination)
{
    {
        // Held for the assignment alone, not during callbacks or recursion. The name is that of
        // the folder entered last and does not go back to the parent afterwards.
        const juce::ScopedLock sl (lock);
        currentFolderName = source.exists() ? source.getFileName() : juce::String();
    }
    if (! source.isDirectory())
        juce::Logger::writeToLog ("JUCE Assertion failure in core/QLThreadPoolFileSynchronizer: source is no folder");

    destination.createDirectory();

    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& child = entry.getFile();
        if (entry.isDirectory())
        {
            // Counted before the "$RECYCLE" test because countFolders counted those folders too;
            // the 3rd of 12 reports 0.25.
            ++foldersDone;
            if (totalFolders != 0 && progressAction)
                progressAction ((float) foldersDone / (float) totalFolders);
            if (child.getFileName().startsWith ("$RECYCLE"))
                continue;
            const auto result = synchronize (child, destination.getChildFile (child.getFileName()));
            if (result.isNotEmpty())
                return result;
        }
        else
        {
            if (entry.isHidden() || child.getFileExtension().equalsIgnoreCase (".aaf"))
                continue;
            if (fileAction && ! fileAction (child, destination.getChildFile (child.getFileName()), {}))
                return "aborted";
        }
    }
    return {};
}
