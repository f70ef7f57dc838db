/*
 * Opens the three tool windows and carries out what their panels send back. A panel is created
 * with callbacks on first use and kept in the tool panels, and toolWindowShow puts a reusable
 * window around it. Edited metatags go to a file, a chosen category goes to assignUCSToSelection,
 * and a finished combine goes into the player. The UCS write runs on a job thread while
 * editJobsRunning is raised, then posts its refresh to the message thread. The artwork write
 * updates records directly, without the undo manager.
 */
#include "controller/QLAppController.h"
#include "controller/edits/QLControllerToolPanels.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "database/library/ChangeMetadataAction.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/QLFlexiThread.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLUsageMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "search/metatags/QLMasterDetailEditor.h"
#include "search/metatags/QLMetatagFile.h"
#include "tags/suggest/TypeaheadEditor.h"
#include "tags/ucs/UCSHolder.h"
#include "transfer/views/QLCompositeComponent.h"
#include "waveform/helpers/QLWindowBounds.h"
#include "widgets/components/popouts/QLGenericPopoutWindow.h"
#include "widgets/lists/ListOrdering.h"

#include <boost/make_shared.hpp>

/*
    The metatag editor, UCS tagger and combine windows, and the two writes of metadata into the
    selection that come from them or from the artwork commands: a UCS category (one undoable
    transaction) and an image's artwork.

    Each tool window is made once, shows a panel the controller keeps, and only hides on close.
*/

namespace
{
// From this many selected rows a UCS assignment shows its progress window.
constexpr int ucsProgressRows = 200;

/** Makes the window around the panel once; afterwards shows and raises it. */
juce::DocumentWindow* toolWindowShow (std::unique_ptr<juce::DocumentWindow>& window, juce::Component& panel,
                                      const juce::String& title, const juce::String& boundsName,
                                      int defaultWidth, int defaultHeight)
{
    if (window == nullptr)
    {
        // The close callback refers to the caller's unique_ptr itself and runs long after this
        // function returns, so `window` has to be a member of the controller and not a local.
        auto* made = new QLGenericPopoutWindow ([&window]
        {
            if (window != nullptr)
                window->setVisible (false);
        }, title, &panel);
        window.reset (made);
        // Name and default size count only when the window is made; later calls leave it where the
        // user put it.
        restoreWindowBounds (*made, boundsName, defaultWidth, defaultHeight);
    }

    window->setVisible (true);
    window->toFront (true);
    return window.get();
}
}

void QLAppController::showMetatagEditor()
{
    auto& panels = getToolPanels();

    if (panels.metatagEditor == nullptr)
    {
        // The editor works on a child of the `temp` tree, created if absent, and each change it
        // reports is passed to saveMetatags.
        panels.metatagEditor = std::make_unique<QLMasterDetailEditor> (temp.getOrCreateChildWithName ("metatags", nullptr));
        panels.metatagEditor->onChange = [this] (const juce::ValueTree& tree) { saveMetatags (tree); };

        // Without a library, or without text columns to order, the list of names stays empty.
        juce::StringArray names;
        if (currentDatabase != nullptr)
            if (const auto columns = currentDatabase->getTextColumnNames())
                if (const auto ordered = sortByFieldOrder (*columns))
                    names = *ordered;
        // The two path columns are kept out of the fields offered for metatags.
        names.removeString ("FilePath");
        names.removeString ("Pathname");
        panels.metatagEditor->setFieldNames (names);
        panels.metatagEditor->setSize (800, 400);
    }

    toolWindowShow (metatagWindow, *panels.metatagEditor, TRANS ("MetaTag Editor"), "metatagWindow", 800, 400);
}

void QLAppController::showUCSTagger()
{
    auto& panels = getToolPanels();

    if (panels.ucsHolder == nullptr)
    {
        panels.ucsHolder = std::make_unique<UCSHolder> (temp.getOrCreateChildWithName ("catids", nullptr), "Category");
        panels.ucsHolder->onCategoryChosen = [this] (boost::shared_ptr<QLCFDictionary> category)
        {
            assignUCSToSelection (category);
        };
        panels.ucsHolder->setSize (100, 100);
    }

    toolWindowShow (ucsWindow, *panels.ucsHolder, TRANS ("UCS Tagger"), "ucsWindow", 1200, 800);

    // Keyboard focus can only land in a component that is on screen, so the panel is asked for it
    // only while it shows.
    if (panels.ucsHolder->isShowing())
        panels.ucsHolder->grabFocus();
}

