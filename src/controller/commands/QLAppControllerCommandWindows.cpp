/*
 * Turns commands into dialogs, tool windows and work on the current library's records. Forms go
 * through QLAlertPresenter and custom modal windows through runCommandWindow; the code after
 * either waits for the user's answer. The library can change during such a wait, so some methods
 * test currentDatabase again afterwards. The find and workflow windows stay open instead and
 * follow library changes through the databaseSelected signal. Methods that change records finish
 * by bringing the results list up to date.
 */
#include "controller/QLAppController.h"
#include "foundation/formats/QLBoundedImages.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "database/controller/QLDatabaseController.h"
#include "database/controller/QLDatabaseHelpers.h"
#include "database/stores/QLDatabaseOptions.h"
#include "foundation/threads/QLFlexiProgressThread.h"
#include "foundation/threads/ThreadPriority.h"
#include "mysql/client/MySQLConnection.h"
#include "mysql/connectpanel/MySQLConnectionComponent.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/editor/QLAutomatorWindow.h"
#include "scripting/host/QLTQConnector.h"
#include "scripting/mainstate/QLLua.h"
#include "search/advancedfind/AdvancedFindWindow.h"
#include "search/advancedfind/MyAdvancedFindComponentTestModel.h"
#include "spotting/connectors/QLProcess.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/views/QLTreeView.h"
#include "widgets/pickers/QLLibraryWeighting.h"
#include "widgets/pickers/QLOptionWindow.h"

#include <lua.hpp>

#include <boost/make_shared.hpp>

#include <exception>

/*
    The commands of perform that show a dialog or a window, or walk records: each is a member so
    that tests can reach its steps, and each leaves everything as it was when its dialog is
    cancelled or what it needs (a library, the content, a selection) is missing.
*/

namespace
{
/** The name typed for a new library as a file name: trimmed, spaces to '_', and the characters
    that would make a path or an extension ('/', '.', ':', the apostrophe) to '-'. */
juce::String qlWindowsLibraryFileName (const juce::String& typed)
{
    // Trimming comes first, so outer spaces do not turn into underscores. " Mr. T's FX/New "
    // becomes "Mr._T's_FX/New" here and "Mr-_T-s_FX-New" after the loop.
    auto name = typed.trim().replaceCharacter (' ', '_');

    for (auto c : { '/', '.', ':', '\'' })
        name = name.replaceCharacter ((juce::juce_wchar) c, '-');

    return name;
}

/** Sets a field of the main Lua state's table databaseOptions, which the template code reads
    while it builds the library. Nothing when the table is missing. */
template <typename Push>
void qlWindowsSetDatabaseOption (const char* key, Push push)
{
    // The Lua stack must end at the height it started: lua_getglobal pushes one value, the table
    // or nil, and the lua_pop at the end removes it on both paths.
    auto* L = QLLua::getInstance()->getLuaState();
    lua_getglobal (L, "databaseOptions");

    if (lua_istable (L, -1))
    {
        // push has to leave exactly one value on the stack. The table is then at -2, and
        // lua_setfield takes the value off again.
        push (L);
        lua_setfield (L, -2, key);
    }

    lua_pop (L, 1);
}

// Matches three exact codes, case included. Any other code, such as "de", counts as a language
// with local fields to offer.
bool qlWindowsIsEnglish (const juce::String& language)
{
    return language == "en" || language == "en_US" || language == "en_CA";
}

/** The column names the results export leaves out: pictures and colours, not text. */
bool qlWindowsIsPictureColumn (const juce::String& name)
{
    return name == "Mark" || name == "Artwork" || name == "Waveform" || name == "Colour" || name == "Spectrogram";
}
}

//==============================================================================
void QLAppController::LuaStateCloser::operator() (lua_State* state) const
{
    // Closing the catalogue state deletes the holder that its proxy owns.
    if (state != nullptr)
        lua_close (state);
}

// Callers read 0 as cancelled. When modalWindowHook is set it supplies the result and the window
// is never shown; the tree or list in CommandWindow lets it make the edits a user would have made.
int QLAppController::runCommandWindow (const CommandWindow& shown)
{
    if (modalWindowHook)
        return modalWindowHook (shown);

    shown.window.setVisible (true);
    shown.window.toFront (true);
    return shown.window.runModalLoop();
}

