/*
 * Keeps one panel and its window for the controller's lifetime of use, and runs the copy when the
 * panel asks for it. The panel's callbacks lead back here: choosing a target opens it briefly to
 * read its field names, and the tag action starts a progress job. That job takes the typed values
 * from the panel but the target's name and the mode from the preferences, opens the target anew
 * and adds the records one by one. A target is opened by the same function in both cases.
 */
#include "controller/QLAppController.h"
#include "controller/edits/QLControllerToolPanels.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseComponent.h"
#include "waveform/helpers/QLWindowBounds.h"
#include "widgets/components/popouts/QLGenericPopoutWindow.h"

#include <boost/make_shared.hpp>

/*
    Tag to Database: the selected records copied into another database with the field values
    typed in the panel, as a progress job. The panel lives in a tool window made once.
*/

QLAppController::SharedDatabase QLAppController::openTagTarget (const juce::String& displayName, juce::String& error)
{
    // A null result means the target cannot be used. The error text is filled only when
    // selectDatabase fails; a server connection that is down leaves it untouched.
    SharedDatabase target;
    juce::String name = displayName;

    if (isServerDatabaseName (displayName))
    {
        // Only over the shared server connection while it is up.
        if (mysqlConnection == nullptr || ! mysqlConnection->isConnected())
            return {};

        target = makeServerController();
        // The marker prefix only serves to recognise a server name, so it is cut off before the
        // database is selected.
        name = displayName.substring (serverDatabaseMarker.length());
    }
    else
    {
        target = boost::make_shared<QLSQLiteController>();
    }

    if (target == nullptr)
        return {};

    const auto result = target->selectDatabase (name);
    if (result.failed())
    {
        // The fallback text ensures that a failed selection never leaves the error empty.
        error = result.getErrorMessage().isNotEmpty() ? result.getErrorMessage() : juce::String ("failed");
        return {};
    }

    return target;
}

std::shared_ptr<juce::StringArray> QLAppController::getTagTargetDatabases()
{
    // The same databases a scan may go into: never "RAM DB", a server library only with
    // "scanSounds" for it (or for an unrestricted user).
    return getScanTargetDatabases();
}

namespace
{
// Copies the list because a boost pointer cannot be handed over as a std one; null stays null.
std::shared_ptr<juce::StringArray> toSharedList (const boost::shared_ptr<juce::StringArray>& names)
{
    return names != nullptr ? std::make_shared<juce::StringArray> (*names) : nullptr;
}
}

// The first call builds the panel and window; each call then refills the target list and toggles
// the window, so calling it while the window is visible hides it.
void QLAppController::showTagToDatabaseWindow()
{
    auto& panels = getToolPanels();

    if (panels.spotToDatabasePanel == nullptr)
    {
        panels.spotToDatabasePanel = std::make_unique<QLSpotToDatabaseComponent> (
            resultsListModel != nullptr ? &resultsListModel->getUndoManager() : nullptr);
        auto* panel = panels.spotToDatabasePanel.get();

        panel->tagAction = [this] { return startTagToDatabase(); };
        // If the target cannot be opened, the panel keeps the field lists it had.
        panel->targetDatabaseChanged = [this, panel] (const juce::String& name)
        {
            juce::String error;
            auto target = openTagTarget (name, error);
            if (target == nullptr)
                return;

            // Internal names and the path are left out: from "_abc", "Pathname" and "Library" only
            // "Library" remains. Without facet names the panel gets an empty list.
            auto facets = std::make_shared<juce::StringArray>();
            if (const auto names = target->getFacetTableNames())
                for (auto& facet : *names)
                    if (! facet.startsWith ("_") && facet != "Pathname")
                        facets->add (facet);

            panel->setFacetFieldNames (facets);
            panel->setFieldList (toSharedList (target->getTextColumnNames()));
        };
        panel->valuesForFieldProvider = [this] (const juce::String& field) -> std::shared_ptr<juce::StringArray>
        {
            // The field's values in the library that is open now.
            return currentDatabase != nullptr ? toSharedList (currentDatabase->getFacetValuesForResults (field)) : nullptr;
        };

        panels.selectionCountConnection = selectionChangedSignal.connect ([this, panel]
        {
            panel->setSelectedCount (countSelectedRows());
        });
        // Fired once by hand so that the new panel has its count before the next selection change;
        // the signal's other listeners run as well.
        selectionChangedSignal();

        panel->setSize (800, 400);
        // Closing only hides the window, so the panel and what was typed in it are still there
        // next time.
        auto* window = new QLGenericPopoutWindow ([this]
        {
            if (spotToDBWindow != nullptr)
                spotToDBWindow->setVisible (false);
        }, TRANS ("Tag to Database"), panel);
        spotToDBWindow.reset (window);
        restoreWindowBounds (*window, "spotToDBWindow", 800, 400);
    }

    auto* panel = panels.spotToDatabasePanel.get();
    panel->setTargetDatabase (getTagTargetDatabases());

    if (spotToDBWindow->isVisible())
    {
        spotToDBWindow->setVisible (false);
    }
    else
    {
        spotToDBWindow->setVisible (true);
        spotToDBWindow->toFront (true);
    }

    panels.targetListConnection = databaseSelected.connect ([this, panel] (QLDatabaseController*, DatabaseType)
    {
        panel->setTargetDatabase (getTagTargetDatabases());
    });
}

