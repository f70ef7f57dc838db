#pragma once

#include "QLJuce.h"

#include <functional>
#include <set>
#include <unordered_set>
#include <vector>

class QLDatabaseController;

/** The library's records under the folders a file scan walks whose files are gone. Each walked
    folder's records are compared with its listing; after a chosen folder's walk, the records of
    the folders below it that the walk did not enter (deleted, or passed over) are looked for on
    disk. A scan adds what it finds and changes none of these records: the user hears how many
    there are, and the import log names them.

    Owned by the scan's dialog and used on its producer thread; read once the run has ended. */
class QLMissingFiles
{
public:
    struct Record
    {
        int recID = 0;
        juce::String filePath;   // as the library holds it
    };

    /** `found` is told of each record as it is found (on the producer thread). */
    QLMissingFiles (QLDatabaseController* database, std::function<void (const Record&)> found);

    /** The folder's records against the names its listing holds (every entry, links too). */
    void checkWalkedFolder (const juce::File& folder, const std::unordered_set<juce::String>& names);
    /** After the walk of a chosen folder: the records of the library's folders below it that the
        walk did not enter, those whose files are not on disk. */
    void checkFoldersNotWalked (const juce::File& chosenFolder);

    const std::vector<Record>& getRecords() const noexcept  { return records; }

private:
    void add (juce::int64 recID, const juce::String& filePath);
    /** The folders (Pathname) the library held records in when first asked, read once a run:
        only those can hold a record whose file is gone, and a folder the library does not know
        costs no look-up that the run's writer would wait for. Records the run adds are of
        files its walk listed. */
    const std::unordered_set<juce::String>& libraryFolders();

    QLDatabaseController* database;
    std::function<void (const Record&)> found;
    std::set<juce::String> walked;   // the library paths (Pathname) of the walked folders
    std::vector<Record> records;
    std::unordered_set<juce::String> knownFolders;
    juce::StringArray knownFolderList;   // the same, in the library's order
    bool knownFoldersRead = false;
};
