/*
 * Sets up and runs the import of the sounds a text export names. The constructor works first: it
 * asks for folders, lets QLPreScanner index one when rows carry a bare Filename, and clears
 * headersOK if the user declines over unmatched headers. run then walks the rows through readRow,
 * hands the pool a QLScanJob for a file worth scanning and logs a failure for one it cannot
 * locate. readRow searches the pre-scanner built by the constructor, so its indexing has to end
 * before run starts.
 */
#include "scanning/text/QLImportTextDialog.h"

#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/stores/QLArtworkScanner.h"
#include "foundation/text/QLImportText.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "scanning/dialogs/QLScanJob.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scanning/text/QLPreScanner.h"

namespace
{
QLImportTextDialog::FolderChooser& importFolderChooser()
{
    static QLImportTextDialog::FolderChooser chooser;
    return chooser;
}
}

void QLImportTextDialog::setFolderChooser (FolderChooser chooser)
{
    importFolderChooser() = std::move (chooser);
}

juce::File QLImportTextDialog::chooseFolder (const juce::String& title)
{
    // An empty function tests false, which is how clearing the override leads back to the file
    // chooser.
    if (importFolderChooser())
        return importFolderChooser() (title);
    QLChooserRequest request;
    request.title = title;
    request.mode = QLChooserRequest::Mode::openFolders;
    return QLChooserPresenter::chooseOne (request);
}

bool QLImportTextDialog::runIndexer (juce::ThreadWithProgressWindow& indexer, juce::Thread::Priority priority)
{
    // Without windows nobody can cancel it, and it runs here: a progress window's run waits for
    // the window's next timer tick (a tenth of a second) however little there is to index.
    if (! showsProgressWindows())
    {
        indexer.run();
        return true;
    }
    return indexer.runThread (priority);
}

QLImportTextDialog::QLImportTextDialog (QLDatabaseController* database, const juce::File& file, bool logScans)
    : QLBaseTextImport (database, file, logScans)
{
    if (! headersOK)
        return;

    if (headers.contains ("CoverArt"))
    {
        const auto folder = chooseFolder ("Select the folder containing your images.");
        if (folder.isDirectory())
        {
            artworkIndex = std::make_shared<QLArtworkScanner> (folder);
            if (! runIndexer (*artworkIndex, juceThreadPriority (5)))
                artworkIndex.reset();
        }
    }

    // FilePath settles a row by itself; without it a Filename is required, with either a Pathname
    // or a folder to search. Leaving early in this block skips the question about unmatched
    // headers and keeps headersOK true, so the run still takes place.
    if (! headers.contains ("FilePath"))
    {
        if (! headers.contains ("Filename"))
        {
            // The run still follows and reports every row as not found.
            QLAlertPresenter::showMessage ("No Filename field",
                "There is no Filename field in your text exported.  You are required to have either a Filename field or a FilePath field in your text.");
            return;
        }
        if (! headers.contains ("Pathname"))
        {
            const auto folder = chooseFolder ("Select the starting point to relink your files.");
            if (! folder.isDirectory())
                return;
            preScanner = std::make_shared<QLPreScanner> (folder);
            // A cancelled pre-scan keeps what it indexed so far.
            if (! runIndexer (*preScanner, juceThreadPriority (10)))
                return;
        }
    }

    // Without a database columns stays null, and unmatchedHeaders then reports each header outside
    // its four exempt names.
    const auto columns = database != nullptr ? database->getColumnNames() : QLDatabaseController::SharedStrings();
    const auto unmatched = unmatchedHeaders (headers, columns.get());

    if (! unmatched.isEmpty())
    {
        if (! QLApplication::getInstance()->getBoolPreference ("addFieldsFromText", false))
        {
            const bool goOn = QLAlertPresenter::askOkCancel ("Unmatched Fields",
                "Warning...The following field headers aren't in the database:\n" + unmatched.joinIntoString (",")
                + "\nIf you expected to use these fields, please make sure your column headings match the database field names(they are case sensitive).\n\nWould you like to continue?");
            if (! goOn)
                headersOK = false;
        }
        else
        {
            juce::Logger::writeToLog ("JUCE Assertion failure in core/QLScannerDialog: fields added from text");
        }
    }
}