// Returns the number of records written, 0 with nothing selected, or -1 when the job could not
// start its copy.
int QLAppController::startTagToDatabase()
{
    auto selection = getSelectedRecIDs();
    if (selection == nullptr || selection->isZero())
    {
        QLAlertPresenter::showMessage (TRANS ("Nothing selected"), TRANS ("Select some records in the main results and try again."));
        return 0;
    }

    stopPlayback();

    // The job writes to this local by reference, so runThread must not return before the body has
    // ended. The -1 stays if the body never sets it.
    int written = -1;
    QLFlexiProgressThread job (TRANS ("Tagging to Database"), true);
    job.body = [this, selection, &written] (QLFlexiProgressThread* thread) { written = tagToDatabase (thread, selection); };
    job.runThread (juceThreadPriority (8));
    return written;
}

int QLAppController::tagToDatabase (QLFlexiProgressThread* thread, boost::shared_ptr<juce::BigInteger> selection)
{
    auto* panel = toolPanels != nullptr ? toolPanels->spotToDatabasePanel.get() : nullptr;
    jassert (panel != nullptr);
    auto source = currentDatabase;
    if (panel == nullptr || selection == nullptr || selection->isZero() || source == nullptr)
        return -1;

    const int count = selection->countNumberOfSetBits();
    // Read once before the loop, so all records of a run get the same values even if the panel
    // changes meanwhile.
    const auto tags = panel->collectEntries();

    const auto& prefs = QLApplication::getInstance()->extraPrefs;
    const int choice = prefs.getProperty ("spotToDBChoice", 1);
    const auto name = prefs.getProperty ("spotToDBdb", {}).toString();
    jassert (name.isNotEmpty());

    juce::String error;
    auto target = openTagTarget (name, error);
    if (target == nullptr)
    {
        juce::Logger::writeToLog ("Open DB Error");
        QLAlertPresenter::showMessage (TRANS ("Unable to open database"),
                                       TRANS ("This shouldn't have happened, but the database:") + name + TRANS (" could not be opened"));
        return -1;
    }

    // Choice 1, also the default when the preference is missing, gives mode 2; any other choice
    // gives 0.
    const int mode = choice == 1 ? 2 : 0;
    int done = 0, written = 0;

    // The set bits are the record ids. With 3 and 7 set, the search goes 3, then from 4 to 7, then
    // from 8 to -1, which ends the loop.
    for (int id = selection->findNextSetBit (0); id >= 0; id = selection->findNextSetBit (id + 1))
    {
        if (auto record = source->getMetadataForRecID (id, false, true))
        {
            // A typed value replaces the record's own value for that field; other fields are
            // copied as they are.
            if (tags != nullptr)
                for (const auto& key : tags->getAllKeys())
                    record->setString (tags->getValue (key, {}), key);

            if (target->addRecord (record, true, mode, false) > 0)
                ++written;
        }

        // Counts records that could not be read or added too, so progress reaches 1 while the
        // returned number may be lower.
        ++done;
        if (thread != nullptr)
        {
            // Tested after the record was added: a cancel keeps what has been written so far, and
            // that number is returned.
            if (thread->threadShouldExit())
                break;
            thread->setProgress ((double) done / count);
        }
    }

    // Runs after a cancel as well, since the break leaves only the loop.
    target->removeOrphanTags (boost::make_shared<juce::StringArray>());
    return written;
}
