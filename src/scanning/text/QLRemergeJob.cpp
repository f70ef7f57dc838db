#include "scanning/text/QLRemergeJob.h"

#include "database/controller/QLDatabaseController.h"
#include "foundation/files/QLRenamer.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scanning/text/QLRemergeTextDialog.h"
#include "transfer/relink/QLFileLinker.h"

#include <memory>

QLRemergeJob::QLRemergeJob (QLRemergeTextDialog& owner, int id, boost::shared_ptr<QLCFDictionary> v)
    : juce::ThreadPoolJob ("remerge"), dialog (owner), recID (id), values (v)
{
}

juce::ThreadPoolJob::JobStatus QLRemergeJob::runJob()
{
    if (shouldExit() || dialog.jobsHaveStopped())
        return jobHasFinished;

    auto* database = dialog.getDatabase();
    if (database == nullptr)
        return jobHasFinished;

    if (values->hasKey ("Filename"))
    {
        const auto newName = values->getString ("Filename");
        auto stored = database->getMetadataForRecID (recID, false, true);
        if (stored != nullptr && stored->getString ("Filename") != newName)
        {
            const juce::File file (fileLinkOptionsInstance().locateFile (database->filePathForRecID (recID)));
            if (file.existsAsFile())
            {
                QLAudioScanner scanner (file);
                std::unique_ptr<MetadataIO> reader (scanner.openMetadataIODefault (true));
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

    database->updateRecord (recID, values);
    dialog.countScanned();
    return jobHasFinished;
}