//==============================================================================
void QLAppController::createNewDatabaseFromDialog()
{
    auto application = QLApplication::getInstance();
    // A library name set by the customization replaces the typed one: the form then has no name
    // field.
    const auto fixedName = QLCustomization::getInstance()->getLibraryName();

    QLAlert form { TRANS ("Create a new Database"), {}, { TRANS ("OK"), TRANS ("Cancel") }, QLAlert::Icon::none };

    if (fixedName.isEmpty())
    {
        form.text = TRANS ("What would you like the database name to be?");
        form.fields.push_back (QLAlertField::requiredTextField ("DBName", TRANS ("Name:"),
                                                                TRANS ("Please type a name for the new database."), 27));
    }

    const auto templates = QLDatabaseHelpers::getTemplateNames();
    const auto lastTemplate = application->getPreference ("lastTemplate", "Music and FX");

    // The last template used is preselected only while it is still in the list, otherwise the
    // first one is. With no templates the box is left out and templateName keeps the stored
    // preference.
    if (! templates.isEmpty())
        form.fields.push_back (QLAlertField::comboBox ("dbtmplSelection", TRANS ("Database Template:"), templates,
                                                       templates.contains (lastTemplate) ? lastTemplate : templates[0]));

    // Needs a live server connection and administrator rights. When the toggle is not offered, its
    // lookup further down gives null and the library becomes an SQLite one.
    const bool offerServer = mysqlConnection != nullptr && mysqlConnection->isConnected()
                             && userPermissions != nullptr && userPermissions->isAdministrator();
    if (offerServer)
        form.fields.push_back (QLAlertField::toggle ("Server Database", TRANS ("Server Database"), false, 200, 30));

    // Japanese libraries always get the local-language fields, so the choice is not offered.
    const auto language = application->getLanguage();
    // With "de" the toggle is shown and decides. With "ja" it is not shown, but languageChoice is
    // still true, so the local fields are switched on below. With "en_US" or an empty language
    // neither step happens.
    const bool languageChoice = language.isNotEmpty() && ! qlWindowsIsEnglish (language);
    const bool japanese = language == "ja";

    if (languageChoice && ! japanese)
        form.fields.push_back (QLAlertField::toggle ("Allow Local Language Fields", TRANS ("Allow Local Language Fields"),
                                                     application->getBoolPreference ("enableLang", false), 200, 20));

    // askForm gives the index of the button, and 0 is OK. Nothing has been stored or closed up to
    // this point, so cancelling needs no undoing.
    if (QLAlertPresenter::current().askForm (form) != 0)
        return;

    auto templateName = lastTemplate;
    if (const auto* chosen = form.field ("dbtmplSelection"))
    {
        templateName = chosen->text;
        application->setPreference ("lastTemplate", templateName);
    }

    // The options have to be in the Lua table before createDatabase runs at the end, since the
    // templates read them during the build.
    qlWindowsSetDatabaseOption ("buildIXML", [] (lua_State* L) { lua_pushboolean (L, 1); });

    if (languageChoice)
    {
        const auto* toggle = form.field ("Allow Local Language Fields");
        const bool localFields = japanese || (toggle != nullptr && toggle->on);
        const auto code = language.toStdString();

        qlWindowsSetDatabaseOption ("createLangFields", [localFields] (lua_State* L) { lua_pushboolean (L, localFields ? 1 : 0); });
        // Capturing code by reference works because the push runs before the helper returns, and
        // lua_pushlstring copies the bytes.
        qlWindowsSetDatabaseOption ("langCode", [&code] (lua_State* L) { lua_pushlstring (L, code.data(), code.size()); });
        application->setBoolPreference ("enableLang", localFields);
    }

    // The DBName field exists whenever fixedName is empty, as that is the condition under which it
    // was added, so the lookup can be dereferenced. A fixed name is used as it stands, without the
    // character replacement.
    const auto name = fixedName.isNotEmpty() ? fixedName : qlWindowsLibraryFileName (form.field ("DBName")->text);

    // The form itself refuses a blank name; one that still arrives empty makes nothing, and says so.
    if (name.isEmpty())
    {
        QLAlertPresenter::showMessage (TRANS ("Create a new Database"),
                                       TRANS ("No database was made: it needs a name."));
        return;
    }

    const auto* server = form.field ("Server Database");
    // Closed only after the name has passed, so a refused name leaves the current library open.
    closeDatabase();
    createDatabase (name, templateName, server != nullptr && server->on ? MySQLDatabase : SQLiteDatabase);
}

