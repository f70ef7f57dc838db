/*
 * Describes the controller's commands to JUCE's command system: which ids exist, how each one is
 * named and keyed, and whether it is enabled or ticked right now. A static table holds the fixed
 * part, and getCommandInfo adds the live part from the open database, the selection, the user's
 * permissions, the player and the preferences. getAllCommands lists the ids in menu-independent
 * order from two arrays, so a new command needs a table row, a place in one of those arrays and a
 * case in perform. The same table decides, through isControllerCommand, which ids perform accepts.
 */
#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "database/controller/QLDatabaseController.h"
#include "database/stores/QLDatabaseOptions.h"
#include "mysql/handler/MySQLHandler.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"

namespace
{
// Modifier bits of the default keys: shift 1, ctrl 2, alt 4 (juce::ModifierKeys' own values).
constexpr int qlShift = juce::ModifierKeys::shiftModifier;
// This is the Ctrl key itself. On macOS JUCE has a separate commandModifier, so these defaults do
// not turn into Cmd shortcuts there.
constexpr int qlCtrl = juce::ModifierKeys::ctrlModifier;

// One default key press. The modifiers are combined bits, so qlCtrl | qlShift is 2 | 1 = 3, and 0
// means the bare key.
struct QLCommandKey
{
    // A character or one of JUCE's special key codes. JUCE compares character key codes without
    // regard to case, so 'M' and 'm' name the same key; a capital here does not imply shift, which
    // has to be given in the modifiers.
    int keyCode;
    int modifiers;
};

// One row of the command table. Rows are plain aggregates of literals, so the table needs no
// set-up code and pointers into it stay valid for the life of the program.
struct QLCommandEntry
{
    // The same number is written out in the id arrays, in getCommandInfo and in perform, so
    // changing it here means changing it in all of them.
    int id;
    // The name and the description go through TRANS in getCommandInfo, so these literals are also
    // the lookup keys of the translations: rewording one loses its translated text until the
    // translation is changed too.
    const char* name;
    const char* description;
    // Passed on untranslated, unlike the name and the description.
    const char* category;
    // An empty initialiser zero-fills both places, and a single key leaves the second one zero.
    // Redo fills both, with ctrl+shift+Z and ctrl+Y; a third default key would need a larger
    // array.
    QLCommandKey keys[2];   // unused places have key code 0
};

// The controller's commands: name, description, category and default keys. The enabled and
// ticked states are computed in getCommandInfo from the live state.
const QLCommandEntry qlCommandTable[] = {
    // Search
    { 8196, "Show Dirty", "Brings back all records whose metadata has changed but haven't been embedded", "Search", {} },
    { 8197, "Advanced Find", "Brings up the Advanced Search window", "Search", { { 'f', qlCtrl | qlShift } } },
    { 8201, "Toggle Lock", "Toggles the ability to search within", "Search", { { 'l', qlCtrl } } },
    { 8211, "Back", "Walks back through the search history", "Search", { { '[', qlCtrl } } },

    // Database
    { 8199, "Delete All Records", "Removes all records from the current database", "Database", {} },
    { 8200, "Remove Selected Records", "Removes the selected records from the current database", "Database", {} },
    { 8208, "Scan Sounds", "Scan files into the database", "Database", {} },
    { 8233, "Embed Selected", "Embeds the metadata into the selected soundfiles.", "Database", {} },
    { 8234, "Batch Transfer", "Transfers the selected soundfiles to a different location(Without using spotting panel).", "Database", {} },
    { 8237, "Import iTunes", "Imports the playlists of an iTunes library.", "Database", {} },
    { 8240, "Create a New Database", "Creates a new database in QLHQ format", "Database", {} },
    { 8241, "Delete Database", "Deletes the current database from disk", "Database", {} },
    { 8245, "Toggle Filter Browser", "Shows or hides the filter browser", "Database", {} },
    { 8256, "Show Library Weighting", "Edits the order in which libraries are listed", "Database", {} },
    { 8257, "Change FullText Index", "Change what fields Quillon searches on.", "Database", {} },
    { 8266, "Dump Results to Text", "Dumps the current query.", "Database", {} },
    { 8267, "Import Text", "Imports files and metadata from a text file.", "Database", {} },
    { 8268, "Relink Selected Files", "Relinks selected files paths in the database.", "Database", {} },
    { 8292, "Remerge Text", "Remerges metadata from a text file.", "Database", {} },
    { 8296, "Connect to Server Database", "Connects to the server database", "Database", {} },
    { 8303, "Transfer Files", "Converts and Transfers your browser selections to your Transfer path according to your settings.", "Database", { { 'b', qlCtrl } } },
    { 8328, "Lazy Load Server Metadata", "Toggle lazy loading of server data", "Database", {} },
    { 8330, "Match Column Widths to File's Metadata", "Adjusts the widths to match the metadata", "Database", { { 'z', 0 } } },
    { 8336, "Precache Waveforms for Selected", "Build Overviews for all files", "Database", {} },
    { 8342, "Same Folder", "Shows files that in the same folder as the current sound", "Database", {} },
    { 8346, "Assign Artwork", "Assigns artwork to the selected records", "Database", {} },
    { 8363, "Connect to Daemon", "Connects to authentication daemon", "Database", {} },
    { 8378, "Create CategoryFull Fields", "Adds the CategoryFull and CatID fields of the UCS categories", "Database", {} },
    { 8379, "Remove Selected From Playlist", "Removes the selected records from the current playlist", "Database", {} },
    { 8380, "Lookup Metadata From Cloud", "Looks up the metadata of the selected files", "Database", {} },
    { 8381, "Upload Metadata", "Uploads the metadata of the selected files", "Database", {} },
    { 8385, "Rebuild Waveforms for Selected", "Rebuild Overviews for all files", "Database", {} },
    { 8392, "Remerge Text From Clipboard", "Remerges metadata from the text on the clipboard", "Database", {} },
    { 12343, "Show Metatag Editor", "Edits the metatag lists", "Database", {} },
    { 12454, "Show UCS Tagger", "Tags the selection with UCS categories", "Database", {} },

    // Navigation
    { 8219, "Randomize Results", "Shows the current results in random order.", "Navigation", {} },
    { 8220, "Player/Selection Link", "Toggle whether a sound is loaded into the player when you click on it.", "Navigation", {} },
    { 8223, "Show Recently Played Files", "Shows the soundfiles you have played", "Navigation", {} },
    { 8224, "Clear Played Files", "Resets from view the soundfiles you have already played.", "Navigation", {} },
    { 8228, "Show Marked/Favorite Files", "Shows the soundfiles you have marked", "Navigation", {} },
    { 8229, "Clear Marked Files", "Resets from view the soundfiles you have marked.", "Navigation", {} },
    { 8230, "Mark Selected", "Marks the selected soundfiles", "Navigation", {} },
    { 8231, "UnMark Selected", "Unmarks the selected soundfiles", "Navigation", {} },
    { 8232, "Toggle Mark for Selected", "Toggles the mark of the selected soundfiles", "Navigation", { { 'M', qlCtrl } } },
    { 8235, "Tag Selected", "Tags the selected soundfiles", "Navigation", { { 'T', qlCtrl } } },
    { 8265, "Select Next Library", "Selects the next record from a different Library", "Navigation", {} },
    { 8275, "Reveal Support Folder", "Useful for debugging / problem submission", "Navigation", {} },

    // Player
    { 8214, "Toggle Play", "Toggle play/pause the selected soundfile", "Player", { { ' ', 0 } } },
    { 8216, "Skip Earlier", "Skips earlier in the current soundfile)", "Player", { { juce::KeyPress::leftKey, 0 } } },
    { 8217, "Skip Later", "Skips later in the current soundfile)", "Player", { { juce::KeyPress::rightKey, 0 } } },
    { 8218, "AutoPlay", "Toggle whether a sound starts playing whenever the player is loaded", "Player", {} },
    { 8221, "Toggle Continuous Playback", "Toggle continuous playback(move to next file after current one has finished)", "Player", {} },
    { 8289, "Transfer Player", "Transfer the current sound to your transfer path", "Player", {} },
    { 8290, "Spot Player", "Spots the sound in your player section into your xfer path", "Player", {} },
    { 8291, "Toggle Sum To Mono", "Toggle summing the Left/Right channels together(audition and transfer))", "Player", { { 'm', 0 } } },
    { 8340, "Toggle Loop", "Toggle looping the selector)", "Player", {} },
    { 8343, "Skip Silence", "Skip any silence at the head of the file", "Player", {} },
    { 8347, "Locate to Previous Region", "Moves the play position to the previous region", "Player", { { 'p', 0 } } },
    { 8348, "Locate to Next Region", "Moves the play position to the next region", "Player", { { 'n', 0 } } },
    { 8349, "Capture Region", "Marks in and out point to the region within the playback timeline", "Player", { { 'c', 0 } } },
    { 8386, "Play", "Start playback of the current sound", "Player", {} },
    { 8387, "Stop", "Stop's playback of the current sound", "Player", {} },
    { 12442, "Capture Selected Region", "Stores the selected region of the current sound", "Player", { { 'r', 0 } } },
    { 12443, "Capture Identified Regions", "Stores the identified regions of the current sound", "Player", { { 'r', qlShift } } },
    { 12448, "Convert Wave Regions to Regions", "Turns the regions stored in the file into regions", "Player", {} },

    // Editing
    { 8286, "Undo", "Undo the last operation.", "Editing", { { 'z', qlCtrl } } },
    { 8287, "Redo", "Redo the last operation.", "Editing", { { 'z', qlCtrl | qlShift }, { 'y', qlCtrl } } },
    { 8388, "Spellcheck Selection", "Checks the spelling of the current field of the selection", "Editing", { { 'e', qlCtrl } } },

    // Transfer
    { 8215, "Spot As Region", "When enabled the entire sound will be transferred but only the marked section will be spotted to the timeline.", "Transfer", {} },
    { 8334, "Connect to Tunequill", "Allows pulling down playlists from tunequill.", "Transfer", {} },

    // Librarian
    { 8297, "Build Server Overviews for Selected", "Builds the server overviews of the selected files", "Librarian", {} },

    // Miscellaneous
    { 8264, "Check for Update", "Connects to the internet and checks to see if you have the most up to date version of the application", "Miscellaneous", {} },
    { 8299, "Log Running Apps", "Helps Quillon support more applications", "Miscellaneous", {} },
    { 8321, "Save Logs", "Helps Quillon diagnose any issues.", "Miscellaneous", {} },
    { 8325, "Upload Files to Quillon", "Helps Quillon diagnose any issues.", "Miscellaneous", {} },
    { 8339, "Read Release Notes", "Shows the latest download info.", "Miscellaneous", {} },
    { 8351, "HTTP Test", "Test http access", "Miscellaneous", {} },
    { 8384, "Read Pre-Release Notes", "Shows the latest pre-release download info.", "Miscellaneous", {} },

    // Windows
    { 8337, "Show Metadata Workflows", "Batch modify metadata", "Windows", {} },
    { 8362, "Show Sampler", "Shows the sampler window", "Windows", {} },
    { 12444, "Combine Files to a New File", "Combines the selected files into one new file", "Windows", {} },
    { 12445, "Tag to Database", "Tags records of another database", "Windows", {} },

    // Ferrite
    { 12427, "Load into Sampler Slot 1", "Loads the selected sound into the sampler", "Ferrite", { { '1', qlCtrl | qlShift } } },
    { 12428, "Load into Sampler Slot 2", "Loads the selected sound into the sampler", "Ferrite", { { '2', qlCtrl | qlShift } } },
    { 12429, "Load into Sampler Slot 3", "Loads the selected sound into the sampler", "Ferrite", { { '3', qlCtrl | qlShift } } },
    { 12430, "Load into Sampler Slot 4", "Loads the selected sound into the sampler", "Ferrite", { { '4', qlCtrl | qlShift } } },
    { 12431, "Load into Sampler Slot 5", "Loads the selected sound into the sampler", "Ferrite", { { '5', qlCtrl | qlShift } } },
    { 12446, "Load into Sampler Slot 6", "Loads the selected sound into the sampler", "Ferrite", { { '6', qlCtrl | qlShift } } },
    { 12452, "Load into Sampler Slot 7", "Loads the selected sound into the sampler", "Ferrite", { { '7', qlCtrl | qlShift } } },
    { 12453, "Load into Sampler Slot 8", "Loads the selected sound into the sampler", "Ferrite", { { '8', qlCtrl | qlShift } } },
    { 12441, "Process Audio Through DSP RACK on Load", "Runs sounds loaded into the sampler through the processing rack", "Ferrite", {} },
};

// The first block, appended as it is, then the ids appended only when not yet listed.
const int qlCommandBlock[] = {
    8330, 8342, 8214, 8343, 8218, 8215, 8220, 8380, 12343, 12454, 8221, 8223, 8224, 8228, 8229, 8230, 8231,
    8232, 8235, 8201, 8211, 8196, 8336, 8385, 8386, 8387, 8388, 8266, 8268, 8267, 8237, 8292, 8392, 8379, 8240,
    8241, 8378, 8256, 8257, 8265, 8245, 8264, 8208, 8233, 8286, 8287, 8346, 8234, 8303, 8216, 8217, 8219,
    8199, 8200, 8197, 8289, 8290, 8275, 8291, 8340, 8296, 8363, 8328, 8297, 8299, 8321, 8325, 8334, 8339, 8384
};

// Of the rows in the table, 8381 alone is in neither array, because getAllCommands adds it on a
// condition.
const int qlCommandsOnce[] = {
    8337, 8362, 8347, 8348, 8349, 12427, 12428, 12429, 12430, 12431, 12446, 12452, 12453, 12441, 12442,
    12443, 12448, 12444, 12445, 8351
};

// Linear search by id, returning a pointer into the static table or nullptr for an id that is not
// the controller's. The callers use nullptr as their test for a foreign command.
const QLCommandEntry* qlFindCommand (int id)
{
    for (auto& entry : qlCommandTable)
        if (entry.id == id)
            return &entry;

    return nullptr;
}
}

