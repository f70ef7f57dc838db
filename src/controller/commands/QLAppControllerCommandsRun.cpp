/*
 * Carries out the controller's commands. perform turns away foreign ids, completes a partly loaded
 * listing, records a usage event where one applies, and then goes through one switch that flips a
 * preference, calls another controller method, or asks the user for a file first. Many cases
 * repeat the checks behind the command's enabled state, because the state can change or perform
 * can be called directly. Deleting a library, saving the logs and the HTTP test have steps whose
 * order matters. The helpers at the top toggle preferences and mask secrets in the preferences
 * text that goes into the log archive.
 */
#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "app/preferences/QLPrivateFile.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "database/controller/QLDatabaseController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "database/stores/QLDatabaseOptions.h"
#include "foundation/formats/QLJuceXml.h"
#include "mysql/handler/MySQLHandler.h"
#include "foundation/util/QLSecretKeys.h"
#include "foundation/values/QLCFURL.h"
#include "network/metrics/QLUsageMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "platform/system/QLSystemFolders.h"
#include "waveform/area/QLOverviewArea.h"
#include "scripting/curl/QLLuaCurl.h"

namespace
{
/** The usage event a command records before anything else, or 0. Advanced Find, Import Text
    and Mark Selected record theirs only once their own condition holds (see perform). */
int qlRunUsageEventFor (int commandID)
{
    // The codes are what the metrics store, so an existing one must keep its meaning. Two transfer
    // commands share code 20, and 0 means that nothing is recorded at this point.
    switch (commandID)
    {
        case 8346: return 5;
        case 8334: return 6;
        case 8337: return 7;
        case 8296: return 9;
        case 8291: return 10;
        case 8219: return 11;
        case 8266: return 13;
        case 8292: return 15;
        case 8223: return 16;
        case 8211: return 17;
        case 8201: return 18;
        case 8234: case 8303: return 20;
        default: return 0;
    }
}

/** Negates a boolean property of a preference tree, a missing one counting as the default. */
bool qlRunToggleProperty (juce::ValueTree& tree, const juce::Identifier& key, bool missingValue)
{
    // The caller's fallback must equal the one getCommandInfo reads with. For a missing autoPlay
    // the value counts as false, so the first toggle stores true.
    const bool value = ! (bool) tree.getProperty (key, missingValue);
    // The null undo manager keeps the change out of any undo history, so Undo does not flip
    // preferences back.
    tree.setProperty (key, value, nullptr);
    return value;
}

// Declared ahead because the two functions call each other: masking an element masks its attribute
// values, and a value that is itself XML is masked as an element again.
void qlRunMaskSecrets (juce::XmlElement& element);

/** A value that is itself a stored tree (the preference trees are kept as XML text) has its
    secrets masked too; any other value is kept as it is. */
juce::String qlRunMaskedValue (const juce::String& value)
{
    // A cheap look at the first character spares ordinary values the XML parser. Leading white
    // space is ignored for the test, but the value is returned unchanged.
    if (! value.trimStart().startsWithChar ('<'))
        return value;

    auto inner = parseJuceXml (value);
    if (inner == nullptr)
        return value;

    // The parsed copy is masked, not the caller's string, which is a const reference.
    qlRunMaskSecrets (*inner);
    // Without header and on one line, the text fits back into the attribute it came from; the
    // outer document escapes it when it is written.
    return inner->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}

/** Masks, through the whole tree, every attribute whose name holds "pass" or "secret" (any
    case) and the value of every <VALUE name="..."> entry whose name does, so that the support
    archive never carries the server or directory passwords. */
void qlRunMaskSecrets (juce::XmlElement& element)
{
    // Read once before the loop, since the entry's name decides how its other attributes and its
    // text are treated.
    const bool secretEntry = qlIsSecretKey (element.getStringAttribute ("name"));

    // Setting an attribute that already exists replaces its value in place, so the count and the
    // indices stay valid while the loop runs.
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = element.getAttributeName (i);

        // For an entry like <VALUE name="serverPassword" val="abc"/> the name marks the entry as
        // secret, so val becomes eight asterisks. The name attribute itself is left alone, so the
        // archive still shows that the setting exists. The fixed length gives away nothing about
        // the length of the value.
        if (qlIsSecretKey (name) || (secretEntry && name == "val"))
            element.setAttribute (name, "********");
        else if (name != "name")
            element.setAttribute (name, qlRunMaskedValue (element.getAttributeValue (i)));
    }

