/*
 * Lists, describes and carries out the commands of the content component through JUCE's three
 * command target calls. getAllCommands gives the ids, getCommandInfo gives each its texts, default
 * key and enabled or ticked state, and perform runs it. Rack ids are passed on to rackContent, and
 * work done elsewhere in the program goes out through the functions in TrellisContentHooks, which
 * may be unset and are tested before a call. Longer commands have their own methods, several of
 * which open a call-out box that owns its contents. In-place editing spans two calls:
 * openInPlaceEditor fills editTree and editOriginal, and labelTextChanged reads them on commit.
 */
#include "app/content/TrellisContent.h"

#include "app/startup/HQInitializer.h"
#include "app/smallcomponents/OutputDeviceSelector.h"
#include "app/results/QLListboxModel.h"
#include "app/hooks/QLUserRights.h"
#include "app/window/TopToolbarComponent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/results/QLResultsColumns.h"
#include "app/results/QLTableListBox.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "controller/delegates/AppDelegate.h"
#include "controller/loadedsound/playerAttributes.h"
#include "database/controller/QLDatabaseController.h"
#include "database/controller/DatabaseProvider.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/controller/QLRackWindowHost.h"
#include "scripting/host/QLScriptMenu.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/saved/QLSavedSearchesComponent.h"
#include "search/filters/SearchBox.h"
#include "spotting/views/QLSpottingContent.h"
#include "waveform/area/QLOverviewArea.h"
#include "search/advancedfind/MyAdvancedFindComponentTestModel.h"
#include "widgets/components/editors/EditLabel.h"
#include "widgets/prefilters/QLFilteredComponent.h"
#include "widgets/components/lyrics/LyricWindow.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"
#include "widgets/components/controls/QLPitchSlider.h"
#include "widgets/labels/QLUnicodeLabel.h"
#include "platform/owners/QLWindowOwner.h"

namespace
{
    // The content's command ids (the controller has its own table; see getNextCommandTarget).
    enum ContentCommand
    {
        // These values are the identity of the commands, and getAllCommands repeats many of them
        // as bare numbers, so an id changed here must be changed there too. The nine database ids
        // must stay consecutive from 8369 to 8377, because names, keys and database numbers are
        // worked out by subtracting cmdSwapDatabase1.
        cmdShowPreferences = 8192, cmdFind = 8194, cmdFindAll = 8195, cmdRevealFile = 8202,
        cmdEdit = 8203, cmdSpotToDAW = 8204, cmdBringIntoDAW = 8205, cmdClearSortOrder = 8207,
        cmdSearch = 8213, cmdShowLyrics = 8226, cmdPreFilters = 8288, cmdCompanyWebsite = 8253, cmdSetupOutput = 8272,
        cmdShowKeyboard = 8273, cmdResetPitch = 8276, cmdZoomIn = 8277, cmdZoomOut = 8278,
        cmdMarkIn = 8279, cmdMarkOut = 8280, cmdZoomToSelection = 8281, cmdResetZoom = 8282,
        cmdLocateToSelection = 8283, cmdToggleRowHeight = 8284, cmdChangeKeys = 8285,
        cmdRescanScripts = 8301, cmdReExecuteScript = 8302, cmdClearArtwork = 8312,
        cmdNewReleases = 8323, cmdLowerPitch = 8326, cmdIncreasePitch = 8327, cmdShowRack = 8333,
        cmdLowerVolume = 8344, cmdIncreaseVolume = 8345, cmdRememberResults = 8352,
        cmdDebugScrolling = 8358, cmdSwapFolder = 8360, cmdShowMirror = 8367, cmdFocusResults = 8368,
        cmdSwapDatabase1 = 8369, cmdSwapDatabase9 = 8377, cmdShowEULA = 8382, cmdLibraryWeighting = 8383,
        cmdShowAllFields = 8389, cmdShowMinimumFields = 8390, cmdZoomToDuration = 12436,
        cmdSaveSearch = 12440
    };

    // Tells getCommandInfo and perform which ids to hand to rackContent before their own switches
    // are reached. An id that rackContent adds in getAllCommands but that is absent here would
    // fall into those switches, and with no case there it would get no name and perform would
    // return false.
    bool isContentRackCommand (int id)
    {
        switch (id)
        {
            case 8354: case 8355: case 8356: case 8357: case 8359: case 8366: case 8391:
                return true;
            default:
                return false;
        }
    }

    // Indexed by id - cmdSwapDatabase1, so it needs one entry for each id from cmdSwapDatabase1 to
    // cmdSwapDatabase9, in order: 8371 gives index 2 and "Three".
    const char* const contentSwapNames[] = { "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine" };

    /** A key of the tables: the character (lower case for letters) and the modifier bits. */
    juce::KeyPress contentKey (int keyCode, int modifiers = 0)
    {
        return juce::KeyPress (keyCode, juce::ModifierKeys (modifiers), 0);
    }

    // JUCE maps commandModifier to Ctrl on Windows and Linux and to Cmd on macOS, so the shortcuts
    // built with it follow the platform.
    const int contentCtrlKey = juce::ModifierKeys::commandModifier;

    // Replaces each match of word, whatever its case, in one pass from left to right. The word
    // must not be empty: rest gets shorter by its length on each round, and that is what ends the
    // loop.
    juce::String contentReplaceWord (const juce::String& text, const juce::String& word, const juce::String& with)
    {
        juce::String result;
        auto rest = text;

        for (;;)
        {
            const auto at = rest.indexOfIgnoreCase (word);
            if (at < 0)
                break;

            // The replacement goes into result and the search goes on in rest alone, so replaced
            // text is never matched again. A space used up by one match cannot start the next: in
            // "a and and b" the first " and " takes the space before the second, and the result is
            // "a and b".
            result << rest.substring (0, at) << with;
            rest = rest.substring (at + word.length());
        }

        return result + rest;
    }

    playerAttributes contentCurrentSound()
    {
        // Without a hook the caller gets a default-constructed playerAttributes instead of a
        // failure, so callers look at the fields they need, as cmdRevealFile does with metadata.
        auto& hook = TrellisContentHooks::get().currentSound;
        return hook ? hook() : playerAttributes();
    }

