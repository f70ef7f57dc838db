/*
 * Reads an edited text export on a background thread and gives each row with a usable RecID to a
 * pool job together with the values for that one record. The constructor clears headersOK when the
 * RecID column is absent, and run then returns at once. The row loop waits on the pool as it adds
 * jobs, and a summary of truncated values is logged after it ends.
 */
#include "scanning/text/QLRemergeTextDialog.h"

#include "scanning/text/QLRemergeJob.h"

#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/files/QLRenamer.h"
#include "foundation/text/QLImportText.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scanning/text/QLPreScanner.h"
#include "transfer/relink/QLFileLinker.h"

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
    // run uses this object and its reader, so the wait has no time limit (-1) and ends before
    // destruction goes on.
    stopThread (-1);
}

bool QLRemergeTextDialog::isAcceptableNewName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        // The walk goes by characters, not bytes. A tab is 9, so a name holding one is refused.
        const auto c = p.getAndAdvance();
        if (c < 32 || c == 127)
            return false;
    }
    return true;
}

int QLRemergeTextDialog::recIDOfRow (const juce::StringArray& row, int recIDColumn)
{
    // A row too short to reach the column reads as an empty string and gives 0. Trimming follows
    // unquoting, so spaces inside the quotes do not spoil the digits test.
    const auto idText = QLPreScanner::unquoted (row[recIDColumn]).trim();
    // A RecID that is not a whole number skips the row, as 0 and negative ones do.
    return idText.containsOnly ("0123456789") && idText.isNotEmpty() ? idText.getIntValue() : 0;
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
            // Skipped rows count too, so the number given to checkLengths is the row's place among
            // those read.
            ++rowNumber;
            const int recID = recIDOfRow (*row, recIDColumn);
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

    // Reached after a stop request or an exception as well, so truncations noted up to then are
    // still logged.
    const auto summary = truncationSummary();
    if (summary.isNotEmpty())
        writeToImportLog (summary);
}