    // An entry can also hold its value as text between its tags, which the attribute loop does not
    // reach.
    if (secretEntry)
        element.deleteAllTextElements();

    // JUCE keeps text as child elements too. They are passed over here, and the recursion goes
    // down through the real elements to any depth.
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            qlRunMaskSecrets (*child);
}

// Parses the preferences text, masks the tree and writes it out again. An empty result means that
// the text could not be parsed, and the caller then stores an empty entry.
juce::String qlRunMaskedPreferences (const juce::String& text)
{
    auto xml = parseJuceXml (text);

    // Text that is not XML cannot be masked, so it stays out of the archive.
    if (xml == nullptr)
        return {};

    qlRunMaskSecrets (*xml);
    return xml->toString();
}

// The counterpart of qlRunToggleProperty for settings that are read and written through the
// application object rather than a tree. The same rule holds for the fallback value.
bool qlRunToggleBoolPreference (QLApplication& application, const juce::String& key, bool missingValue)
{
    const bool value = ! application.getBoolPreference (key, missingValue);
    application.setBoolPreference (key, value);
    return value;
}
}

//==============================================================================
int QLAppController::deleteLibraryFiles (const juce::String& name)
{
    // The name is matched against each file's own name, never put into a wildcard pattern: a
    // "*" or "?" in it then matches nothing, and "Music" does not take "Music.old.sqlite".
    if (! QLSQLiteController::isValidLibraryName (name))
        return 0;

    // Counts the files really removed. 0 can mean an invalid name, no matching file or files that
    // could not be deleted, so the caller cannot tell these apart.
    int deleted = 0;

    // Looks at the files directly in the databases folder, not in its subfolders. The name is
    // compared up to the last dot: for "Music", both "Music.sqlite" and a side file such as
    // "Music.sqlite-wal" match, while "Music.old.sqlite" gives "Music.old" and stays.
    for (auto& file : QLSQLiteController::getDatabasesFolder().findChildFiles (juce::File::findFiles, false))
        if (file.getFileNameWithoutExtension() == name && file.deleteFile())
            ++deleted;

    return deleted;
}