    /** The web address a setting holds; empty (and logged) when it holds none. */
    void openContentAddressSetting (const juce::String& key, const juce::String& what)
    {
        const auto address = QLApplication::getInstance()->v5Prefs[juce::Identifier (key)].toString().trim();

        // A missing setting reads as an empty string, and an address the launcher does not accept
        // is treated in the same way: nothing is opened, and both the log and the message name the
        // setting, so that the installation can be corrected.
        if (address.isEmpty() || ! QLLauncher::isOpenableAddress (address))
        {
            juce::Logger::writeToLog ("No web address for " + what + " (setting " + key.quoted() + ")");
            QLAlertPresenter::showMessage (TRANS ("No Web Address"),
                                           TRANS ("This installation has no web address for") + " " + what
                                               + " (setting " + key.quoted() + ").",
                                           QLAlert::Icon::info);
            return;
        }

        QLLauncher::current().openURL (address);
    }
}

//==============================================================================
bool TrellisContent::userHasRight (const juce::String& right)
{
    return QLUserRights::current (right);
}

// Turns typed words into the search box's operators: "rain and wind" becomes "rain wind", "rain or
// wind" becomes "rain,wind" and "rain not wind" becomes "rain-wind". The words need a space on
// both sides, so "android" or a leading "not" stays as typed.
juce::String TrellisContent::rewriteSearchTerms (const juce::String& typed)
{
    // The "and" pass has to come before the "not" pass. In "rain and not wind" it leaves "rain not
    // wind", which the last pass turns into "rain-wind"; with "not" first, the text would become
    // "rain and-wind" and " and " would no longer match.
    auto terms = contentReplaceWord (typed, " and ", " ");
    terms = contentReplaceWord (terms, " or ", ",");
    return contentReplaceWord (terms, " not ", "-");
}

//==============================================================================
void TrellisContent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ 8194, 8195, 8213, 8202, 8205, 8204, 8273, 8226, 8192, 8253, 8203, 8312, 8301, 8302, 8272,
                         8207, 8279, 8280, 8283, 8276, 8326, 8327, 8344, 8345, 8277, 8278, 8281, 8282, 8284, 8352,
                         8323, 8285, 12436, 8358, 8368, 8389, 8390 });
    // The search pre-filters panel, after the table's own ids.
    commands.add (cmdPreFilters);

    // The array belongs to the caller and may already hold ids, so these two are added only when
    // they are not there yet.
    if (! commands.contains (cmdShowRack))
        commands.add (cmdShowRack);
    commands.add (cmdSwapFolder);
    if (! commands.contains (cmdShowMirror))
        commands.add (cmdShowMirror);

    for (int id = cmdSwapDatabase1; id <= cmdSwapDatabase9; ++id)
        commands.add (id);
    commands.addArray ({ 8383, 12440, 8382 });

    // The rack's ids are offered only while there is a rack to answer for them; getCommandInfo and
    // perform make the same null test.
    if (rackContent != nullptr)
        rackContent->getAllCommands (commands);
}

