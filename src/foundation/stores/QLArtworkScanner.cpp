/*
 * Walks a folder tree on a background thread and copies its pictures into an SQLite table, keyed
 * by lower-case file name without extension. run starts scanFolder, which calls itself for
 * subfolders and asks lookupPicture before an insert, so the first picture stored under a name
 * wins. Scan and lookup share one connection, its two prepared statements and a one-entry cache of
 * the last picture found.
 */
#include "foundation/stores/QLArtworkScanner.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"

QLArtworkScanner::QLArtworkScanner (const juce::File& folderToScan, const juce::File& store)
    : juce::ThreadWithProgressWindow (juce::translate ("Prescanning Artwork"), true, false, 10000),
      connection (std::make_unique<QLSQLite>()),
      folder (folderToScan)
{
    if (connection->open (store.getFullPathName(), false).isNotEmpty())
        jassertfalse;

    connection->execute ("CREATE TABLE IF NOT EXISTS `artwork` (`id` INTEGER PRIMARY KEY, `Filename` TEXT, `Picture` BLOB)");
    connection->execute ("CREATE INDEX IF NOT EXISTS `artworkfilename` on `artwork` (`Filename`)");
    connection->execute ("PRAGMA synchronous=OFF");

    insertStatement = connection->prepare ("INSERT INTO `artwork` (`Filename`,`Picture`) VALUES (?,?)");
    selectStatement = connection->prepare ("SELECT `Picture` from `artwork` where `Filename` = ? limit 1");
    jassert (insertStatement != nullptr && selectStatement != nullptr);
}

QLArtworkScanner::~QLArtworkScanner()
{
    // The thread uses the statements, so it has to stop before they go; the statements belong to
    // the connection and go before it.
    stopThread (10000);
    lastPicture.reset();
    folder = juce::File();
    insertStatement.reset();
    selectStatement.reset();
    connection.reset();
}

juce::File QLArtworkScanner::defaultStore()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("artwork.sqlite");
}

void QLArtworkScanner::run()
{
    scanFolder (folder);
}

void QLArtworkScanner::scanFolder (const juce::File& directory)
{
    if (! directory.isDirectory())
    {
        jassertfalse;
        return;
    }

    setStatusMessage (directory.getFullPathName().getLastCharacters (200));

    juce::DirectoryIterator entries (directory, false, "*", juce::File::findFilesAndDirectories);
    while (! threadShouldExit() && entries.next())
    {
        const auto entry = entries.getFile();
        if (entry.getFileName().startsWithChar ('.') || entry.isHidden())
            continue;

        if (entry.isDirectory())
        {
            scanFolder (entry);
            continue;
        }

        // This is the progress of the current folder's own iterator, so the bar jumps when the
        // scan enters or leaves a subfolder.
        setProgress (entries.getEstimatedProgress());

        // Exactly ".jpg" or ".png": the import looks pictures up by these names only.
        const auto extension = entry.getFileExtension();
        if (extension != ".jpg" && extension != ".png")
            continue;
        // Only the name counts, not the folder or extension: once Cover.jpg is stored, a Cover.png
        // elsewhere also gives the key "cover" and is skipped.
        if (lookupPicture (entry.getFileName()) != nullptr || insertStatement == nullptr)
            continue;

        auto picture = boost::make_shared<juce::MemoryBlock>();
        if (! entry.loadFileAsData (*picture) || picture->isEmpty())
            continue;

        // The key must be formed just as lookupPicture forms it: "Front.V2.jpg" becomes "front.v2"
        // in both.
        insertStatement->bindString (1, entry.getFileNameWithoutExtension().toLowerCase());
        insertStatement->bindMemoryBlock (2, picture);
        if (! insertStatement->run())
            jassertfalse;
    }
}

boost::shared_ptr<juce::MemoryBlock> QLArtworkScanner::lookupPicture (const juce::String& name)
{
    // Repeated requests for one name share the same block without a query. The comparison is
    // case-sensitive, so "A.jpg" after "a.jpg" merely queries again.
    if (name == lastName && lastName.isNotEmpty())
        return lastPicture;

    auto key = name.toLowerCase();
    if (key.containsChar ('.'))
        key = key.upToLastOccurrenceOf (".", false, false);
    if (key.trim().isEmpty() || selectStatement == nullptr)
        return {};

    selectStatement->bindString (1, key);
    auto row = selectStatement->executeAndFetchRow();
    selectStatement->reset();

    if (! row.empty())
    {
        lastName = name;
        lastPicture = sqliteRowGetBlob (row, 0);
        return lastPicture;
    }

    // Misses are not cached, so a picture inserted right after a failed lookup is found by the
    // next one.
    lastName.clear();
    lastPicture.reset();
    return {};
}