// Returns true for every id of the command table, even when a guard or a cancelled dialog meant
// that nothing was done. False means that the command belongs to someone else.
bool QLAppController::perform (const InvocationInfo& info)
{
    const int id = info.commandID;

    // Must come first, so that a foreign command neither completes a listing nor records an event.
    if (! isControllerCommand (id))
        return false;

    // Commands act on the whole list shown: one arriving while a whole-library listing still
    // shows only its first screen gets the whole list first.
    completeWholeLibraryNow();

    auto application = QLApplication::getInstance();
    // Taken once at the start. The case that deletes the database closes it after its own test and
    // does not rely on this value again.
    const bool database = currentDatabase != nullptr;

    // Does nothing without a metrics object, so the cases can call it without a test of their own.
    auto logUsage = [this] (int eventType)
    {
        if (usageMetrics != nullptr)
            usageMetrics->logEvent (juce::var (juce::String()), eventType);
    };

    // Recorded before the switch, so the event counts the request and not its success: a dialog
    // cancelled later has been counted already.
    if (const int event = qlRunUsageEventFor (id))
        logUsage (event);

    // The list model's pending work is cancelled before the content is refreshed, so that work
    // begun for the old state does not run on into the new one. Either object may be absent.
    auto refreshResults = [this]
    {
        if (resultsListModel != nullptr)
            resultsListModel->cancelPendingWork();

        if (content != nullptr)
            content->refreshResults();
    };

    switch (id)
    {
        // Preference toggles: each stores the negation of the current value.
        case 8218:
            // The helper returns the new value, so switching AutoPlay on starts playback at once,
            // and switching it off does not stop a sound that is playing.
            if (qlRunToggleProperty (application->v5Prefs, "autoPlay", false))
                startPlaybackVisualisation();
            break;
        case 8220: qlRunToggleBoolPreference (*application, "selectionLink", true); break;
        case 8221: qlRunToggleBoolPreference (*application, "continuousPlay", false); break;
        case 8291: qlRunToggleProperty (application->valuePrefs, "sumToMono", false); break;
        case 12441: qlRunToggleProperty (application->v5Prefs, "loadThroughDSP", false); break;
        case 8328:
            qlRunToggleBoolPreference (*application, "lazyLoadMySQL", false);
            // Every listener reloads the library with the new setting.
            databaseSelected (currentDatabase.get(), getDatabaseType());
            break;
        case 8340:
        {
            // The new state goes to three places: loopValue, which getCommandInfo reads for the
            // tick, the stored preference and the player. Leaving one out would let the menu, the
            // next start or the sound disagree with the others.
            const bool looping = ! (bool) loopValue.getValue();
            loopValue = looping;
            application->setBoolPreference ("loop", looping);
            jassert (player != nullptr);
            // The assertion above speaks up in debug builds, and this test keeps a release build
            // from using a null player.
            if (player != nullptr)
                player->loop = looping;
            break;
        }
        case 8343:
            jassert (player != nullptr);
            if (player != nullptr)
                player->skipSilence = ! (bool) player->skipSilence.getValue();
            break;

        // Search and result commands.
        case 8196:
            if (database)
                showDirtyRecords();
            break;
        case 8197:
            if (database)
            {
                // Logged inside the test, so a request without a database is not counted.
                logUsage (8);
                showAdvancedFind();
            }
            break;
        case 8201:
            if (database)
                setSearchLock (! isSearchLocked());
            break;
        case 8211: goBack(); break;
        case 8342: filterByLoadedFolder(); break;
        case 8219:
            // The shuffle announces the new list itself.
            if (database)
                currentDatabase->shuffleResults();
            break;
        case 8223:
            // A null result means there is no history to show, and the list on screen stays as it
            // is.
            if (database && databaseOptions != nullptr)
                if (const auto played = databaseOptions->getPlayedIDs())
                    showRecordList ("Play History", *played, 1);
            break;
        case 8228:
            if (database && databaseOptions != nullptr)
            {
                const auto marked = databaseOptions->getMarkedIDs();

                // With no marks the present list stays, rather than being replaced by an empty
                // one.
                if (marked != nullptr && ! marked->empty())
                {
                    juce::Array<juce::var> items;
                    for (auto recID : *marked)
                        items.add (recID);

                    // Builds the filter as a dynamic object: marks on records 12 and 40 give
                    // vector "Checkmarks", items [12, 40] and order true.
                    auto filter = std::make_unique<juce::DynamicObject>();
                    filter->setProperty ("vector", "Checkmarks");
                    filter->setProperty ("items", items);
                    filter->setProperty ("order", true);
                    // The var takes over the object by reference count, so the unique_ptr has to
                    // release it; otherwise both would delete it.
                    replaceFilter (juce::var (filter.release()));
                }
            }
            break;

        // Marks and play history of the current library.
        case 8224:
        case 8229:
            if (! database)
                break;

            if (databaseOptions != nullptr)
            {
                // The two commands share everything but the call that empties the store, and the
                // list is redrawn after either one.
                if (id == 8224)
                    databaseOptions->clearPlays();
                else
                    databaseOptions->clearMarks();
            }
            refreshResults();
            break;
        case 8230:
        case 8231:
        case 8232:
            if (content == nullptr)
                break;

            if (id == 8230)
                logUsage (19);

            // Marks are stored by record id and not by row, so they stay with their records when
            // the list is sorted or shuffled.
            if (databaseOptions != nullptr)
                forEachSelectedRecID ([this, id] (int recID)
                {
                    if (id == 8230)
                        databaseOptions->mark (recID);
                    else if (id == 8231)
                        databaseOptions->unmark (recID);
                    else
                        databaseOptions->toggleMark (recID);
                });

            refreshResults();
            // Marking can create the first mark or remove the last one, which decides whether 8228
            // and 8229 are enabled, so JUCE is told to ask for the command states again.
            if (commandManager != nullptr)
                commandManager->commandStatusChanged();
            break;

        // Database maintenance.
        case 8199: deleteAllRecords(); break;
        case 8200: removeSelectedRecords(); break;
        case 8240: createNewDatabaseFromDialog(); break;
        case 8296: connectToServerFromDialog(); break;
        case 8256: if (database) showLibraryWeighting(); break;
        case 8257: if (database) changeFullTextIndex(); break;
        case 8378:
            if (database)
            {
                // The current listing is not reloaded here, which is why the message asks the user
                // to select the database again.
                currentDatabase->addLocalisedCategoryColumns();
                QLAlertPresenter::showMessage (TRANS ("Fields Added"),
                                               TRANS ("The CategoryFull & CatID fields should have been added to this database.  Reselect it for changes to take affect."),
                                               QLAlert::Icon::info);
            }
            break;
        // One method serves both directions: false undoes and true redoes.
        case 8286: undoOrRedoResultsEdit (false); break;
        case 8287: undoOrRedoResultsEdit (true); break;
        case 8245:
            if (content != nullptr && database)
            {
                // The new state is the opposite of what is on screen, not of a stored setting. The
                // browser is filled after it has been made visible, and hiding it needs no
                // refresh.
                const bool show = ! content->isFilterBrowserShown();
                content->setFilterBrowserVisible (show ? 1 : 0);

                if (show)
                    refreshFilterBrowser();
            }
            break;

        // Commands whose work is another area's.
        case 8347: locatePreviousRegion(); break;
        case 8348: locateNextRegion(); break;
        case 8349: captureRegion(); break;
        case 8380: lookupSelectionMetadata(); break;
        case 8381: uploadSelectionMetadata(); break;
        // The flag separates the two waveform commands: false for Precache, true for Rebuild.
        case 8336: buildSelectionOverviews (false); break;
        case 8385: buildSelectionOverviews (true); break;
        case 8297: buildServerOverviews(); break;
        case 12343: showMetatagEditor(); break;
        case 12454: showUCSTagger(); break;
        case 12444: showCombineWindow(); break;
        case 8330: matchColumnWidths(); break;
        case 8379: removeSelectionFromPlaylist(); break;
        case 8388:
        {
            const auto field = resultsListModel != nullptr ? resultsListModel->getCurrentField() : juce::String();
            juce::Array<int> rows;
            const auto selected = getSelectedRows();

            // The selection is a set of ranges whose end is exclusive. Ranges 2 to 5 and 8 to 9
            // give the rows 2, 3, 4 and 8.
            for (int r = 0; r < selected.getNumRanges(); ++r)
                for (int row = selected.getRange (r).getStart(); row < selected.getRange (r).getEnd(); ++row)
                    rows.add (row);

            // An empty field name means no list model or no current field, and then there is no
            // text to check.
            if (field.isNotEmpty())
                spellCheckSelection (rows, field);
            break;
        }
        // True is Transfer Player and false is Spot Player; both go through the same method with
        // the loaded sound.
        case 8289: transferLoadedSound (true); break;
        case 8290: transferLoadedSound (false); break;
        case 8363: connectToDaemon(); break;
        case 12445: showTagToDatabaseWindow(); break;
        // The menu counts slots from 1 and the method from 0. The ids are not consecutive, with
        // slot 5 at 12431 and slot 6 at 12446, so the index cannot be worked out from the id and
        // each slot has its own case.
        case 12427: loadIntoSamplerSlot (0); break;
        case 12428: loadIntoSamplerSlot (1); break;
        case 12429: loadIntoSamplerSlot (2); break;
        case 12430: loadIntoSamplerSlot (3); break;
        case 12431: loadIntoSamplerSlot (4); break;
        case 12446: loadIntoSamplerSlot (5); break;
        case 12452: loadIntoSamplerSlot (6); break;
        case 12453: loadIntoSamplerSlot (7); break;
        case 8264:
            checkForUpdate (false, [this] (const juce::String& version, const juce::String& url,
                                           const juce::String& notes, const juce::var& response)
            {
                offerUpdate (version, url, notes, response);
            });
            break;
        // The tokens of the notes pages are valid for 6 and 12 hours.
        case 8339: openWebPage ("releasenotes", 6 * 3600); break;
        case 8384: openWebPage ("prereleasenotes", 12 * 3600); break;
        case 8362:
            if (content != nullptr)
                content->showSamplerWindow();
            break;
        case 8325: break;
        case 8215: break;   // never enabled: its switch on the content is never turned on

        // File and window commands.
        case 8266: if (database) dumpResultsToText(); break;
        case 8233: embedSelected(); break;
        case 8346: assignArtworkFromChooser(); break;
        // The flag tells the two transfer commands apart: false for Batch Transfer, true for
        // Transfer Files.
        case 8234: runBatchTransfer (false); break;
        case 8303: runBatchTransfer (true); break;
        case 8268: relinkSelectedFiles(); break;
        case 8337: showWorkflowWindow(); break;
        case 8334: connectToTunequill(); break;
        case 8235: tagSelectedIntoSpotList(); break;
        case 8299: logRunningApps(); break;

        // Overview regions of the loaded sound.
        case 12442:
        case 12443:
            // Both region commands need the overview area of the main content. Without content or
            // without an area the capture is skipped.
            if (auto* area = content != nullptr ? content->getOverviewArea() : nullptr)
            {
                if (id == 12442)
                {
                    area->addRegionFromSelection();
                }
                else
                {
                    // Nothing identified is said, so the command is never a silent no-op.
                    const int before = area->getNumRegions();
                    // The call reports no result, so the number of regions before and after is
                    // compared: 3 and then 5 means two were added, while 3 and 3 brings up the
                    // message.
                    area->regionsFromSilences();
                    if (area->getNumRegions() == before)
                        QLAlertPresenter::showMessage (TRANS ("Capture Identified Regions"),
                                                       TRANS ("No identified regions were found in the selection of this sound."),
                                                       QLAlert::Icon::info);
                }
            }

            // Makes sure the temporary tree has a "regions" child, and adds it once. This runs
            // after either command, whether or not an overview area was found.
            if (! application->temp.getChildWithName ("regions").isValid())
                application->temp.appendChild (juce::ValueTree ("regions"), nullptr);
            break;
        case 12448:
            if (auto* area = content != nullptr ? content->getOverviewArea() : nullptr)
            {
                // Returns an error text, empty when nothing went wrong. An empty text does not say
                // that anything was converted, hence the second test on the sound's marker list.
                const auto error = area->convertWavRegions();

                if (error.isNotEmpty())
                    QLAlertPresenter::showMessage (TRANS ("Wave Region Error"), TRANS (error), QLAlert::Icon::warning);
                else if (currentSound.metadata == nullptr || ! currentSound.metadata->hasKey ("_MarkerList"))
                    // A sound without wav regions converts nothing: said, not left as a silent no-op.
                    QLAlertPresenter::showMessage (TRANS ("Wave Region Error"), TRANS ("This sound holds no wav regions to convert."),
                                                   QLAlert::Icon::info);
            }
            break;

        case 8241:
        {
            // Leaves before databaseChanged is reached, as there is nothing to delete or announce.
            if (! database)
                break;

            if (QLAlertPresenter::askOkCancel (TRANS ("Delete Database"),
                                               TRANS ("This function will delete the current database..This is not undo-able.  Are you sure you want to continue?"),
                                               QLAlert::Icon::warning))
            {
                // Copied before the database is closed, because the name is needed afterwards to
                // find the files.
                const auto name = currentDatabase->getDatabaseName();

                if (name.isNotEmpty())
                {
                    // A raw pointer into the current database, null for a local library. It may
                    // not be used once closeDatabase has run.
                    auto* server = dynamic_cast<MySQLHandler*> (currentDatabase.get());

                    // The marks and play history belong to the library being deleted, so they
                    // go while it is still the current one.
                    if (databaseOptions != nullptr)
                        databaseOptions->dropTables();

                    if (server != nullptr)
                    {
                        // The server library is dropped through its own handler, so this has to
                        // come before closing.
                        server->dropDatabase (name);
                        closeDatabase();
                    }
                    else
                    {
                        // Here the order is the reverse: the local library is closed first and its
                        // files are deleted afterwards, so they are not removed from under an open
                        // database.
                        closeDatabase();
                        deleteLibraryFiles (name);
                    }
                }
            }

            // Announced after a cancelled question or an empty name as well as after a deletion.
            databaseChanged();
            break;
        }

        // File commands.
        case 8208:
        {
            if (! database)
                break;

            const juce::File lastScan (application->v5Prefs.getProperty ("lastScan").toString());
            QLChooserRequest request;
            request.title = TRANS ("Scan For Files");
            // Starts in the folder of the last scan if it is still there; a folder deleted since,
            // or none remembered yet, gives the desktop.
            request.initialLocation = juce::File::isAbsolutePath (lastScan.getFullPathName()) && lastScan.isDirectory()
                                          ? lastScan : QLSystemFolders::existingUserFolder (juce::File::userDesktopDirectory);
            request.mode = QLChooserRequest::Mode::openFolders;
            request.multiple = true;
            request.native = false;

            const auto chosen = QLChooserPresenter::current().choose (request);

            if (! chosen.isEmpty())
            {
                const auto first = chosen.getFirst();
                // Remembers the first choice for next time: a folder as it is, a file by the
                // folder it lies in. It is stored before the scan starts, so it is kept whatever
                // the scan brings.
                application->v5Prefs.setProperty ("lastScan", (first.isDirectory() ? first : first.getParentDirectory()).getFullPathName(), nullptr);

                juce::StringArray paths;
                for (auto& file : chosen)
                    paths.add (file.getFullPathName());

                scanSounds (paths);
            }
            break;
        }
        case 8267:
        case 8292:
        {
            if (! database)
                break;

            // Remerge Text has recorded its event before the switch. Import Text records here,
            // once a database is known to be open but before a file is chosen, so a cancelled
            // chooser still counts.
            if (id == 8267)
                logUsage (14);

            QLChooserRequest request;
            request.title = id == 8267 ? TRANS ("Import Text") : TRANS ("Remerge Text");
            request.initialLocation = QLSystemFolders::existingUserFolder (juce::File::userDesktopDirectory);
            // Import accepts one pattern more than Remerge, *.mden.
            request.patterns = id == 8267 ? "*.txt;*.csv;*.mden" : "*.txt;*.csv";

            const auto chosen = QLChooserPresenter::chooseOne (request);

            // An empty File is how the chooser reports a cancel, here and in the other single-file
            // cases.
            if (chosen != juce::File())
            {
                if (id == 8267)
                    importText (chosen);
                else
                    remergeText (chosen);
            }
            break;
        }
        case 8237:
        {
            if (! database)
                break;

            // Where iTunes keeps its library: the iTunes folder of the user's music folder.
            const auto music = QLSystemFolders::existingUserFolder (juce::File::userMusicDirectory);
            QLChooserRequest request;
            request.title = TRANS ("Select the iTunes XML file");
            // Falls back to the music folder itself when it has no iTunes folder.
            request.initialLocation = music.getChildFile ("iTunes").isDirectory() ? music.getChildFile ("iTunes") : music;
            request.patterns = "*.xml";

            const auto chosen = QLChooserPresenter::chooseOne (request);
            if (chosen != juce::File())
                importITunes (chosen);
            break;
        }
        case 8392: remergeClipboard(); break;

        case 8321: saveLogs(); break;
        case 8351: runHTTPTest(); break;

        case 8275:
            QLLauncher::current().revealFile (application->getSupportFolder());
            break;
        // The same call that switching AutoPlay on makes.
        case 8386: startPlaybackVisualisation(); break;

        // Transport
        case 8214: togglePlay(); break;
        case 8387: stopPlayback(); break;
        // Both directions use one method: a negative amount moves earlier, a positive one later.
        case 8216: skip (-3.0f); break;
        case 8217: skip (3.0f); break;
        case 8265: selectNextLibrary(); break;

        default:
            // Every id of the command table has its case above.
            jassertfalse;
            juce::Logger::writeToLog ("Command not handled yet: " + juce::String (id));
            break;
    }

    return true;
}