// Fills in one command for menus, buttons and the key mappings. The disabled state set here
// matters beyond its looks: JUCE's command target code checks it before it calls perform, so
// conditions such as user rights are enforced here and are mostly not tested again when the
// command runs.
void TrellisContent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (isContentRackCommand (id))
    {
        // With no rack, info stays as it was handed in; the return still keeps a rack id out of
        // the content's own switch.
        if (rackContent != nullptr)
            rackContent->getCommandInfo (id, info);
        return;
    }

    auto& hooks = TrellisContentHooks::get();
    auto app = QLApplication::getInstance();

    // setInfo overwrites the flags with 0, so it has to run before setActive or setTicked: called
    // afterwards it would wipe the disabled or ticked state. That is why the cases below call set
    // first. The key is optional, and commands without one get no default shortcut.
    auto set = [&info] (const juce::String& name, const juce::String& description, const char* category,
                        std::optional<juce::KeyPress> key = {})
    {
        info.setInfo (name, description, category, 0);
        if (key.has_value())
            info.addDefaultKeypress (key->getKeyCode(), key->getModifiers());
    };

    if (id >= cmdSwapDatabase1 && id <= cmdSwapDatabase9)
    {
        // The offset from cmdSwapDatabase1 gives both the name and the key. Id 8369 is "Swap to
        // Database One" on the command key with '1', and 8377 has offset 8, giving "Nine" and '9'.
        const juce::String name = juce::String ("Swap to Database ") + contentSwapNames[id - cmdSwapDatabase1];
        set (name, name + ".", "Database", contentKey ('1' + (id - cmdSwapDatabase1), contentCtrlKey));
        return;
    }

    switch (id)
    {
        case cmdFind:
            set ("Find", "Gives the search box focus", "Search", contentKey ('f', contentCtrlKey));
            break;
        case cmdFindAll:
            set ("Find All", "Brings back all records", "Search", contentKey ('j', contentCtrlKey));
            info.setActive (hooks.hasDatabase && hooks.hasDatabase());
            break;
        case cmdSearch:           set ("Search", "Search the database", "Search"); break;
        case cmdClearSortOrder:   set ("Clear Sort Order", "Clear the current sort order", "Search"); break;
        case cmdSaveSearch:
            set ("Save Search", "Save Search", "Search");
            // Enabled only while there is a search request to store.
            info.setActive (hasSearchRequest());
            break;
        case cmdFocusResults:     set ("Focus on Results", "Change keyboard focus to the results", "Database"); break;
        case cmdNewReleases:
            // The content never makes a new-releases view.
            set ("Show New Releases", "Show recent releases", "Database");
            info.setActive (false);
            break;
        case cmdShowLyrics:
            set ("Show Lyrics Window", "Shows the lyrics for the selected record in a separate window", "Navigation");
            break;
        case cmdChangeKeys:       set ("Change Key Commands", "Changes the key command shortcuts", "Navigation"); break;
        case cmdShowRack:
            set ("Show Rack Window", "Shows the Processing Rack", "Navigation", contentKey ('v', juce::ModifierKeys::altModifier));
            // Ticked while the rack holds a plug-in, once the rack window has been made: a rack
            // recalled at the start is not ticked before the window first shows.
            info.setTicked (rackController != nullptr && rackContent != nullptr && rackContent->getWindow() != nullptr
                            && rackController->hasAnyPlugIn());
            break;
        case cmdShowMirror:
            set ("Show Mirror(Batch Convert) Window", "Show Mirror Window", "Navigation");
            info.setActive (hasSelection() && userHasRight ("mirror"));
            break;
        case cmdCompanyWebsite:   set ("Company Website", "Shows the company website", "Navigation"); break;

        case cmdSpotToDAW:
            set ("Spot To DAW", "Transfers and spots to timeline(if available) the selected file into your DAW", "Transfer",
                 contentKey ('s', contentCtrlKey));
            info.setActive (canActOnSound());
            break;
        case cmdBringIntoDAW:
            set ("Bring Into DAW", "Transfers without spotting to timeline(if available) the selected file into your DAW",
                 "Transfer", contentKey ('b', contentCtrlKey));
            info.setActive (canActOnSound());
            break;
        case cmdRevealFile:
        {
            set (juce::String ("Reveal Selected File") + " " + "in File Manager", "Reveals the selected file", "Transfer",
                 contentKey ('r', contentCtrlKey));
            // The hook is tested before it is called, and then its answer is tested too. With a
            // controller target present, the command needs either exactly one selected row or a
            // current sound with metadata, the same two sources that perform tries in that order.
            const bool controllerExists = (bool) hooks.nextCommandTarget && hooks.nextCommandTarget() != nullptr;
            info.setActive (controllerExists && (hasSingleSelection() || contentCurrentSound().metadata != nullptr));
            break;
        }
        case cmdSwapFolder:
            // The cast is made at run time because the spotting content takes part in commands
            // only if its class is also a command target. A null spottingContent gives a null
            // result as well, so one test covers both, and the command is then shown but disabled.
            if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (spottingContent))
            {
                target->getCommandInfo (id, info);
                break;
            }
            set ("Toggle Swapping Folder into Browser", "Swaps a folder into the browser.", "Spotting");
            info.setActive (false);
            break;

        case cmdEdit:             getEditCommandInfo (info); break;
        case cmdClearArtwork:
            set ("Clear artwork from Selected", "Clears the artwork out of the database for the selected files", "Database");
            info.setActive (hasSelection() && userHasRight ("editRecords"));
            break;
        case cmdRememberResults:
            set ("Remember Database Results", "Remember the latest database results when toggling between databases", "Database");
            // The default of false has to match the one perform uses when it toggles, or the first
            // use would not agree with the tick.
            info.setTicked (app->getBoolPreference ("recallDataset", false));
            break;
        case cmdLibraryWeighting:
            set ("Use Library Weighting", "Use Library Weighting", "Database");
            // An unset preference counts as on here and in perform, so the command starts out
            // ticked and its first use writes false.
            info.setTicked ((bool) app->v5Prefs.getProperty ("useLibraryWeighting", true));
            break;
        case cmdDebugScrolling:   set ("Debug Scrolling", "For debugging only", "Database"); break;

        case cmdRescanScripts:    set ("Rescan Script Folder", "Rescans for new/removed scripts", "Editing"); break;
        case cmdReExecuteScript:
            // The name carries the script that will run, so it changes with lastScript; before a
            // script has been run the general text is shown and the command is disabled.
            set (lastScript.isEmpty() ? juce::String ("Re-execute last script") : "Re-execute " + lastScript,
                 "Re-runs the last script", "Editing");
            info.setActive (lastScript.isNotEmpty() && hasSelection() && userHasRight ("editRecords"));
            break;
        case cmdPreFilters:
            set ("Search Pre-Filters", "Restricts every search to chosen values of some fields", "Search");
            info.setActive (currentDatabase != nullptr);
            break;
        case cmdShowAllFields:    set ("Show All Fields", "Show All Fields", "Editing"); break;
        case cmdShowMinimumFields: set ("Show Minimum Set of Fields", "Show Minimum Set of Fields", "Editing"); break;

        case cmdSetupOutput:
        {
            set ("Setup Output Device", "Setup the hardware device that Quillon uses to playback", "Player");
            auto* player = getPlayer();
            // Only a player whose output goes to ReWire disables this. With no player the command
            // stays enabled, and showOutputDeviceSelector then returns without opening a box.
            info.setActive (player == nullptr || ! player->isReWireOutput());
            break;
        }
        case cmdShowKeyboard:     set ("Show Keyboard", "Shows a keyboard for setting the pitch", "Player"); break;
        case cmdResetPitch:       set ("Reset Pitch", "Resets the pitch to 100%", "Player", contentKey ('=')); break;
        case cmdLowerPitch:       set ("Lower Pitch", "Lowers the pitch 10%", "Player", contentKey ('-')); break;
        case cmdIncreasePitch:    set ("Increase Pitch", "Increases the pitch 10%", "Player", contentKey ('+')); break;
        case cmdLowerVolume:      set ("Lower Volume", "Lowers the volume a little", "Player"); break;
        case cmdIncreaseVolume:   set ("Increase Volume", "Increases the volume a little", "Player"); break;
        case cmdZoomIn:           set ("Zoom In", "Zooms In on the waveform.", "Player", contentKey (']')); break;
        case cmdZoomOut:          set ("Zoom Out", "Zooms Out on the waveform.", "Player", contentKey ('[')); break;
        case cmdZoomToSelection:  set ("Zoom Into Selection", "Zooms into the current selection.", "Player", contentKey (';')); break;
        case cmdResetZoom:        set ("Reset Zoom", "Resets the zoom level", "Player", contentKey ('\'')); break;
        case cmdZoomToDuration:   set ("Zoom to Duration", "Toggle zooming and unzooming", "Player", contentKey ('/')); break;
        case cmdMarkIn:           set ("Mark In", "Marks In Point on the waveform.", "Player", contentKey ('i')); break;
        case cmdMarkOut:          set ("Mark Out", "Marks Out Point on the waveform.", "Player", contentKey ('o')); break;
        case cmdLocateToSelection:
            set ("Locate to Selection", "Locates audio playback to selection.", "Player", contentKey (','));
            info.setActive (hooks.playerHasFile && hooks.playerHasFile());
            break;

        case cmdShowPreferences:  set ("Show Preferences", "Show the Preferences", "Miscellaneous"); break;
        case cmdToggleRowHeight:
            set ("Toggle Row Height", "Toggles the browser row height between single line and multiline", "Miscellaneous");
            // Ticked means the rows have some other height than the single-line one from the
            // preferences, which is the same comparison perform uses to choose the next height.
            if (resultsTable != nullptr && resultsModel != nullptr)
                info.setTicked (resultsTable->getRowHeight() != (int) app->v5Prefs.getProperty ("tableRowHeight", 0));
            break;
        case cmdShowEULA:
            set ("Show End User License Agreement", "Show End User License Agreement", "Miscellaneous");
            break;

        default:
            // An id that belongs to none of the cases leaves info as it was handed in.
            break;
    }
}