void QLAppController::connectToServerFromDialog()
{
    // Emptied before the form opens, so after a cancel no earlier user name remains.
    serverUserName.clear();

    MySQLConnectionComponent panel;
    QLAlert form { TRANS ("Database Connect"), TRANS ("Connect to server database"),
                   { TRANS ("Connect"), TRANS ("Cancel") }, QLAlert::Icon::none };
    // The form only borrows the panel. The panel is declared before the form, so it outlives it,
    // and its fields can still be read after the form has closed.
    form.component = &panel;

    if (QLAlertPresenter::current().askForm (form) != 0)
        return;

    const auto host = panel.getAddress();
    const auto password = panel.getPassword();
    serverUserName = panel.getUserName();

    // An empty text means success; anything else is the message shown to the user.
    const auto error = connectToServerDatabase (host, serverUserName, password, {});

    if (error.isEmpty())
    {
        // This flag is one of the conditions createNewDatabaseFromDialog tests before it offers a
        // server database.
        if (userPermissions != nullptr)
            userPermissions->administrator = true;
        return;
    }

    // The connection is closed before the alert, so it does not stay open while the message waits
    // for an answer.
    if (auto connection = MySQLConnection::getInstance())
        connection->close();

    QLAlertPresenter::showMessage (TRANS ("MySQL Error"), error);
}

void QLAppController::showLibraryWeighting()
{
    jassert (currentDatabase != nullptr);
    if (currentDatabase == nullptr)
        return;

    // Libraries without records would otherwise be listed for ordering.
    currentDatabase->removeOrphanFacetValues ("Library");
    const auto stored = currentDatabase->getLibraryWeighting();
    // A working copy that the window shares and reorders in place. The stored weighting changes
    // only when it is written back below, so a cancel loses just this copy. With nothing stored,
    // the list starts empty.
    auto libraries = std::make_shared<juce::StringArray> (stored != nullptr ? *stored : juce::StringArray());

    QLLibraryWeighting window (libraries);

    // The library may have been closed while the window was up, hence the second test for null.
    if (runCommandWindow ({ window, {}, libraries }) != 0 && currentDatabase != nullptr)
        currentDatabase->setFacetWeighting (boost::make_shared<juce::StringArray> (*libraries), "Library");
}

void QLAppController::changeFullTextIndex()
{
    jassert (currentDatabase != nullptr);
    if (currentDatabase == nullptr)
        return;

    // Fields already in the index, each listed once without regard to case: "Title" and "title"
    // make one entry.
    juce::StringArray searched;
    for (auto& field : currentDatabase->getFullTextFieldNames())
        if (! searched.contains (field, true))
            searched.add (field);
    searched.sort (true);

    juce::StringArray others;
    // Offers the remaining text columns, leaving out names that start with an underscore and those
    // already in searched.
    if (const auto columns = currentDatabase->getTextColumnNames())
        for (auto& column : *columns)
            if (! column.startsWith ("_") && ! searched.contains (column, true) && ! others.contains (column))
                others.add (column);
    others.sort (false);

    juce::ValueTree options ("options");
    // A juce::ValueTree is a handle to shared data, so flags changed through the window's handle
    // show up in options here, with no copying back.
    auto addEntry = [&options] (const juce::String& name, bool flag)
    {
        juce::ValueTree entry ("entry");
        entry.setProperty ("name", name, nullptr);
        entry.setProperty ("flag", flag, nullptr);
        options.appendChild (entry, nullptr);
    };

    for (auto& field : searched)
        addEntry (field, true);
    for (auto& field : others)
        addEntry (field, false);

    QLOptionWindow window (TRANS ("Database Indexes"), options);

    // Leaves before the flags are read, so a cancelled window never reaches the rebuild.
    if (runCommandWindow ({ window, options, {} }) == 0)
        return;

    juce::StringArray chosen;
    for (const auto& entry : options)
        if ((bool) entry.getProperty ("flag", false))
            chosen.add (entry.getProperty ("name").toString());

    // Refused before the rebuild, so the existing index stays as it is when every flag is off.
    if (chosen.isEmpty())
    {
        QLAlertPresenter::showMessage (TRANS ("Error"), TRANS ("You need to specify at least one field to use."));
        return;
    }

    if (currentDatabase != nullptr)
        currentDatabase->rebuildSearchIndex (chosen);
}