void QLAppController::showCombineWindow()
{
    auto& panels = getToolPanels();

    if (panels.compositeComponent == nullptr)
    {
        panels.compositeComponent = std::make_unique<QLCompositeComponent>();
        // Called when the panel wants its sounds, so it gets the selection of that moment and not
        // the one at opening.
        panels.compositeComponent->soundsFunction = [this] { return getSelectedSounds(); };
        panels.compositeComponent->doneFunction = [this] (bool succeeded, const juce::File& file)
        {
            combinedFileReady (succeeded, file);
        };
        panels.compositeComponent->setSize (600, 405);
    }

    toolWindowShow (compWindow, *panels.compositeComponent, TRANS ("Combine"), "compWindow", 600, 405);
}

void QLAppController::saveMetatags (juce::ValueTree metatags)
{
    const auto folder = QLApplication::getInstance()->getSupportFolder();
    jassert (folder != juce::File());

    // Written whole or not at all: a failed write keeps the old lists, and the user is told.
    QLMetatagFile::save (metatags, QLMetatagFile::inFolder (folder));
}

// No tool panels means that no edit job was started; the pointer is tested instead of creating
// them through getToolPanels().
bool QLAppController::isEditJobRunning() const
{
    return toolPanels != nullptr && toolPanels->editJobsRunning.load() > 0;
}

void QLAppController::assignUCSToSelection (boost::shared_ptr<QLCFDictionary> category)
{
    if (userPermissions == nullptr
        || ! (userPermissions->isAdministrator() || userPermissions->checkPermission ("editRecords")))
    {
        QLAlertPresenter::showMessage (TRANS ("Permission Error"),
                                       TRANS ("You don't have permission to edit metadata for this database"));
        return;
    }

    // The selection is copied here, before the job starts, so the job works on a fixed list of
    // rows even if the selection changes.
    const auto rows = getSelectedRows();
    auto database = currentDatabase;
    if (database == nullptr || rows.isEmpty() || category == nullptr || resultsListModel == nullptr)
        return;

    // As the row menu's assignment: what the list's row carries beside its fields is left out
    // where the library has no column for it, and a library without CatID refuses with a word.
    category = boost::make_shared<QLCFDictionary> (*category);
    // The extras come out of the copy made above, not out of the dictionary object the panel
    // passed in.
    for (const auto& key : database->assignmentExtras (category->getAllKeys(), "CatID"))
        category->removeValue (key);

    // Checked before the transaction opens, so a refused assignment writes nothing and leaves no
    // empty undo step.
    if (const auto refusal = database->editRefusal (category->getAllKeys()); refusal.isNotEmpty())
    {
        juce::Logger::writeToLog (refusal);
        QLAlertPresenter::showMessage (TRANS ("Change Not Stored"), refusal);
        return;
    }

    // Empties the player before its record may change; showStoredRecordAgain follows once the
    // write is done.
    setPlayerAttributes (playerAttributes());

    auto& undoManager = resultsListModel->getUndoManager();
    // The body opens no further transaction, so a single Undo covers all the rows written.
    undoManager.beginNewTransaction ("UCS Assign");

    auto& panels = getToolPanels();
    const int n = rows.size();

    // Undo and Redo wait while the body uses the undo manager and the database from its thread.
    ++panels.editJobsRunning;

    // Capturing by reference works because both kinds of job end inside this method, while its
    // locals still exist. The database pointer is copied, so the job holds its own reference.
    const auto body = [&, database] (juce::Thread* thread, QLFlexiProgressThread* progress)
    {
        // Edit jobs take turns: a second one waits here until the first has left the undo manager
        // and the database.
        const juce::ScopedLock lock (panels.editJobLock);

        for (int i = 0; i < n; ++i)
        {
            // Only the run with a progress window passes `progress`, so only that one can be
            // cancelled. Rows written before the cancel stay written and belong to the open
            // transaction. With 400 rows, i = 99 shows (99 + 1) / 400 = 0.25.
            if (progress != nullptr)
            {
                progress->setProgress ((double) (i + 1) / n);
                if (thread->threadShouldExit())
                    break;
            }

            const int recID = database->recIDAtIndex (rows[i]);
            jassert (recID >= 1);
            auto record = recID >= 1 ? database->getMetadataForRecID (recID, false, false) : nullptr;
            if (record == nullptr)
                continue;

            // Undo needs an entry for each key that is about to be written. If the category sets
            // CatID and Category but the record holds only Category, the old Category is kept and
            // CatID is noted as null, so Undo clears it again instead of leaving the new value.
            auto undoValues = boost::make_shared<QLCFDictionary>();
            for (const auto& key : category->getAllKeys())
            {
                if (record->hasKey (key))
                    undoValues->setValue (record->getValue (key), key);
                else
                    undoValues->setNull (key);
            }

            // The undo manager takes ownership of the action. All the actions share the one
            // category dictionary, so it must not be altered after this point.
            undoManager.perform (new ChangeMetadataAction (recID, undoValues, category, database.get()));
        }
    };

    if (n >= ucsProgressRows)
    {
        QLFlexiProgressThread job (TRANS ("UCS Assign"), true);
        job.body = [&body] (QLFlexiProgressThread* thread) { body (thread, thread); };
        job.runThread (juceThreadPriority (5));
    }
    else
    {
        QLFlexiThread job ("UCS Assign");
        job.body = [&body] (QLFlexiThread* thread) { body (thread, nullptr); };
        job.runAndWait();
    }

    --panels.editJobsRunning;

    juce::WeakReference<QLAppController> self (this);
    // Posted so that the refresh happens on the message thread after this method has returned; the
    // weak reference covers a controller deleted in between.
    juce::MessageManager::callAsync ([self]
    {
        if (self == nullptr)
            return;
        if (self->resultsListModel != nullptr)
            self->resultsListModel->cancelPendingWork();
        if (self->content != nullptr)
            self->content->refreshResults();
        self->showStoredRecordAgain();
    });
}