// Names the edit command after the field whose column was last clicked, and decides whether that
// field may be edited. Without a results model there is no column to ask about, so the general
// wording is used and only the selection and the right to edit records count.
void TrellisContent::getEditCommandInfo (juce::ApplicationCommandInfo& info)
{
    auto app = QLApplication::getInstance();

    if (resultsModel != nullptr)
    {
        const auto field = resultsModel->getFieldNameForColumn (resultsModel->getClickedColumn());
        info.setInfo ("Edit " + app->localise (field), "Edit's the metadata for the selected records", "Database", 0);

        // The tests use the field's own name, not the localised one in the title, so they do not
        // depend on the language. System fields are compared with case, and a user who is not yet
        // known is refused before userHasRight is asked.
        const bool refused = field == "Volume" || field == "Track" || field == "Index" || ! hasSelection()
                             || app->getSystemFieldNames().contains (field, false)
                             || ! QLUserRights::haveCurrent() || ! userHasRight ("editRecords");
        info.setActive (! refused);
    }
    else
    {
        info.setInfo ("Edit Selected", "Edit's the metadata for the selected file", "Database", 0);
        info.setActive (hasSelection() && userHasRight ("editRecords"));
    }

    // The plain E key is added after either branch, so the shortcut exists even when the command
    // is disabled for the clicked field.
    info.addDefaultKeypress ('e', juce::ModifierKeys());
}