//==============================================================================
void QLAppController::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // Added without a duplicate check, so an id must not be repeated within this block.
    for (auto id : qlCommandBlock)
        commands.add (id);

    // The check covers whatever the array already holds, including ids the caller put there, so an
    // id moved into the first block by mistake is still listed once.
    for (auto id : qlCommandsOnce)
        commands.addIfNotAlreadyThere (id);

    // Listed when a UCS vendor is present at the time of the call. getCommandInfo tests the vendor
    // again, so the command is disabled if it was listed earlier and the vendor is no longer
    // there.
    if (hasUCSVendor())
        commands.add (8381);
}

// The lock is a flag of the database object, not of the controller. With no database open there is
// nothing to lock, so the answer is false.
bool QLAppController::isSearchLocked() const
{
    return currentDatabase != nullptr && currentDatabase->searchWithinResults;
}

// With one record and no lock the answer is false, as there is nothing to narrow; with two records
// it is true; with one record and the lock on it is true again.
bool QLAppController::canToggleLock() const
{
    // Once locked the command stays available, so a lock that narrowed the list to one record
    // can always be released.
    return currentDatabase != nullptr && (isSearchLocked() || currentDatabase->recordCount() > 1);
}

// Without a database there is no search history to walk, so the null test comes before the
// database is asked.
bool QLAppController::canGoBack() const
{
    return currentDatabase != nullptr && currentDatabase->canGoBack();
}