// Gathers logs, recent crash dumps and masked preferences into one zip file at a place the user
// chooses. The list of entries is put together first, the target is asked for next, and the
// archive is built last, so cancelling the chooser writes nothing.
void QLAppController::saveLogs()
{
    const auto quillon = QLApplication::getApplicationDataFolder();
    // A first run has archived no earlier log yet: its logs are saved all the same, the archive
    // joining them only once it exists, rather than the command doing nothing.
    const auto logArchive = quillon.getChildFile ("LogArchiveVantor.sqlite");

    juce::ZipFile::Builder zip;
    // A file that is missing is left out. This matters because JUCE's builder opens the files
    // while writing, and one that cannot be opened makes the whole archive fail.
    auto addIfExists = [&zip] (const juce::File& file, const juce::String& entryName)
    {
        if (file.existsAsFile())
            zip.addFile (file, 6, entryName);
    };

    addIfExists (quillon.getChildFile ("analytics.sqlite"), "analytics.sqlite");
    // The log gets a different name inside the archive than on disk.
    addIfExists (quillon.getChildFile ("QuillonLog.txt"), "CurrentHQLog.txt");
    addIfExists (quillon.getChildFile ("plugins.txt"), "plugins.txt");

    auto application = QLApplication::getInstance();
    const auto support = application->getSupportFolder();

    if (support.isDirectory())
    {
        for (auto name : { "qlmetrics.sqlite", "plugins.sqlite", "winplugins.sqlite" })
            addIfExists (support.getChildFile (name), name);

        // Keeps crash dumps of the last 14 days by modification time: one from 13 days ago goes
        // in, one from 15 days ago stays out.
        const auto cutOff = juce::Time::getCurrentTime() - juce::RelativeTime::days (14);
        auto dumps = support.findChildFiles (juce::File::findFiles, false, "*.dmp");
        // Sorted so that the entries come in a fixed order, whatever order the folder listing has.
        dumps.sort();

        for (auto& dump : dumps)
            if (dump.getLastModificationTime() > cutOff)
                addIfExists (dump, dump.getFileName());
    }

    addIfExists (logArchive, logArchive.getFileName());

    const auto prefs = qlRunMaskedPreferences (application->getPreferencesFileText());
    // The builder takes ownership of the stream, and the true makes the stream copy the bytes, so
    // it does not depend on the local string. The size is counted in UTF-8 bytes, which can be
    // more than the number of characters.
    zip.addEntry (new juce::MemoryInputStream (prefs.toRawUTF8(), prefs.getNumBytesAsUTF8(), true),
                  6, "prefs_.xml", juce::Time::getCurrentTime());

    QLChooserRequest request;
    request.title = TRANS ("LogFile Export");
    request.initialLocation = QLSystemFolders::existingUserFolder (juce::File::userDesktopDirectory).getChildFile ("debuglog.zip");
    request.patterns = "*.zip";
    request.mode = QLChooserRequest::Mode::save;

    auto target = QLChooserPresenter::chooseOne (request);

    if (target == juce::File())
        return;

    // A different ending is replaced and a missing one added: "logs" and "logs.txt" both become
    // "logs.zip".
    if (! target.hasFileExtension ("zip"))
        target = target.withFileExtension ("zip");

    // The archive holds the preferences and the log: like them it is the user's alone (0600),
    // and it replaces an earlier file of that name only once it is whole.
    juce::MemoryBlock archive;
    bool built = false;
    {
        // The stream lives in its own scope because the memory block can be larger than the data
        // until the stream is destroyed, which trims it. Without the scope, getSize below could
        // include unused bytes at the end.
        juce::MemoryOutputStream out (archive, false);
        built = zip.writeToStream (out, nullptr);
    }

    // Nothing is written if building failed, as the || stops at the first test. Either failure is
    // logged and shown with the full path.
    if (! built || ! QLPrivateFile::writePrivateFile (target, archive.getData(), archive.getSize()).wasOk())
    {
        juce::Logger::writeToLog ("Save Logs: cannot write " + target.getFullPathName());
        QLAlertPresenter::showMessage (TRANS ("LogFile Export"), TRANS ("The log archive could not be written to:") + "\n"
                                                                  + target.getFullPathName());
    }
}