//==============================================================================
bool TrellisContent::perform (const InvocationInfo& invocation)
{
    // Commands run here return true even when the part they act on is absent, so that they count
    // as handled. False comes from an id with no case, from a rack command with no rack, or from a
    // target that the call is passed on to.
    const auto id = invocation.commandID;

    if (isContentRackCommand (id))
        return rackContent != nullptr && rackContent->perform (invocation);

    auto& hooks = TrellisContentHooks::get();
    auto app = QLApplication::getInstance();

    if (id >= cmdSwapDatabase1 && id <= cmdSwapDatabase9)
    {
        // selectDatabase counts from 1, so id 8369 selects database 1 and 8377 selects database 9.
        if (databaseSelector != nullptr)
            databaseSelector->selectDatabase (id - cmdSwapDatabase1 + 1);
        return true;
    }

    switch (id)
    {
        case cmdFind:
            if (topToolbar != nullptr && topToolbar->getSearchBox() != nullptr)
                topToolbar->getSearchBox()->selectAll();
            return true;

        case cmdSearch:
        {
            // Only the search box's own editor asks for a search.
            auto* label = dynamic_cast<QLUnicodeLabel*> (invocation.originatingComponent);
            // Run from a menu or a key, the command has no such label as its origin and ends here
            // without a search.
            if (label == nullptr)
                return true;

            // The typed text is read before the label is overwritten with the rewritten terms,
            // since the hook receives both: the terms to search for and the words as the user
            // wrote them.
            const auto typed = label->getText();
            const auto terms = rewriteSearchTerms (typed);
            label->setText (terms, false);
            if (hooks.searchForTerms)
                hooks.searchForTerms (terms, typed);
            return true;
        }

        case cmdFindAll:
            // The box is emptied along with the search, so that it does not go on showing terms
            // that no longer apply.
            setSearchBoxText ({});
            if (hooks.searchForTerms)
                hooks.searchForTerms ({}, {});
            return true;

        case cmdClearSortOrder:
            // JUCE table columns cannot have the id 0, so sorting by it leaves no column marked as
            // the sort column.
            if (resultsTable != nullptr)
                resultsTable->getHeader().setSortColumnId (0, true);
            return true;

        case cmdSaveSearch:
            if (savedSearches != nullptr && filterHolder != nullptr)
            {
                // The filters are fetched when the command runs and kept in the callback, so the
                // search is saved with this list even though the name is given later. The callback
                // is set before the prompt is opened, and it does not capture this, because
                // saveSearchNamed needs no content object.
                const auto filters = filterHolder->getFilters();
                savedSearches->onSaveRequested = [filters] (const juce::String& name) { saveSearchNamed (name, filters); };
                savedSearches->promptForName();
            }
            return true;

        case cmdFocusResults:
            if (resultsTable != nullptr)
                resultsTable->grabKeyboardFocus();
            return true;

        case cmdNewReleases:
            return true;

        case cmdShowLyrics:
            if (lyricWindow != nullptr)
            {
                lyricWindow->setVisible (true);
                lyricWindow->toFront (true);
            }
            return true;

        case cmdChangeKeys:        showKeyCommandEditor(); return true;
        case cmdShowRack:          showRackWindow(); return true;
        case cmdShowMirror:        if (hooks.showMirrorWindow) hooks.showMirrorWindow(); return true;
        case cmdCompanyWebsite:    openContentAddressSetting ("companyWebsiteAddress", "the company website"); return true;
        case cmdShowEULA:          openContentAddressSetting ("licenceAgreementAddress", "the licence agreement"); return true;

        case cmdSpotToDAW:
        case cmdBringIntoDAW:
        {
            // One branch serves both commands; this flag is all that differs, and it is passed on
            // to the hooks. Keyboard focus decides what is transferred: the player's sound, the
            // spotting panel's own selection, or otherwise the selected rows of the results, which
            // is also the case when nothing has focus.
            const bool bringOnly = id == cmdBringIntoDAW;
            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            if (focused != nullptr && focused->getName() == "QLNui")
            {
                if (hooks.spotPlayerSound)
                    hooks.spotPlayerSound (bringOnly);
            }
            else if (spottingContent != nullptr && focused != nullptr
                     && (focused == &spottingContent->getTreeView() || spottingContent->getTreeView().isParentOf (focused)))
            {
                // The spotting panel spots its own selection; its transfer is the spotting issue's.
                juce::Logger::writeToLog ("spotting from spotting panel");
            }
            else
            {
                const juce::String stars ("***********************************************");
                juce::Logger::writeToLog (stars);
                juce::Logger::writeToLog ("spotting from listbox");

                juce::Array<int> rows;
                if (resultsTable != nullptr)
                {
                    const auto selected = resultsTable->getSelectedRows();
                    // The selection is held as ranges whose end is exclusive, so a range from 2 to
                    // 5 gives the rows 2, 3 and 4. The hook takes single row numbers.
                    for (int r = 0; r < selected.getNumRanges(); ++r)
                        for (int row = selected.getRange (r).getStart(); row < selected.getRange (r).getEnd(); ++row)
                            rows.add (row);
                    rows.sort();
                }

                // Called with an empty list too when nothing is selected or there is no table.
                if (hooks.spotRows)
                    hooks.spotRows (rows, bringOnly);
                juce::Logger::writeToLog (stars);
            }
            return true;
        }

        case cmdRevealFile:
        {
            // A single selected row takes precedence over the loaded sound. With no row or several
            // rows selected there is no one file to point at, so the current sound is used
            // instead.
            if (hasSingleSelection())
            {
                if (hooks.revealRowFile && resultsTable != nullptr)
                    hooks.revealRowFile (resultsTable->getSelectedRow (0));
                return true;
            }

            const auto sound = contentCurrentSound();
            if (sound.metadata == nullptr)
                return true;

            // The file object is tried first and the stored path second. The path must be absolute
            // before a juce::File is made from it, because JUCE asserts when that constructor is
            // given a relative path. If neither file exists, nothing is revealed.
            if (sound.sourceFile.existsAsFile())
                QLLauncher::current().revealFile (sound.sourceFile);
            else if (sound.sourcePath.isNotEmpty() && juce::File::isAbsolutePath (sound.sourcePath)
                     && juce::File (sound.sourcePath).existsAsFile())
                QLLauncher::current().revealFile (juce::File (sound.sourcePath));
            return true;
        }

        case cmdEdit:
            // E is also the Spotting tab's key for "Edit Super Note": pressed while that tab shows
            // a selected spot item, it edits the item's note rather than the results' selection.
            if (invocation.invocationMethod == InvocationInfo::fromKeyPress && spottingContent != nullptr
                && getShownBrowserTab() == "Spotting")
            {
                // The spotting content is asked for the command's current state first. If it
                // reports the note command as disabled, the key falls through to the results
                // editor below; otherwise its answer is returned and the results are left alone.
                juce::ApplicationCommandInfo note (QLSpottingContent::editSuperNote);
                spottingContent->getCommandInfo (note.commandID, note);
                if ((note.flags & juce::ApplicationCommandInfo::isDisabled) == 0)
                    return spottingContent->perform (InvocationInfo (note.commandID));
            }
            openInPlaceEditor();
            return true;

        case cmdClearArtwork:
            // The controller's job shows its own "Clearing Artwork from Records" window and waits
            // for it, so it is called here on the message thread: run from a job thread it opened
            // that window and ran the message loop off the message thread, where the loop's
            // commands and listeners raced the message thread's own.
            if (hooks.clearArtworkFromSelected)
                hooks.clearArtworkFromSelected();
            return true;

        case cmdRememberResults:
            app->setBoolPreference ("recallDataset", ! app->getBoolPreference ("recallDataset", false));
            return true;

        case cmdLibraryWeighting:
        {
            // getPropertyAsValue gives a Value tied to the preference tree, so the assignment on
            // the next line writes the preference itself. Starting from an unset property, which
            // reads as true, the first toggle stores false.
            auto weighting = app->v5Prefs.getPropertyAsValue ("useLibraryWeighting", nullptr);
            weighting = ! (bool) app->v5Prefs.getProperty ("useLibraryWeighting", true);
            return true;
        }

        case cmdDebugScrolling:    debugScrollResults(); return true;

        case cmdRescanScripts:
            if (scriptMenu != nullptr)
                scriptMenu->clear();
            return true;

        case cmdReExecuteScript:
            if (hooks.runScriptOnSelection)
                hooks.runScriptOnSelection (lastScript);
            return true;

        case cmdShowAllFields:
        case cmdShowMinimumFields:
            // The fields of the database the controller last announced; none without one.
            if (resultsTable != nullptr && currentDatabase != nullptr)
            {
                // The database may give no list of names, and an empty list is then passed on. The
                // columns helper is used for this one call and gets a callback that refreshes the
                // results.
                const auto names = currentDatabase->getColumnNames();
                QLResultsColumns columns (*resultsTable, resultsModel, [this] { refreshResults(); });
                const auto fields = names != nullptr ? *names : juce::StringArray();

                if (id == cmdShowAllFields)
                    columns.showAllColumns (fields);
                else
                    columns.showBasicColumns (fields);
            }
            return true;

        case cmdSetupOutput:       showOutputDeviceSelector(); return true;
        case cmdPreFilters:        showPreFilters(); return true;
        case cmdShowKeyboard:      showKeyboard(); return true;

        case cmdResetPitch:
            // A slider value of 1.0 stands for 100% pitch.
            if (pitchSlider != nullptr)
                pitchSlider->setValue (1.0, juce::sendNotificationSync);
            return true;

        case cmdLowerPitch:
        case cmdIncreasePitch:
            if (pitchSlider != nullptr)
            {
                const auto step = id == cmdLowerPitch ? -0.1 : 0.1;
                // One step is 0.1, which is the 10% named in the command. The lower limit stays
                // just above zero, so the pitch never reaches 0: from 0.05 a step down would give
                // -0.05 and is held at 0.0001, and from 1.95 a step up stops at 2.0.
                pitchSlider->setValue (juce::jlimit (0.0001, 2.0, pitchSlider->getValue() + step), juce::sendNotificationAsync);
            }
            return true;

        case cmdLowerVolume:
        case cmdIncreaseVolume:
            if (volumeSlider != nullptr)
            {
                const auto step = id == cmdLowerVolume ? -0.1 : 0.1;
                // Steps of 0.1 between 0.0 and 1.0: lowering from 0.05 stops at silence, and
                // raising from 0.95 stops at full level.
                volumeSlider->setValue (juce::jlimit (0.0, 1.0, volumeSlider->getValue() + step), juce::sendNotificationAsync);
            }
            return true;

        case cmdZoomIn:
            if (overviewArea != nullptr)
                overviewArea->setZoom (overviewArea->getZoom() - 0.1f, 0);
            return true;
        case cmdZoomOut:
            if (overviewArea != nullptr)
                overviewArea->setZoom (overviewArea->getZoom() + 0.1f, 0);
            return true;
        case cmdResetZoom:
            if (overviewArea != nullptr)
                overviewArea->setZoom (1.0f, 0);
            return true;
        case cmdZoomToSelection:
            if (overviewArea != nullptr)
                overviewArea->zoomToSelection();
            return true;
        case cmdZoomToDuration:
            if (overviewArea != nullptr)
                overviewArea->toggleZoomToDuration();
            return true;

        case cmdMarkIn:
        case cmdMarkOut:
            // The area sets the marker as the user's change and announces it with the play range.
            if (overviewArea != nullptr && hooks.getPlayPosition)
            {
                // The play position is read once, when the command runs, and is used as the marker
                // for either end.
                const auto position = hooks.getPlayPosition();
                if (id == cmdMarkIn)
                    overviewArea->markIn (position);
                else
                    overviewArea->markOut (position);
            }
            return true;

        case cmdLocateToSelection:
            if (overviewArea != nullptr && hooks.getInPoint && hooks.getOutPoint)
            {
                overviewArea->locateToSelection (contentCurrentSound());
                // The points are read after locateToSelection, so they include whatever that call
                // changed. The limits are set before playback is moved to the in point, so
                // playback starts within the new range.
                const auto in = hooks.getInPoint(), out = hooks.getOutPoint();
                if (hooks.setPlayLimits)
                    hooks.setPlayLimits (in, out, true);
                if (hooks.locateToInPoint)
                    hooks.locateToInPoint();
            }
            return true;

        case cmdShowPreferences:
            if (hooks.showPreferences)
                hooks.showPreferences();
            return true;

        case cmdToggleRowHeight:
        {
            jassert (resultsModel != nullptr);
            if (resultsModel == nullptr || resultsTable == nullptr)
                return true;

            const int single = (int) app->v5Prefs.getProperty ("tableRowHeight", 0);
            // The multiline height is three times the single one: with a preference of 20 the rows
            // go from 20 to 60 and back to 20. A height that is neither of the two returns to the
            // single height first.
            const int height = resultsTable->getRowHeight() == single ? single * 3 : single;
            // The model learns the new height and drops its pending work before the table changes,
            // because the table asks the model to draw its rows again at the new height.
            resultsModel->setRowHeight (height);
            resultsModel->cancelPendingWork();
            resultsTable->setRowHeight (height);
            // With another row height the same scroll offset shows other rows, so the first
            // selected row is brought back into view.
            if (resultsTable->getNumSelectedRows() > 0)
                resultsTable->scrollToEnsureRowIsOnscreen (resultsTable->getSelectedRow (0));
            return true;
        }

        case cmdSwapFolder:
            if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (spottingContent))
                return target->perform (invocation);
            return true;

        default:
            return false;
    }
}