// Fills in one command's description from its table row and the present state. Nothing is cached
// between calls, so a change of selection or permissions shows up as soon as JUCE asks again. The
// method changes no controller state, and it should stay that way, because JUCE may ask at any
// time and often.
void QLAppController::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* entry = qlFindCommand (commandID);

    // An unknown id leaves the result exactly as the caller passed it.
    if (entry == nullptr)
        return;

    // Zero stands for no database as well as for an empty list, so a test for records > 0 fails in
    // both cases.
    const int records = currentDatabase != nullptr ? currentDatabase->recordCount() : 0;
    const int selected = countSelectedRows();
    const bool database = currentDatabase != nullptr;
    // A dynamic_cast of a null pointer gives null, so this is false with no database open, and
    // true implies that a database is open.
    const bool server = dynamic_cast<MySQLHandler*> (currentDatabase.get()) != nullptr;
    // Without a permissions object the user counts as no administrator, and the may test below
    // refuses everything, so permission-bound commands stay disabled until permissions are there.
    const bool administrator = userPermissions != nullptr && userPermissions->isAdministrator();
    const bool serverLink = mysqlConnection != nullptr;
    const bool loaded = currentSound.metadata != nullptr;
    // The path is tested for being absolute first, since juce::File expects an absolute path and
    // asserts on a relative one. A sound whose file has been moved away since it was loaded fails
    // the last test.
    const bool loadedFileExists = loaded && juce::File::isAbsolutePath (currentSound.sourcePath)
                                  && juce::File (currentSound.sourcePath).existsAsFile();
    auto application = QLApplication::getInstance();
    auto& v5Prefs = application->v5Prefs;
    auto& values = application->valuePrefs;

    // Asks for a single named permission. The administrator flag is not considered here, so the
    // cases that let administrators through say so themselves.
    auto may = [this] (const char* permission)
    {
        return userPermissions != nullptr && userPermissions->checkPermission (permission);
    };

    // The administrator condition of a server database, or an open local one.
    const bool databaseAdmin = server ? administrator : database;

    // This sets the flags to 0, so it has to come before setActive and setTicked at the end, which
    // would otherwise be overwritten.
    result.setInfo (TRANS (entry->name), TRANS (entry->description), entry->category, 0);

    // Key code 0 marks an unused place and is passed over: Redo gets two key presses here, Undo
    // one and Show Dirty none.
    for (auto& key : entry->keys)
        if (key.keyCode != 0)
            result.addDefaultKeypress (key.keyCode, juce::ModifierKeys (key.modifiers));

    // These are the values for a command with no case below, such as 8240 or 8264: enabled and not
    // ticked. A case needs to assign just what differs.
    bool enabled = true;
    bool ticked = false;

    switch (commandID)
    {
        // These work on the library as a whole, so an open database is enough and no selection is
        // asked for.
        case 8196: case 8197: case 8256: case 12343: case 12454:
            enabled = database; break;
        case 8201:
            ticked = isSearchLocked();
            enabled = canToggleLock();
            break;
        case 8211: enabled = canGoBack(); break;

        // Deleting everything needs no selection, while removing selected records needs at least
        // one row as well as the same permission.
        case 8199: enabled = database && may ("deleteRecords"); break;
        case 8200: enabled = selected > 0 && database && may ("deleteRecords"); break;
        case 8208: case 8237: case 8267: case 8292: enabled = database && may ("scanSounds"); break;
        case 8233: enabled = selected > 0 && may ("embedMetadata"); break;
        case 8234: case 8303: enabled = selected > 0 && may ("batchTransfer"); break;
        // For a server database this asks for an administrator; for a local one it is enough that
        // it is open. With none open, both server and database are false and the commands are
        // disabled.
        case 8241: case 8257: case 8378: enabled = databaseAdmin; break;
        case 8245:
            enabled = database;
            ticked = content != nullptr && content->isFilterBrowserShown();
            break;
        case 8266: enabled = database && records > 0 && may ("dumpResults"); break;
        case 8268: enabled = selected > 0 && may ("editRecords"); break;
        // serverLink is the null test for mysqlConnection, so it must stay on the left of the &&.
        // Once connected, the command is disabled.
        case 8296: enabled = serverLink && ! mysqlConnection->isConnected(); break;
        case 8328: ticked = application->getBoolPreference ("lazyLoadMySQL", false); break;
        case 8330: case 8336: case 8380: case 8385: case 8235: enabled = selected > 0; break;
        // The folder of one particular sound is wanted, so two selected rows disable the command
        // just as none does.
        case 8342: enabled = selected == 1; break;
        case 8346: enabled = database && may ("editRecords") && selected > 0; break;
        case 8363: enabled = (bool) v5Prefs.getProperty ("useDaemon", false); break;
        case 8379: enabled = may ("editPlaylists") && playlistPillActive(); break;
        case 8381: enabled = hasUCSVendor() && selected > 0; break;
        case 8392: enabled = selected > 0 && database && may ("editRecords"); break;

        case 8219: enabled = database && records > 0; break;
        // The fallback true has to match the one perform uses for this key. With nothing stored
        // the tick is on, and the first toggle stores false; a fallback of false in perform would
        // store true and the tick would not move.
        case 8220: ticked = application->getBoolPreference ("selectionLink", true); break;
        case 8223: case 8224:
            // Both the view and the clearing of the history need at least one recorded play, and
            // the next two commands likewise need a mark.
            enabled = database && databaseOptions != nullptr && databaseOptions->hasAnyPlays(); break;
        case 8228: case 8229:
            enabled = database && databaseOptions != nullptr && databaseOptions->hasMarks(); break;
        case 8230: case 8231: case 8232:
            enabled = content == nullptr || selected > 0; break;

        case 8214:
            enabled = player != nullptr && player->hasFileReadyToPlay();
            ticked = player == nullptr || ! player->isPlaying();
            break;
        case 8218: ticked = (bool) v5Prefs.getProperty ("autoPlay", false); break;
        case 8221: ticked = application->getBoolPreference ("continuousPlay", false); break;
        // Both act on the file itself, so a loaded sound is not enough: its file must exist on
        // disk at this moment.
        case 8289: case 8290: enabled = loadedFileExists; break;
        case 8291: ticked = (bool) values.getProperty ("sumToMono", false); break;
        case 8340: ticked = (bool) loopValue.getValue(); break;
        case 8343: ticked = player != nullptr && (bool) player->skipSilence.getValue(); break;

        // Not while a job writes into the undo manager from its own thread.
        case 8286:
            enabled = resultsListModel != nullptr && resultsListModel->getUndoManager().canUndo() && ! isEditJobRunning(); break;
        case 8287:
            enabled = resultsListModel != nullptr && resultsListModel->getUndoManager().canRedo() && ! isEditJobRunning(); break;
        case 8388:
        {
            // Spellcheck works on the current field of the results list. No list model gives an
            // empty field name, which disables the command, and so does a field listed among the
            // system fields.
            const auto field = resultsListModel != nullptr ? resultsListModel->getCurrentField() : juce::String();
            enabled = selected > 0 && (administrator || may ("editRecords")) && field.isNotEmpty()
                      && ! application->getSystemFieldNames().contains (field);
            break;
        }

        case 8215:
            // Its switch on the main content is never turned on.
            enabled = false;
            ticked = (bool) values.getProperty ("spotAsRegion", false);
            break;

        case 8297: enabled = serverLink && selected > 0 && server; break;

        // An administrator passes even without the editRecords permission.
        case 8337: enabled = administrator || may ("editRecords"); break;
        // Combining needs two or more files; one file has nothing to be joined to.
        case 12444: enabled = selected >= 2; break;

        case 12427: case 12428: case 12429: case 12430: case 12431: case 12446: case 12452: case 12453:
            // The sampler takes the sound loaded in the player, so the test is for a loaded sound
            // and not for a selection.
            enabled = samplerLoader != nullptr && loaded; break;
        case 12441: ticked = (bool) v5Prefs.getProperty ("loadThroughDSP", false); break;

        default: break;
    }

    // JUCE keeps both states as bits of the flags, and the two calls change their own bit, so
    // their order does not matter.
    result.setActive (enabled);
    result.setTicked (ticked);
}

// Table membership is the whole test. Whether the command is enabled or was listed by
// getAllCommands plays no part, so 8381 is accepted without a UCS vendor too.
bool QLAppController::isControllerCommand (int commandID)
{
    return qlFindCommand (commandID) != nullptr;
}