// Asks for a URL, fetches it and shows what came back. The request is synchronous, so the caller
// waits until it has finished or timed out.
void QLAppController::runHTTPTest()
{
    QLAlert form { TRANS ("HTTP Test"), TRANS ("Enter a URL to test"), { TRANS ("OK"), TRANS ("Cancel") },
                   QLAlert::Icon::none };
    form.fields = { QLAlertField::textField ("url", {}) };

    // The result is the index of the button pressed: 0 is OK, the first in the list, and anything
    // else ends the test.
    if (QLAlertPresenter::current().askForm (form) != 0)
        return;

    const auto text = form.field ("url")->text;

    // The comparison is case-sensitive, so "https" passes and "HTTP" in capitals is refused.
    if (! text.startsWith ("http"))
    {
        QLAlertPresenter::showMessage (TRANS ("Incorrect URL"), TRANS ("The URL must start with http"));
        return;
    }

    juce::ReferenceCountedObjectPtr<QLLuaCurl> request (new QLLuaCurl());
    request->open (QLCFURL (text).toString());
    // Must be set before start: the response code and error text are read straight after it, and
    // an asynchronous request would not have them yet.
    request->setAsynchronous (false);
    // A host that never answers must not hold the window for long.
    request->setConnectTimeout (3);
    request->setTimeout (5);
    request->start();

    // Shown after a failed request too, when the error text is the useful part. The effective URL
    // can differ from the one entered if the request was redirected.
    QLAlertPresenter::showMessage (TRANS ("HTTP Response"),
                                   "Status Code:" + juce::String (request->getResponseCode()) + "\n"
                                   + "Error String:" + request->getErrorText() + "\n"
                                   + "Effective URL:" + request->getEffectiveURL() + "\n",
                                   QLAlert::Icon::info);
}