//==============================================================================
juce::DocumentWindow* TrellisContent::getRackWindow() const noexcept
{
    // Null until showRackWindow has made the window for the first time, even if the rack itself
    // already exists.
    return rackContent != nullptr ? rackContent->getWindow() : nullptr;
}

// Works as a toggle: a visible window is hidden, a hidden one is shown again, and the first call
// makes it. Scanning for plug-ins and checking the presets belong to that first call, so they are
// not repeated when the window is only shown again.
void TrellisContent::showRackWindow()
{
    if (rackContent == nullptr)
        return;

    auto app = QLApplication::getInstance();
    auto* window = rackContent->getWindow();

    if (window == nullptr)
    {
        // The scan can be turned off in the preferences and is on when the preference is unset.
        // The plug-in list is refreshed after it, so that newly found plug-ins are in the list
        // when the window is made.
        if (rackController != nullptr && (bool) app->v5Prefs.getProperty ("scanForNewPlugins", true))
        {
            rackController->scanForNewPlugIns (true);
            rackContent->refreshPlugInList();
        }

        // The controller is given the content before createWindow receives that controller.
        if (rackController != nullptr)
            rackController->registerContent (this);

        window = rackContent->createWindow (rackController.get());

        // Presets are checked only after the window exists, and only if the query found a valid
        // tree.
        if (const auto presets = rackContent->queryPresetTree(); presets.isValid())
            rackContent->checkAutoloadCrash (presets);
    }
    else if (window->isVisible())
    {
        // Hiding keeps the window, so the next call finds it and skips the whole first-time part.
        window->setVisible (false);
        return;
    }

    window->setVisible (true);
    window->toFront (false);
    // Ownership is between native windows, so both sides need a peer; while the content is not on
    // screen this is skipped.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->getPeer() != nullptr && window->getPeer() != nullptr)
        QLWindowOwner::setWindowOwner (*window, *top);

    // A box that came up while the rack was being made (the plug-in scan's "bridge is missing")
    // waits for its answer: it stays in front of the window opened after it, the latest box
    // on top.
    if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
        for (int i = modal->getNumModalComponents(); --i >= 0;)
            if (auto* box = modal->getModalComponent (i); box != nullptr && box->isOnDesktop())
                QLWindowOwner::raise (*box);
}

// Opens the audio device settings in a call-out box. It needs a player with a device manager, and
// also the results table, because the box takes its size from it.
void TrellisContent::showOutputDeviceSelector()
{
    auto* player = getPlayer();
    auto* manager = player != nullptr ? player->getAudioDeviceManager() : nullptr;

    if (manager == nullptr || resultsTable == nullptr)
        return;

    // The box owns the holder and deletes it when it closes: the device state chosen is stored
    // then.
    struct DeviceSelectorHolder : public juce::Component
    {
        // The holder keeps only a reference to the device manager, which must therefore live at
        // least as long as the box.
        explicit DeviceSelectorHolder (juce::AudioDeviceManager& deviceManager)
            : manager (deviceManager), selector (&deviceManager)
        {
            addAndMakeVisible (selector);
        }

        ~DeviceSelectorHolder() override
        {
            // JUCE returns null here when there is no chosen setup to store, and the saved
            // preference then stays as it was.
            if (auto xml = manager.createStateXml())
                QLApplication::getInstance()->setXmlPreference ("audioDeviceSetup", xml.get());
        }

        void resized() override  { selector.setBounds (getLocalBounds()); }

        juce::AudioDeviceManager& manager;
        OutputDeviceSelector selector;
    };

    auto holder = std::make_unique<DeviceSelectorHolder> (*manager);
    // As tall as the results table and at most 400 wide: a table 900 wide gives 400, one 300 wide
    // gives 300. The size is set before the launch because the call-out box fits itself around its
    // content.
    holder->setSize (juce::jmin (resultsTable->getWidth(), 400), resultsTable->getHeight());

    // With no parent given, the box is placed on the desktop and expects screen coordinates. It
    // points at the toolbar, or at the content as a whole if there is no toolbar.
    auto* anchor = topToolbar != nullptr ? static_cast<juce::Component*> (topToolbar.get()) : this;
    juce::CallOutBox::launchAsynchronously (std::move (holder), anchor->getScreenBounds(), nullptr);
}