//==============================================================================
void QLAppController::deleteAllRecords()
{
    if (currentDatabase == nullptr)
        return;

    if (! QLAlertPresenter::askOkCancel (TRANS ("Delete All Records"),
                                         TRANS ("This function will delete all the records from the database..This is not undo-able.  Are you sure you want to continue?"),
                                         QLAlert::Icon::warning))
        return;

    // This shared pointer keeps the library alive to the end of the method, even if one of the
    // calls below changes currentDatabase.
    auto database = currentDatabase;
    const auto name = database->getDatabaseName();
    database->clearResults();
    database->clearLibrary();

    // A library without a name has no mark or play tables of its own to clear.
    if (name.isNotEmpty())
    {
        if (databaseOptions != nullptr)
            databaseOptions->clearAll();

        databaseReloaded (database.get());
    }
}

void QLAppController::removeSelectedRecords()
{
    if (currentDatabase == nullptr)
        return;

    if (! QLAlertPresenter::askOkCancel (TRANS ("Remove Selected Records"),
                                         TRANS ("This function will delete the selected records from the database..This is not undo-able.  Are you sure you want to continue?"),
                                         QLAlert::Icon::warning))
        return;

    // Keeps the same library for the whole removal, even if currentDatabase changes on the way.
    auto database = currentDatabase;
    const auto selection = getSelectedRows();
    const bool spotList = database == spotDatabase;
    std::vector<int> removed;
    // Rows are visited downwards, so the last value stored is the topmost removed row. It stays -1
    // when nothing was removed.
    int topRemovedRow = -1;

    // From the last row up, so that the rows still to visit keep their records.
    for (int r = selection.getNumRanges(); --r >= 0;)
    {
        const auto range = selection.getRange (r);

        // The end of a juce::Range is exclusive, so the step down comes before the first use: 4 to
        // 7 visits rows 6, 5 and 4.
        for (int row = range.getEnd(); --row >= range.getStart();)
        {
            const int recID = database->recIDAtIndex (row);
            // An ID of 0 or less is taken as a row without a record and skipped.
            if (recID <= 0)
                continue;

            // The try block covers a single record, so one failure is logged and the loop goes on
            // with the rest.
            try
            {
                if (spotList && spotTreeView != nullptr)
                {
                    // A record in the spot list also has an item in the tree, which has to go with
                    // it. An item without a parent is left in place.
                    auto node = spotTreeView->findItemByRecId (recID);
                    auto parent = node.getParent();

                    if (node.isValid() && parent.isValid())
                    {
                        // deleteTree runs while the item still hangs in the tree; it is detached
                        // only afterwards.
                        QLSpotManager::getInstance()->deleteTree (node);
                        parent.removeChild (node, nullptr);
                    }
                }

                database->deleteRecord (recID);

                if (databaseOptions != nullptr)
                    databaseOptions->forgetRecord (recID);

                // Reached only when the steps above did not throw, so a record that failed is not
                // taken out of the results below.
                removed.push_back (recID);
                topRemovedRow = row;
            }
            catch (const std::exception& failure)
            {
                juce::Logger::writeToLog ("Remove Selected Records: record " + juce::String (recID)
                                          + " failed: " + QLUTF8Text::toString (failure.what()));
            }
            catch (...)
            {
                juce::Logger::writeToLog ("Remove Selected Records: record " + juce::String (recID) + " failed");
            }
        }
    }

    completeWholeLibraryNow();
    // The results drop the records in one call after the loop, by ID and not by row, so the row
    // numbers taken from the selection are no longer needed.
    database->removeFromResults (removed);

    if (resultsListModel != nullptr)
        resultsListModel->cancelPendingWork();

    if (content != nullptr)
    {
        content->refreshResults();
        content->deselectAllResults();
    }

    databaseReloaded (database.get());

    // When no record was removed there is no new position to select.
    if (topRemovedRow < 0 || content == nullptr)
        return;

    // Selects the row above the topmost removed one: after removing rows 4 to 6 and 10 that is row
    // 3. Removing row 0 gives -1, which is raised to 0.
    const int row = juce::jmax (0, topRemovedRow - 1);
    content->selectResultRow (row);

    // The table settles its rows after this call returns; selecting once more afterwards keeps
    // the row selected whatever the refresh did.
    juce::WeakReference<QLAppController> self (this);
    // The message may arrive after the controller has been deleted, so it goes through a weak
    // reference, and content is tested again too.
    juce::MessageManager::callAsync ([self, row]
    {
        if (self != nullptr && self->content != nullptr)
            self->content->selectResultRow (row);
    });
}