// The comparison is case sensitive: with a column Mood, the header mood is unmatched. Pathname is
// not exempt, so it has to be a column to pass.
juce::StringArray QLImportTextDialog::unmatchedHeaders (const juce::StringArray& headerNames, const juce::StringArray* columns)
{
    juce::StringArray unmatched;
    for (auto& header : headerNames)
        if (header != "Filename" && header != "FilePath" && header != "RecID" && header != "CoverArt"
            && (columns == nullptr || ! columns->contains (header)))
            unmatched.add (header);
    return unmatched;
}

QLImportTextDialog::Row QLImportTextDialog::readRow (const juce::StringArray& headerNames, const juce::StringArray& row,
                                                     juce::juce_wchar divider, const juce::StringArray& excluded,
                                                     QLPreScanner* preScanner)
{
    Row read;
    read.record = rowToRecord (headerNames, row, divider);
    // The pre-scan's search remembers the folder of its last find, so rows read in another order
    // may resolve differently.
    const auto path = preScanner != nullptr ? preScanner->findFileForRecord (read.record) : QLPreScanner::fileForRecord (read.record);
    // juce::File expects an absolute path; a relative one becomes an empty File, which fails
    // existsAsFile and puts the row among the missing.
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    if (path.isNotEmpty() && file.existsAsFile())
    {
        read.found = true;
        read.file = file;
        // A file refused here stays found with null values, so run neither scans it nor reports a
        // failure.
        if (! file.getFileName().startsWithChar ('.') && ! file.isHidden() && ! QLAudioScanner::shouldSkipFile (file, true))
        {
            read.values = copyImportFields (*read.record, excluded);
            if (preScanner != nullptr)
                if (auto picture = preScanner->artworkForFolder (file.getParentDirectory().getFullPathName()))
                    read.values->setData (*picture, "Picture");
        }
    }
    else
    {
        // The linker answers nothing for a file it cannot find: the log then names the path the
        // row gave, so the user can see which file is missing.
        read.missingPath = path;
        // For a row with a bare Filename storedPathOf leaves this empty, and the log line then
        // carries no path.
        if (read.missingPath.isEmpty())
            QLPreScanner::storedPathOf (read.record, read.missingPath);
    }
    return read;
}

QLImportTextDialog::~QLImportTextDialog()
{
    // Waits without a time limit, and does so here because run uses this class's members, which
    // are gone by the time the base destructor runs.
    stopThread (-1);
}

void QLImportTextDialog::run()
{
    if (importer == nullptr || ! headersOK)
        return;

    try
    {
        const auto descriptions = getDatabase() != nullptr ? getDatabase()->getFieldDescriptions() : juce::ValueTree();
        const auto excluded = QLApplication::getInstance()->getSystemFieldNames();
        {
            auto collector = makeCollector();
            int rowNumber = 0;
            for (auto row = importer->getNextRow(); row != nullptr && ! threadShouldExit(); row = importer->getNextRow())
            {
                ++rowNumber;
                const auto read = readRow (headers, *row, lyricsDivider, excluded, preScanner.get());
                // Lengths are checked on the record as the row spells it, enclosing quotes
                // included, and for rows whose file is missing too.
                checkLengths (*read.record, descriptions, rowNumber);
                if (read.values != nullptr)
                {
                    // The pool deletes the job when it finishes.
                    getPool().addJob (new QLScanJob (*this, read.file, read.values, true, collector), true);
                }
                else if (! read.found)
                {
                    // rowNumber counts the rows after the header, so the first one, row 1, is
                    // reported as Line:2.
                    const auto message = "Scan Failure(Unable to locate soundfile)" + read.missingPath + " Line:" + juce::String (rowNumber + 1);
                    reportFailure (message, true);
                    writeToImportLog (read.missingPath);
                    writeToImportLog ("----------------------------------------");
                }
                waitWhilePoolHolds (2001, 8000);
            }
        }
    }
    catch (...)
    {
        // An exception must not escape the thread; rows already queued keep their jobs, and the
        // summary below is still written.
        juce::Logger::writeToLog ("Import Text Worker Exception");
    }

    const auto summary = truncationSummary();
    if (summary.isNotEmpty())
        writeToImportLog (summary);
}