void TrellisContent::showPreFilters()
{
    // One panel at a time: the command does nothing while preFiltersPanel is set, so two boxes
    // cannot both hand back their conditions and overwrite each other.
    if (currentDatabase == nullptr || preFiltersPanel != nullptr)
        return;

    // The box owns the holder; when it closes, the panel's conditions go back to the content,
    // which hands them to the panel again the next time.
    struct PreFiltersHolder : public juce::Component
    {
        PreFiltersHolder (TrellisContent& owner, QLDatabaseController* database,
                          juce::ReferenceCountedArray<SearchCriterion> criteria)
            : content (&owner), panel (new MyAdvancedFindComponentTestModel (database), criteria)
        {
            addAndMakeVisible (panel);
        }

        ~PreFiltersHolder() override
        {
            // The box may close after the content has been deleted; the pointer is null by then
            // and the conditions are dropped. The panel can still be read here, because members
            // are destroyed only after the destructor's body has run.
            if (content != nullptr)
            {
                juce::ReferenceCountedArray<SearchCriterion> chosen;
                content->takePreFilterCriteria (panel.getCriteria (chosen));
            }
        }

        void resized() override  { panel.setBounds (getLocalBounds()); }

        juce::Component::SafePointer<TrellisContent> content;
        QLFilteredComponent panel;
    };

    // The conditions kept from the last time go in here, so reopening the box shows what was
    // chosen before.
    auto holder = std::make_unique<PreFiltersHolder> (*this, currentDatabase, preFilterCriteria);
    holder->setSize (600, 500);
    // Taken now because the next statement but one moves the holder into the box, and this
    // variable is null from then on.
    preFiltersPanel = &holder->panel;

    auto* anchor = topToolbar != nullptr ? static_cast<juce::Component*> (topToolbar.get()) : this;
    juce::CallOutBox::launchAsynchronously (std::move (holder), anchor->getScreenBounds(), nullptr);
}

// Stores the conditions for the next opening of the panel and passes on the names of their fields,
// each once. Two conditions on "Category" and one on "Artist" give the names "Category" and
// "Artist"; with no conditions the list is empty.
void TrellisContent::takePreFilterCriteria (const juce::ReferenceCountedArray<SearchCriterion>& criteria)
{
    preFilterCriteria = criteria;

    juce::StringArray names;
    for (auto* criterion : preFilterCriteria)
        names.addIfNotAlreadyThere (criterion->field);
    setPreFilters (names);
}

void TrellisContent::showKeyCommandEditor()
{
    // The editor works directly on the command manager's key mappings, so without a manager there
    // is nothing to edit.
    auto* commands = HQInitializer::getCommandManager();
    if (commands == nullptr)
        return;

    auto editor = std::make_unique<juce::KeyMappingEditorComponent> (*commands->getKeyMappings(), true);
    editor->setColours (juce::Colour (0xffd3d3d3), juce::Colours::black);
    // The size follows the content, with the width held to 600: a content 1000 wide gives 600, one
    // 500 wide gives 460. The height leaves 50 free.
    editor->setSize (juce::jmin (600, getWidth() - 40), getHeight() - 50);
    juce::CallOutBox::launchAsynchronously (std::move (editor), getScreenBounds(), this);
}

void TrellisContent::showKeyboard()
{
    // The box points at the keyboard button, so without the button it is not opened.
    if (keyboardButton == nullptr)
        return;

    // The box owns the keyboard and its state. It has no parent and may outlive the content,
    // so the notes reach the content only while it exists.
    struct KeyboardHolder : public juce::Component,
                            private juce::MidiKeyboardState::Listener
    {
        explicit KeyboardHolder (TrellisContent& owner)
            : content (&owner), keyboard (state, juce::MidiKeyboardComponent::horizontalKeyboard)
        {
            // The holder listens to its own key state and must remove itself again in the
            // destructor, which runs while state still exists.
            state.addListener (this);
            addAndMakeVisible (keyboard);
            setSize (400, 100);
        }
        ~KeyboardHolder() override  { state.removeListener (this); }
        void resized() override  { keyboard.setBounds (getLocalBounds()); }

        void handleNoteOn (juce::MidiKeyboardState* source, int channel, int note, float velocity) override
        {
            if (content != nullptr)
                content->handleNoteOn (source, channel, note, velocity);
        }
        // Releasing a key does nothing here; only pressed keys are passed on to the content.
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}

        juce::Component::SafePointer<TrellisContent> content;
        // The state must be declared before the keyboard: members are made in the order of
        // declaration, and the keyboard is built on a reference to it. Destruction runs the other
        // way, so the keyboard goes first.
        juce::MidiKeyboardState state;
        juce::MidiKeyboardComponent keyboard;
    };

    juce::CallOutBox::launchAsynchronously (std::make_unique<KeyboardHolder> (*this), keyboardButton->getScreenBounds(), nullptr);
}