//==============================================================================
void QLAppController::showAdvancedFind()
{
    if (currentDatabase == nullptr)
        return;

    if (advancedFindModel == nullptr)
    {
        // The model starts with the library open now and hears of later ones through the signal
        // connected below.
        advancedFindModel = std::make_shared<MyAdvancedFindComponentTestModel> (currentDatabase.get());
        auto* model = advancedFindModel.get();
        // The slot uses the bare model pointer, so the connection is given to the model to keep
        // and must not outlive it.
        model->keepDatabaseChangedConnection (databaseSelected.connect ([model] (QLDatabaseController* database, DatabaseType)
        {
            model->setDatabaseController (database);
        }));
    }

    if (advancedFindWindow == nullptr)
    {
        advancedFindWindow = std::make_shared<AdvancedFindWindow> (advancedFindModel);
        // Centred over the main window when made, where it was left afterwards.
        advancedFindWindow->setSize (600, 300);
        QLDialogPlacement::centreOver (*advancedFindWindow, QLDialogPlacement::dialogParent());
        // The window reports its criteria here, and the search itself runs in the controller
        // through showAdvancedFindResults.
        advancedFindWindow->resultCallback = [this] (const SearchCriteria& criteria)
        {
            auto chosen = criteria;
            showAdvancedFindResults (chosen);
        };
    }

    // Closing the library (which announces no database) releases the window; the field model
    // stays and rebinds to the next library.
    if (! advancedFindRelease.connected())
        advancedFindRelease = databaseSelected.connect ([this] (QLDatabaseController* database, DatabaseType)
        {
            // Only a null library releases the window; switching straight to another one leaves it
            // open. The next call of showAdvancedFind makes a new window for the kept model.
            if (database == nullptr)
                advancedFindWindow.reset();
        });

    advancedFindWindow->setVisible (true);

    // The pending message holds the window weakly, so it does not keep it alive. If the library
    // closes first, lock gives null and nothing happens.
    std::weak_ptr<AdvancedFindWindow> shown (advancedFindWindow);
    juce::MessageManager::callAsync ([shown]
    {
        if (auto window = shown.lock())
        {
            window->toFront (true);
            window->focusLastRow();
        }
    });
}

void QLAppController::showWorkflowWindow()
{
    auto* owner = content != nullptr ? content->getTopLevelComponent() : nullptr;
    QLAutomatorWindow::open (workflowWindow, owner, [this] (AutomatorHolder& lane)
    {
        // Kept as a plain pointer to the holder the window passes in; the controller does not own
        // it.
        workflowPanel = &lane;
        // The signal reports only later changes, so the fields are also filled once directly after
        // connecting.
        workflowFieldsConnection = databaseSelected.connect ([this] (QLDatabaseController*, DatabaseType)
        {
            updateWorkflowFields();
        });
        updateWorkflowFields();
    });

    // JUCE expects a component to be showing before it is asked to take the keyboard focus.
    if (workflowWindow->isShowing())
        workflowWindow->grabKeyboardFocus();
}

