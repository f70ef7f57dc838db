#include "scanning/text/QLRemergeTextDialog.h"

#include "app/services/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/files/QLRenamer.h"
#include "foundation/text/QLImportText.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/services/MetadataIO.h"
#include "scanning/services/QLAudioScanner.h"
#include "scanning/text/QLPreScanner.h"
#include "transfer/services/QLFileLinker.h"

#include <boost/make_shared.hpp>

#include <memory>

QLRemergeTextDialog::QLRemergeTextDialog (QLDatabaseController* database, const juce::File& file, bool logScans)
    : QLBaseTextImport (database, file, logScans)
{
    if (headersOK && ! headers.contains ("RecID"))
    {
        QLAlertPresenter::showMessage ("No RecID Column", "You must be using a text export that has a previously used text dump.");
        headersOK = false;
    }
}

QLRemergeTextDialog::~QLRemergeTextDialog()
{
    stopThread (-1);
}

bool QLRemergeTextDialog::isAcceptableNewName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 32 || c == 127)
            return false;
    }
    return true;
}

void QLRemergeTextDialog::run()
{
    if (importer == nullptr || ! headersOK)
        return;

    try
    {
        const auto descriptions = getDatabase() != nullptr ? getDatabase()->getFieldDescriptions() : juce::ValueTree();
        auto excluded = QLApplication::getInstance()->getSystemFieldNames();
        excluded.removeString ("Filename");
        const int recIDColumn = headers.indexOf ("RecID");

        int rowNumber = 0;
        for (auto row = importer->getNextRow(); row != nullptr && ! threadShouldExit(); row = importer->getNextRow())
        {
            ++rowNumber;
            const auto idText = QLPreScanner::unquoted ((*row)[recIDColumn]).trim();
            // A RecID that is not a whole number skips the row, as 0 and negative ones do.
            const int recID = idText.containsOnly ("0123456789") && idText.isNotEmpty() ? idText.getIntValue() : 0;
            if (recID <= 0)
                continue;

            auto values = boost::make_shared<QLCFDictionary>();
            buildRecord (*row, excluded, *values);
            checkLengths (*values, descriptions, rowNumber);
            getPool().addJob (new QLRemergeJob (*this, recID, values), true);
            waitWhilePoolHolds (5001, 8000);
        }
    }
    catch (...)
    {
    }

    const auto summary = truncationSummary();
    if (summary.isNotEmpty())
        writeToImportLog (summary);
}

//==============================================================================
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