juce::Array<playerAttributes> QLAppController::getSelectedSounds()
{
    juce::Array<playerAttributes> sounds;
    auto ids = getSelectedRecIDs();
    if (ids == nullptr)
        return sounds;

    auto database = currentDatabase;
    jassert (database != nullptr);
    if (database == nullptr)
        return sounds;

    // Walking the set bits gives ascending record ids, not the order of the list: rows holding
    // records 30 and 12 come back as 12, 30.
    for (int id = ids->findNextSetBit (0); id >= 0; id = ids->findNextSetBit (id + 1))
    {
        playerAttributes sound;
        sound.sourceType = 0;
        sound.currentRecID = id;
        sound.sourcePath = lookupSourcePath (database->filePathForRecID (id), true);

        // juce::File expects an absolute path, so any other kind yields an empty File. The sound
        // then keeps its sourcePath while sourceFile stays unset, as it also does when the file
        // does not exist.
        const juce::File file (juce::File::isAbsolutePath (sound.sourcePath) ? juce::File (sound.sourcePath) : juce::File());
        if (file.existsAsFile())
            sound.sourceFile = file;

        sound.metadata = database->getMetadataForRecID (id, false, true);
        sounds.add (sound);
    }

    return sounds;
}

void QLAppController::combinedFileReady (bool succeeded, const juce::File& file)
{
    if (! succeeded || ! file.existsAsFile())
        return;

    playerAttributes sound;
    sound.sourcePath = file.getFullPathName();
    sound.sourceFile = file;
    sound.sourceType = 6;
    // The new file is not a library record, hence no id, and its metadata is read from the file
    // itself.
    sound.currentRecID = -1;

    QLAudioScanner scanner (file);
    sound.metadata = scanner.getMetadata();

    if (content != nullptr)
        content->deselectAllResults();

    // Lets messages already waiting, such as those caused by the deselection, run first, so that
    // they do not replace the combined sound once it is in the player.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    setPlayerAttributes (sound);
}

void QLAppController::assignImageToSelection (const juce::Image& image, const juce::File& imageFile)
{
    // What gets written is read from imageFile; the decoded image is not used.
    juce::ignoreUnused (image);

    if (usageMetrics != nullptr)
        usageMetrics->logEvent ({}, 5);

    auto values = boost::make_shared<QLCFDictionary>();

    if (auto metadata = QLAudioScanner::readArtworkFile (imageFile))
    {
        const auto& prefs = QLApplication::getInstance()->v5Prefs;
        // The two defaults differ: position fields are dropped unless scanGeo is switched on,
        // whereas ShootDate is kept unless scanShootDate is switched off.
        if (! (bool) prefs.getProperty ("scanGeo", false))
            for (auto* key : { "GPSLat", "GPSLon", "GPSAlt" })
                metadata->removeValue (key);
        if (! (bool) prefs.getProperty ("scanShootDate", true))
            metadata->removeValue ("ShootDate");

        values->addEntriesFrom (*metadata);
    }

    auto database = currentDatabase;
    if (database != nullptr)
    {
        // Every selected row with a valid record id receives the same values.
        const auto rows = getSelectedRows();
        for (int i = 0; i < rows.size(); ++i)
            if (const int recID = database->recIDAtIndex (rows[i]); recID > 0)
                database->updateRecord (recID, values);
    }

    if (resultsListModel != nullptr)
        resultsListModel->cancelPendingWork();
    if (content != nullptr)
        content->refreshResults();
    // Comes last, so the selection is loaded again after the records have changed.
    loadSelection();
}