void QLAppController::connectToTunequill()
{
    // The old state is released before a new one is made, so the two never exist together. If
    // create gives null, the pointer stays empty.
    tunequillState.reset();

    if (auto* state = QLTQConnector::create (extraPrefs))
        tunequillState.reset (state);
}

void QLAppController::tagSelectedIntoSpotList()
{
    if (content == nullptr || content->getResultsTable() == nullptr)
        return;

    // The tree a host attached, else the main window's own spot lists, shown so that the user
    // sees the new items.
    auto* tree = spotTreeView != nullptr ? spotTreeView : content->showSpotTree();
    if (tree == nullptr)
    {
        showBubbleMessage (TRANS ("There is no spot list to tag into."));
        return;
    }

    // The folder the items go into: the selected row's, else the unsorted folder.
    auto folder = tree->getSelectedTitle();
    if (folder.isEmpty())
        folder = tree->getTargetFolder (true)["title"].toString();
    // The folder title found above serves only the message; this call gets just the results table.
    tree->addSpotItemsFromMetadata (*content->getResultsTable());
    showBubbleMessage (TRANS ("Tagging Into:") + folder);
}

void QLAppController::assignArtworkFromChooser()
{
    QLChooserRequest request;
    request.title = TRANS ("Choose an Image to assign to the selected records");
    request.patterns = "*.jpg;*.png";

    const auto chosen = QLChooserPresenter::chooseOne (request);

    // A default juce::File means that no file was chosen, so the method ends without a message.
    if (chosen == juce::File())
        return;

    const auto image = loadBoundedImage (chosen);

    // An unreadable file leads to the message and leaves the selected records' artwork alone.
    if (image.isValid())
        assignImageToSelection (image, chosen);
    else
        QLAlertPresenter::showMessage (TRANS ("Invalid Artwork"),
                                       TRANS ("Sorry, the image could not be read.  Please try converting to a different format, or trying another."));
}

juce::StringArray QLAppController::getResultsExportColumns() const
{
    auto* table = content != nullptr ? content->getResultsTable() : nullptr;
    juce::StringArray columns;

    if (table == nullptr)
        return columns;

    auto& header = table->getHeader();

    // The true argument counts visible columns only and has to be the same in both calls, or the
    // index would point at another column. The names follow the header's order: visible Filename,
    // Waveform and Description give Filename and Description.
    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        const auto name = header.getColumnName (header.getColumnIdOfIndex (i, true));

        if (name.isNotEmpty() && ! qlWindowsIsPictureColumn (name))
            columns.add (name);
    }

    return columns;
}

void QLAppController::dumpResultsToText()
{
    if (currentDatabase == nullptr || content == nullptr)
        return;

    exportResults (std::make_shared<juce::StringArray> (getResultsExportColumns()));
}

void QLAppController::embedSelected()
{
    if (content == nullptr)
        return;

    setPlayerAttributes (playerAttributes());

    QLFlexiProgressThread job (TRANS ("Embedding Metadata"), true);
    // The body uses this and the job is a local object, so the work has to be over before this
    // method returns.
    job.body = [this] (QLFlexiProgressThread* thread) { embedSelectedJob (thread); };
    job.runThread (juceThreadPriority (9));
}

void QLAppController::undoOrRedoResultsEdit (bool redo)
{
    jassert (resultsListModel != nullptr);
    if (resultsListModel == nullptr)
        return;

    auto& undoManager = resultsListModel->getUndoManager();

    if (redo)
        undoManager.redo();
    else
        undoManager.undo();

    // Undoing or redoing an edit can leave tags that no record uses any more, so they are cleared
    // before the list is refreshed.
    if (currentDatabase != nullptr)
        currentDatabase->removeOrphanTags (boost::make_shared<juce::StringArray>());

    resultsListModel->cancelPendingWork();

    if (content != nullptr)
        content->refreshResults();

    // Comes last, so the selection is loaded with the values the undo or redo has put back.
    loadSelection();
}

void QLAppController::logRunningApps()
{
    QLProcess::buildRunningDAWMap();
    QLProcess::logTopLevelWindows();
}
