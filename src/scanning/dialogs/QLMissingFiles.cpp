/*
 * Finds library records whose file is no longer on disk. During the walk, checkWalkedFolder
 * compares a folder's records with the names just listed and notes the folder in walked.
 * checkFoldersNotWalked must come after the walk: it takes the library folders below the chosen
 * one that are not in walked and tests each file on disk. Both report through add.
 */
#include "scanning/dialogs/QLMissingFiles.h"

#include "database/controller/QLDatabaseController.h"
#include "widgets/native/QLPathComponents.h"

#include <sys/stat.h>

namespace
{
juce::String missingFileName (const juce::String& filePath)
{
    return filePath.fromLastOccurrenceOf ("/", false, false);
}

/** Whether anything of that name is there, a link that leads nowhere too (the walk reports
    those itself). */
bool missingEntryExists (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
}

QLMissingFiles::QLMissingFiles (QLDatabaseController* db, std::function<void (const Record&)> onFound)
    : database (db), found (std::move (onFound))
{
}

const std::unordered_set<juce::String>& QLMissingFiles::libraryFolders()
{
    if (! knownFoldersRead && database != nullptr)
    {
        // Set before the query, so a query that returns null is not repeated; the set then stays
        // empty.
        knownFoldersRead = true;
        if (const auto pathnames = database->getDistinctValues ("Pathname", {}, {}))
        {
            knownFolderList = *pathnames;
            knownFolders.insert (pathnames->begin(), pathnames->end());
        }
    }
    return knownFolders;
}

void QLMissingFiles::add (juce::int64 recID, const juce::String& filePath)
{
    // A path row that no record uses any more is nobody's file.
    if (recID <= 0)
        return;
    records.push_back ({ (int) recID, filePath });
    if (found)
        found (records.back());
}

void QLMissingFiles::checkWalkedFolder (const juce::File& folder, const std::unordered_set<juce::String>& names)
{
    if (database == nullptr)
        return;
    const auto pathname = getPathComponents (folder);
    // Noted before the early returns, so a folder that could not be read is not checked again by
    // checkFoldersNotWalked.
    walked.insert (pathname);
    if (libraryFolders().count (pathname) == 0)
        return;

    // A folder that lists nothing because it cannot be read says nothing of its files.
    if (names.empty() && ! folder.hasReadAccess())
        return;

    for (auto& [filePath, entry] : database->getFilesInFolder (pathname))
        if (names.count (missingFileName (filePath)) == 0)
            add (entry.first, filePath);
}

void QLMissingFiles::checkFoldersNotWalked (const juce::File& chosenFolder)
{
    if (database == nullptr)
        return;
    const auto top = getPathComponents (chosenFolder);
    // The closing slash keeps siblings out: "/sfx" becomes "/sfx/", which "/sfx2/a" does not start
    // with.
    const auto below = top.endsWithChar ('/') ? top : top + "/";

    // Called for its effect: it fills knownFolderList.
    libraryFolders();
    for (auto& pathname : knownFolderList)
    {
        if (! pathname.startsWith (below) || walked.count (pathname) > 0)
            continue;
        // With "/sfx/" as below, "/sfx/rain/wet" becomes "rain/wet" under chosenFolder.
        const auto folder = chosenFolder.getChildFile (pathname.substring (below.length()));
        for (auto& [filePath, entry] : database->getFilesInFolder (pathname))
            if (! missingEntryExists (folder.getChildFile (missingFileName (filePath))))
                add (entry.first, filePath);
    }
}