void TrellisContent::debugScrollResults()
{
    // Short lists are left out: it takes at least 202 rows for the scrolling to start.
    if (resultsTable == nullptr || resultsModel == nullptr || resultsModel->getNumRows() <= 201)
        return;

    juce::Random random ((juce::int64) juce::Time::getMillisecondCounter());
    const auto rows = resultsModel->getNumRows();
    const auto start = juce::Time::getMillisecondCounter();

    // Jumps to random rows for about a second. The counter is unsigned, so the difference stays
    // right even if the counter wraps around during the run.
    while (juce::Time::getMillisecondCounter() - start < 1000)
    {
        resultsTable->scrollToEnsureRowIsOnscreen (random.nextInt (rows - 1));
        // The message loop has to run between the jumps, otherwise the table would not repaint
        // until the end. The method does not return until the second has passed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

//==============================================================================
juce::Rectangle<int> TrellisContent::inPlaceEditorBounds (juce::Rectangle<int> cell, const juce::String& text)
{
    // The text is laid out in the 13 point bold font within the cell's width, so that wrapped
    // lines count towards its height. The -1 below takes in all glyphs, and true includes white
    // space.
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (juce::Font (13.0f, juce::Font::bold), text, 0.0f, 10.0f, (float) cell.getWidth(),
                             juce::Justification::topLeft);
    const auto textHeight = glyphs.getBoundingBox (0, -1, true).getHeight();

    // Four pixels are added on each side. A cell at 100, 200 of 150 by 20 with one short line
    // becomes 96, 195 with 158 by 30: the height grows by 5 above and below.
    auto x = cell.getX() - 4, width = cell.getWidth() + 8;
    int y, height;
    const auto h = cell.getHeight();

    if (textHeight > (float) h)
    {
        // Text taller than the cell adds twice the excess both above and below. With a cell 20
        // high at y 200 and text 50 high, grow is 60, giving y 140 and height 140, still centred
        // on the cell's middle at 210.
        const auto grow = (int) ((textHeight - (float) h) * 2.0f);
        y = cell.getY() - grow;
        height = h + 2 * grow;
    }
    else
    {
        y = cell.getY() - 5;
        height = h + 10;
    }

    if (text.contains ("\r\n"))
    {
        // Text with line breaks gets half the height again on each side, which doubles it around
        // the same middle: y 140 and height 140 become y 70 and height 280.
        const auto more = (int) (height * 0.5);
        y -= more;
        height += 2 * more;
    }

    return { x, y, juce::jmax (0, width), juce::jmax (0, height) };
}

void TrellisContent::openInPlaceEditor()
{
    jassert (resultsModel != nullptr);
    if (resultsModel == nullptr || resultsTable == nullptr || editTextLabel == nullptr)
        return;

    auto app = QLApplication::getInstance();

    // Editing in the cell is for a single record. Several selected rows, or the autosuggest
    // preference, lead to the field editor instead.
    if (resultsTable->getNumSelectedRows() > 1 || (bool) app->v5Prefs.getProperty ("autosuggest", false))
    {
        openFieldEditor();
        return;
    }

    const auto row = resultsModel->getClickedRow();
    const auto column = resultsModel->getClickedColumn();
    const auto field = resultsModel->getFieldNameForColumn (column);

    // A new tree for each edit, so that no record id or text from an earlier edit is left in it.
    // RecID is set only if there is a provider and a clicked row, and FieldContents only if the
    // fetched record has the field.
    editTree = juce::ValueTree ("edit");
    editTree.setProperty ("FieldName", field, nullptr);

    if (auto* provider = resultsModel->getProvider(); provider != nullptr && row >= 0)
    {
        const auto recID = provider->recIDAtIndex (row);
        editTree.setProperty ("RecID", recID, nullptr);

        if (auto record = resultsModel->fetchRecord (recID); record != nullptr && record->hasKey (field))
            editTree.setProperty ("FieldContents", record->getString (field), nullptr);
    }

    // The label's value writes into the tree: the cell's text is kept apart for the change's
    // old value, which the tree no longer holds once the edit is committed.
    editOriginal = editTree["FieldContents"];
    {
        // Pointing the label at the cell's value announces the cell's text: no edit yet.
        const juce::ScopedValueSetter<bool> opening (openingEditor, true);
        editTextLabel->getTextValue().referTo (editTree.getPropertyAsValue ("FieldContents", nullptr));
    }
    // When the record or its field could not be read, the label shows "Error", and editOriginal,
    // taken before this, is void.
    const auto text = editTree.hasProperty ("FieldContents") ? editTree["FieldContents"].toString() : juce::String ("Error");

    const auto cell = resultsTable->getCellPosition (column, row, true);
    auto bounds = inPlaceEditorBounds (cell, text);
    auto* viewport = resultsTable->getViewport();
    // The cell is given in the table's coordinates, while the label is placed in those of this
    // component, so the position is converted by way of the viewport, or directly from the table
    // if there is none. Only the position changes; the size stays as calculated.
    auto origin = viewport != nullptr ? viewport->getLocalPoint (resultsTable.get(), bounds.getPosition()) : bounds.getPosition();
    origin = getLocalPoint (viewport != nullptr ? static_cast<juce::Component*> (viewport) : resultsTable.get(), origin);
    editTextLabel->setBounds (bounds.withPosition (origin));

    editTextLabel->setVisible (true);
    editTextLabel->toFront (true);
    // Set without a notification, so that filling in the starting text does not reach
    // labelTextChanged as an edit.
    editTextLabel->setText (text, juce::dontSendNotification);
    // A single click opens the editor and a double click does not. The last argument makes the
    // label discard the text when focus is lost, so clicking elsewhere cancels the edit.
    editTextLabel->setEditable (true, false, true);
    editTextLabel->showEditor();
}

// Commits an in-place edit: reports the old and new value of the field to the results model's
// delegate, then gives focus back to the results. Other labels are ignored, and so is the change
// announced while openInPlaceEditor is still connecting the label to its value.
void TrellisContent::labelTextChanged (juce::Label* label)
{
    if (label == nullptr || label != editTextLabel.get() || openingEditor)
        return;

    jassert (resultsModel != nullptr);
    if (resultsModel == nullptr || ! editTree.isValid())
        return;

    const auto text = label->getText();
    const auto field = editTree["FieldName"].toString();

    auto* oldValues = new juce::DynamicObject();
    // A juce::Identifier must not be empty, so "_" is used as the key when the field has no name.
    // Such a change is not reported, because the call below requires a field name.
    oldValues->setProperty (juce::Identifier (field.isNotEmpty() ? field : juce::String ("_")), editOriginal);
    auto* newValues = new juce::DynamicObject();
    newValues->setProperty (juce::Identifier (field.isNotEmpty() ? field : juce::String ("_")), text);

    if (auto* delegate = resultsModel->getDelegate(); delegate != nullptr && field.isNotEmpty())
        delegate->metadataChanged ((int) editTree["RecID"], juce::var (oldValues), juce::var (newValues));

    // Updated only after the delegate has been told. If the same label is committed again, the old
    // value is then the last committed one: "Rain" to "Storm" to "Wind" reports Rain and Storm,
    // then Storm and Wind.
    editTree.setProperty ("FieldContents", text, nullptr);
    editOriginal = text;

    // Invoked asynchronously, so the focus moves to the results after the label has finished
    // handling this change rather than in the middle of it.
    if (auto* commands = HQInitializer::getCommandManager())
        commands->invoke (juce::ApplicationCommandTarget::InvocationInfo (cmdFocusResults), true);
}

void TrellisContent::saveSearchNamed (const juce::String& name, const juce::var& filters)
{
    // An empty name ends the save without a message, and no search is stored.
    if (name.isEmpty())
        return;

    if (auto& save = TrellisContentHooks::get().saveSearch)
        save (name, filters);
}
