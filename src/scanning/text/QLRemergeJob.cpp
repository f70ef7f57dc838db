#include "scanning/text/QLRemergeJob.h"

#include "database/controller/QLDatabaseController.h"
#include "foundation/files/QLRenamer.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/dialogs/QLScanRunLink.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scanning/text/QLRemergeTextDialog.h"
#include "transfer/relink/QLFileLinker.h"

#include <memory>

QLRemergeJob::QLRemergeJob (QLRemergeTextDialog& owner, int id, boost::shared_ptr<QLCFDictionary> v)
    : juce::ThreadPoolJob ("remerge"), run (owner.getRunLink()), database (owner.getDatabase()), recID (id), values (v)
{
}

juce::ThreadPoolJob::JobStatus QLRemergeJob::runJob()
{
    if (shouldExit() || run->jobsHaveStopped() || database == nullptr)
        return jobHasFinished;

    bool renamed = false;
    if (values->hasKey ("Filename"))
    {
        const auto newName = values->getString ("Filename");
        boost::shared_ptr<QLCFDictionary> stored;
        juce::String storedPath;
        if (const auto dialog = run->use())
        {
            stored = database->getMetadataForRecID (recID, false, true);
            storedPath = database->filePathForRecID (recID);
        }
        if (stored != nullptr && stored->getString ("Filename") != newName)
        {
            const juce::File file (fileLinkOptionsInstance().locateFile (storedPath));
            if (file.existsAsFile())
            {
                QLAudioScanner scanner (file);
                std::unique_ptr<MetadataIO> reader (scanner.openMetadataIODefault (true));
                // A read that returns after the run gave up on it renames nothing: the record
                // that would follow the file is no longer written.
                if (! run->use())
                    return jobHasFinished;
                if (reader != nullptr)
                {
                    juce::String error;
                    if (! QLRemergeTextDialog::isAcceptableNewName (newName))
                        error = "refused file name \"" + newName + "\"";
                    else
                    {
                        const auto result = QLRenamer::rename (reader->getSiblingPaths(), newName, stored);
                        if (result.failed())
                            error = result.getErrorMessage();
                    }
                    if (error.isNotEmpty())
                    {
                        values->removeValue ("Filename");
                        juce::Logger::writeToLog ("Renaming error:" + error);
                    }
                    else
                    {
                        // The renamer moved the record's path fields with the file: store them
                        // too, or the record would go on naming a file that no longer exists.
                        for (auto* key : { "Filename", "FilePath", "Pathname", "_FilePathHash" })
                            if (stored->hasKey (key))
                                values->setString (stored->getString (key), key);
                        renamed = true;
                    }
                }
            }
        }
        else
        {
            values->removeValue ("Filename");
        }
    }

    if (values->hasKey ("Lyrics"))
        values->setString (values->getString ("Lyrics").replaceCharacter ('|', '\n'), "Lyrics");

    // A job the run gave up on while it read writes nothing.
    if (const auto dialog = run->use())
    {
        database->updateRecord (recID, values);
        dialog->countScanned();
    }
    else if (renamed)
    {
        // Given up on while it renamed (on the same mount that hung): the file has its new name,
        // the record the old one until the row is merged again.
        juce::Logger::writeToLog ("Remerge cancelled after renaming, record " + juce::String (recID) + " not updated: "
                                  + values->getString ("FilePath"));
    }
    return jobHasFinished;
}
