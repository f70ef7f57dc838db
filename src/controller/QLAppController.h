#pragma once

#include "controller/delegates/AppDelegate.h"
#include "controller/delegates/FilepathComponentListener.h"
#include "controller/loadedsound/playerAttributes.h"
#include "foundation/notifications/QLNotificationListener.h"
#include "mysql/client/MySQLConnection.h"
#include "network/daemon/QLUserPerms.h"
#include "sampler/presets/regions/QLFerriteRegionEmbedder.h"
#include "search/query/SearchCriterion.h"

#include "QLJuce.h"

#include <functional>

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class AdvancedFindWindow;
class AutomatorHolder;
class ForegroundWatcher;
class InternalPlaybackTimer;
class MySQLHandler;
class MyAdvancedFindComponentTestModel;
class QLAudioPlayerInterface;
class QLCFArray;
class QLCFDictionary;
struct QLControllerToolPanels;
class QLDatabaseController;
class QLDatabaseOptions;
class QLDAWSpot;
class QLDaemonHQ;
class QLFileXfer;
class QLFlexiProgressThread;
class QLListboxModel;
class QLMultiTagBrowserBase;
class QLMultiTagsDB;
struct MultiTagDBProvider;
class QLLuaCurl;
class QLSavedSearches;
class QLSQLiteController;
class QLSearchLogQueue;
class QLSynthLoaderThread;
class QLTreeView;
class QLWaveformReader;
class QLUsageMetrics;
class QLPrefPageFactory;
class QLPrefWindow;
class SubscriptionWatcher;
class QLAudioScannerThread;
class QLAudioScannerComponent;
class QLGenericPopoutWindow;
class TimerCallback;
class TrellisContent;

/**
    The application controller: the one object behind the main window. The views report to it
    (AppDelegate), it owns the current database controller and the two scratch databases, keeps
    the sound loaded into the audition player, answers the controller's commands and owns the
    tool windows that commands open.

    A process-wide singleton made on first use of getInstance and deleted by the main content
    through deleteInstance; once deleted it is never made again in the same run. It lives on the
    message thread: getInstance may be called from any thread, nothing else may.

    Construction installs the foreground watcher, starts the sampler loader, makes the saved
    searches, reads the UCS vendor script and starts the HTTP reachability check; initialise
    and setContent link it to the rest of the program (see there). Other issues add the
    command bodies, the searches, the database opening and the playback.
*/
class QLAppController : public juce::ActionListener,
                        public AppDelegate,
                        public juce::ApplicationCommandTarget,
                        public FilepathComponentListener,
                        public juce::AsyncUpdater,
                        public QLNotificationListener,
                        public juce::Timer,
                        public juce::ValueTree::Listener
{
public:
    enum DatabaseType
    {
        MySQLDatabase = 2,
        SQLiteDatabase = 3,
        NoDatabase = 4
    };

    using SharedDatabase = boost::shared_ptr<QLDatabaseController>;

    /** Makes a waveform reader load a sound's overview on the message thread. */
    class WaveformCallbackMessage;

    //==============================================================================
    /** The controller, made on first use; null once it has been deleted (with a logged
        assertion) and while its constructor runs. */
    static QLAppController* getInstance();
    /** The controller when it exists; never makes one. */
    static QLAppController* getInstanceWithoutCreating();
    /** Deletes the controller under the singleton lock and clears the instance. */
    static void deleteInstance();
    /** Lets getInstance make a controller again after one was deleted: for tools and tests
        that need more than one controller in a process. */
    static void permitNewInstance();

    ~QLAppController() override;

    //==============================================================================
    // Initialisation with the main content.

    /** Links the controller to the player, the permissions, the preference trees, the option
        tables and the scratch databases; called once, before setContent. */
    void initialise();
    /** Attaches the main content and makes the results list model over its table. */
    void setContent (TrellisContent* content);
    TrellisContent* getContent() const noexcept  { return content; }
    QLListboxModel* getResultsListModel() const noexcept  { return resultsListModel.get(); }

    juce::ValueTree getSavedSearchesTree() const;
    void saveSearch (const juce::String& name, const juce::var& request);
    /** Runs the filter row's search request with its filter list: a void request ends the
        current search (the result list is emptied); any other is logged as "Search:" with its
        JSON and becomes the current database's search. Nothing without a database. */
    void runSearch (const juce::var& request, const juce::var& filterList);

    /** Sets the results-drag flag and answers its previous value (0 or 1). */
    int beginResultsDrag();

    /** The overview blocks of a path stored on the shared MySQL server; none until the server
        controller keeps overviews. Any thread may ask. */
    juce::Array<boost::shared_ptr<juce::MemoryBlock>> getServerWaveformData (const juce::String& path) override;

    /** The command manager the commands register with (set by the start-up code). */
    void setCommandManager (juce::ApplicationCommandManager* manager)  { commandManager = manager; }

    //==============================================================================
    // The current database.

    SharedDatabase getDatabaseController() const  { return currentDatabase; }
    DatabaseType getDatabaseType() const;
    /** Makes the controller current (null closes) and announces it through databaseSelected. */
    void setCurrentDatabase (SharedDatabase database);

    //==============================================================================
    // Opening, closing and creating the current library (QLAppControllerOpening.cpp).

    /** Keeps the result list, search text and request of the current library for its next
        opening (with the content attached), announces databaseSelected (null, previous type)
        and releases the library. Nothing without a library. */
    void closeDatabase();
    /** Closes the current library and opens the named one: for SQLiteDatabase the file of that
        name (no extension) in the Databases folder, for MySQLDatabase the server's database on
        the shared connection. Logs "Open Database:" with the name; on success the library
        becomes current, is remembered first in displayPrefs dbAccess (at most 50), announced
        ("dbChanged") and lists every record (a local one), its recalled list (recallDataset) or,
        after an unfinished scan of it, its 5 newest records. A failed selection shows
        "Database error" and leaves no library open; kinds other than 2 and 3 open nothing. */
    bool openDatabase (const juce::String& name, DatabaseType type);
    /** Closes the current library, makes a new one from the template (identity written when
        the customisation names a library; the template's facet-panel fields stored) and opens
        it. False for an empty template, a kind other than 2 and 3, or a failed creation. */
    bool createDatabase (const juce::String& name, const juce::String& templateName, DatabaseType type);
    /** The server permissions of the named library from the Lua function getPermissions (name,
        server user name): its flag becomes librarianAccess, its table the current entry. A
        failing or ill-formed answer grants nothing (no full access, no entry) and posts an
        "ERROR" alert. False then, and when there is no such function. */
    bool runPermissionScript (const juce::String& name);
    /** The identity text of a library made under a customisation: the signed 32-bit string
        hash of its UUID followed by the library name. */
    static juce::String makeLibraryIdentity (const juce::String& uuid, const juce::String& libraryName);
    /** The library's folder in the support folder's "Lucene" folder, which crash recovery
        deletes; none for a name that could reach "Lucene" itself or leave it. */
    static juce::File getLibraryIndexFolder (const juce::String& name);
    /** The non-empty field names that the template's databaseOptions:getFilterBrowser gives. */
    static juce::StringArray getTemplateFilterBrowserFields (const juce::String& templateName);
    /** The current library's column names in the saved field order (v5Prefs "fieldOrder"),
        kept from the opening until the library closes; null without a library. */
    std::shared_ptr<juce::StringArray> getOrderedColumnNames();
    /** Runs `require "startupscript"` in the main Lua state; a failure is only logged, as
        "[ ERROR ] 1:" and the message, a success as "The start-up script has run". The Lua
        stack is emptied afterwards. */
    void runStartupScript();
    /** Fills the start-up and main-content hooks with the controller's own calls (the program's
        application object as it initialises, and tests that run the window with a real
        controller). Never from a static initialiser: the hooks' own statics may be made after it
        and empty them again. */
    static void installProgramHooks();
    // Workflow runs: the runner's hooks (QLAppControllerWorkflowHooks.cpp)
    /** Fills the workflow runner's hooks (permissions, rows, undo manager, database, player,
        refresh) with the controller's own calls; installProgramHooks calls it. */
    static void installWorkflowHooks();
    // Main content's control and service callbacks (QLAppControllerContentServices.cpp).
    /** Fills TrellisContentServiceHooks with this controller's operations (installProgramHooks
        calls it). */
    static void installContentServiceHooks();
    /** The spotting panel's reload: the results model drops its pending work, the table is
        refreshed and the database-replaced announcement goes out. */
    void reloadDatabase();
    SharedDatabase getRamDatabase() const   { return ramDatabase; }
    SharedDatabase getSpotDatabase() const  { return spotDatabase; }

    //==============================================================================
    // Service hooks.

    /** The HTTP command server's assignment: each name gets the value of the same index on
        every selected record, as one undoable change per record. False, with nothing changed,
        without the edit right or when the arrays differ in length. Empty names, names that
        begin with "_" and the file-property fields are skipped. */
    bool assignFieldsToSelection (const juce::StringArray& names, const juce::StringArray& values);
    /** The metadata of the selected records, or of the loaded sound when nothing is selected;
        an empty pointer when there is neither. */
    boost::shared_ptr<QLCFArray> getSelectedMetadata();
    juce::ValueTree getTouchedParameters();
    void toggleMetadataTab();

    /** Shows the ids as the result list under the title (a "vector" request). Nothing for an
        empty list. */
    void showRecordList (const juce::String& title, const std::vector<int>& ids, int order);
    /** Asks the question under the title (OK / Cancel) and, on OK, shows the ids as the result
        list under listTitle. Nothing for an empty list. */
    void offerRecordList (const std::vector<int>& ids, const juce::String& title, const juce::String& question,
                          const juce::String& listTitle);
    /** Show Dirty: the records changed since they were embedded, as a record-list pill "Dirty";
        with none, the list stays and a bubble says so. */
    void showDirtyRecords();
    /** Empties the search box when no pill of the filter row holds a term. */
    void clearSearchBoxWithoutTerm();

    /** A plain message box (OK only); jobs bind it with their texts and post it to the
        message thread. */
    static void showAlertCallback (const juce::String& title, const juce::String& text);

    /** The server keep-alive: pings the shared connection when there is one (the answer is
        not used; a dead link shows at the next real request). */
    void pingServerConnection();

    /** A bubble with the text at the side tabs, removed by a click. */
    void showBubbleMessage (const juce::String& text);
    /** A bubble with the text pointing at a screen position; with removeOnClick a click
        anywhere removes it. Replaces the bubble shown before. */
    void showBubbleMessage (const juce::String& text, int screenX, int screenY, bool removeOnClick);
    juce::String getBubbleText() const  { return bubbleText; }
    /** Puts the bubble away when it shows (Escape in the main window); whether it showed. */
    bool dismissBubbleMessage();

    /** The loaded sound. */
    const playerAttributes& getPlayerAttributes() const noexcept  { return currentSound; }
    /** A new shared reference to the loaded sound's record; null when none is loaded. */
    boost::shared_ptr<QLCFDictionary> getCurrentSoundRecord() const  { return currentSound.metadata; }
    void setPlayerAttributes (const playerAttributes& sound);
    void setPlayer (QLAudioPlayerInterface* playerToUse)  { player = playerToUse; }
    QLAudioPlayerInterface* getPlayer() const noexcept  { return player; }
    /** The reader of the loaded sound's overview (shared with the messages that use it). */
    boost::shared_ptr<QLWaveformReader> getWaveformReader() const  { return waveformReader; }

    QLUserPerms::Ptr getUserPermissions() const  { return userPermissions; }
    juce::ValueTree getUCSVendor() const  { return ucsVendor; }
    bool hasUCSVendor() const;
    bool isSearchLocked() const;
    bool canToggleLock() const;
    bool canGoBack() const;

    ForegroundWatcher* getForegroundWatcher() const noexcept  { return foregroundWatcher.get(); }
    QLSynthLoaderThread* getSamplerLoader() const noexcept    { return samplerLoader.get(); }
    QLUsageMetrics* getUsageMetrics() const noexcept          { return usageMetrics.get(); }
    juce::ValueTree getRecSettings() const                    { return recSettings; }
    /** True while the HTTP reachability check is waiting for its answer. */
    bool isCheckingHTTP() const;

    //==============================================================================
    // Playback and selection (QLAppControllerPlayback.cpp): the one current sound, how a row
    // or a chosen item becomes it, the transport and the in/out point and pitch edits. All on
    // the message thread; each step that needs the content, the player, a database or the
    // sound's metadata is skipped without one.

    /** Called by the playback timer every 50 ms while a sound plays: the read-outs, and at the
        end of the sound continuous play or the return to the in point. */
    void playbackTick();
    /** Maps the stored row to a record id (-1 for none) and selects it, loading it when the
        preference "selectionLink" is on. */
    void loadSelection();
    /** Fetches the record and, with load, makes it the current sound; the content's artwork
        panel gets its metadata either way. */
    void selectRecord (int recID, bool load);
    /** Shows again the record the panels show, read as the library now holds it, without
        touching the player: every edit ends with it, whichever path it came by. */
    void showStoredRecordAgain();
    /** Loads the current sound into the player and starts its overview read. */
    void loadPlayerSound();
    /** Drops the overview of the sound before (its reader and channels) and the position and
        duration it showed; the duration becomes the current sound's. */
    void clearShownOverview();
    /** An item chosen in the spotting panel or the transfer history: unselects the results
        (handling that change first), loads the item and plays it from its in point. */
    void playChosenItem (const playerAttributes& sound);
    void play();
    void playFromInPoint();
    void togglePlay();
    /** Moves a playing sound by the seconds (kept within the file) and plays. */
    void skip (float seconds);
    void locateAndPlay (float fraction);
    void stopPlayback();
    bool hasFileReadyToPlay();
    void setPlayLimits (float startFraction, float endFraction, bool flag);
    /** Edits the current region; a spot-list sound's edits are stored 200 ms after the last. */
    void setInOutPoints (float inPoint, float outPoint, bool playNow);
    /** Edits the current pitch, kept within 0.01..5. */
    void setPitch (float ratio);
    float getInPoint() const;
    float getOutPoint() const;
    void updateDurationLabel (float inPoint, float outPoint);
    void refreshDurationLabel();
    InternalPlaybackTimer& getPlaybackTimer();
    void clearPlayer();
    /** Command "Select Next Library": the first later row whose Library differs. */
    void selectNextLibrary();
    void refreshAfterEdit (bool removeOrphanTags);
    void refreshFacetsAfterEdit (const juce::StringArray& fieldNames);
    /** The results table's selected rows; empty without content. */
    juce::SparseSet<int> getSelectedRows() const;
    /** The spot-list tree whose items spot-list sounds come from (the content's spotting panel). */
    void setSpotTreeView (QLTreeView* tree)  { spotTreeView = tree; }
    /** The path or URL under which a stored file can be read now; empty when there is none.
        Remote audition asks the URL generator first (not kept yet), then the relinked local
        file; local audition keeps an http path, else tries the relink lookups in turn. */
    juce::String lookupSourcePath (const juce::String& storedPath, bool asURL);
    /** Whether sounds stream from the server (v5Prefs "useHTTP" or "useS3"). */
    bool isRemoteAudio() const;
    /** The overview blocks last delivered, whatever sound they belong to. */
    const juce::Array<boost::shared_ptr<juce::MemoryBlock>>& getLastOverviewChannels() const  { return lastOverviewChannels; }

    //==============================================================================
    // Searches and filters (QLAppControllerSearch.cpp) and the tag browser's provider
    // (QLAppControllerTags.cpp). Every entry point does nothing without a current database,
    // except the search history of searchForTerms; all run on the message thread.

    /** Hands the filter to the filter row, replacing every filter unless the search is locked. */
    void applyFilter (const juce::var& filter);
    /** Unlocks the search, then replaces every filter by this one. */
    void replaceFilter (const juce::var& filter);
    /** Adds the filter to the existing ones whatever the lock. */
    void addFilter (const juce::var& filter);
    /** Removes every text-term pill; the filter row then searches again. */
    void removeTermFilters();
    /** Turns searching within the results on or off; turning it on captures the current ids. */
    void setSearchLock (bool locked);
    /** Undoes one search step and shows that step's pills again without a new search step. */
    void goBack();
    /** Fires resultSetSignal with the result ids (withResults) or an empty pointer; only while
        a multi-tag database listens. */
    void emitResultSet (bool withResults);
    /** The Advanced Find window's result: the criteria become one advanced filter. Empties the
        array. */
    void showAdvancedFindResults (SearchCriteria& criteria);
    /** Searches the text together with the criteria; nothing for no criteria. Empties the array. */
    void searchTextWithCriteria (const juce::String& text, SearchCriteria& criteria);
    /** Shows the records touched since the time (milliseconds since 1970). */
    void showTouchedSince (double time);
    void filterByFolder (const juce::String& folderPath);
    void filterByLoadedFolder();
    void searchArtwork (const juce::String& hash);
    void excludeArtwork (const juce::String& hash);
    /** The facet panel's linked search: the ids become the result list, unlocked. */
    void showFilterBrowserResults (boost::shared_ptr<std::vector<int>> recIDs);
    /** Makes field = value the facet panel's only selection (no pill). */
    void setSideFilter (const juce::String& field, const juce::String& value);
    void searchLyrics (const juce::String& text);
    /** Restarts the facet panel's refresh timer when the panel is showing. */
    void scheduleFilterBrowserRefresh();
    /** Waits until the search log rows of the searches so far are written (they are written
        behind the searches, on a thread of their own); false when the time ran out. */
    bool waitForSearchLog (int timeoutMilliseconds = 5000);

    /** Builds the tag browser's provider for the database: over its multi-tag file when one
        opens, else over the database controller's own tag operations. A server database gets
        none. The browser may be null (the provider is then only kept). */
    void attachMultiTags (SharedDatabase database, QLMultiTagBrowserBase* browser);
    /** The "Multitag Builder" job: rebuilds the current library's multi-tag file and rewires. */
    void runMultitagBuilder();
    /** The tag browser to rewire after a build (the main content's, when it has one). */
    void setTagBrowser (QLMultiTagBrowserBase* browser)  { tagBrowser = browser; }
    /** The provider made by the last attachMultiTags; empty for a server database. */
    boost::shared_ptr<MultiTagDBProvider> getTagProvider() const  { return tagProvider; }
    QLMultiTagsDB* getMultiTagsDatabase() const noexcept  { return multiTagsDatabase.get(); }

    //==============================================================================
    // The database list, the start-up script's server functions (QLAppControllerDatabaseList.cpp)
    // and the result status with the filter browser's fields (QLAppControllerStatus.cpp).

    /** The prefix that marks a server database in database lists: "Ω" and one space. */
    static const juce::String serverDatabaseMarker;
    /** True for a display name that starts with the marker, space included ("Ωmega" is local). */
    static bool isServerDatabaseName (const juce::String& displayName);
    /** The databases to offer: with refresh, rebuilt from the connected server (marked, and for a
        restricted user only the permitted ones) and the Databases folder's "*.sqlite" files, in
        the saved database order; temp "dbList" gets them in discovery order. Without refresh the
        cached list, null before the first refresh. */
    std::shared_ptr<juce::StringArray> getDatabaseList (bool refresh);
    /** Connects the shared server connection; the error text, empty on success. */
    juce::String connectToServerDatabase (const juce::String& host, const juce::String& user,
                                          const juce::String& password, const juce::String& socketName);
    /** The directory daemon's request to connect: a failure shows "MySQL Error". */
    void onDaemonServerConnect (const juce::String& host, const juce::String& user, const juce::String& password);

    /** The current database's results changed: pending rows reset, the status text, the first
        row and, with the flag, the filter browser. */
    void onResultsChanged (bool refreshBrowser);
    /** Rebuilds the filter browser's columns from displayPrefs "filterBrowserFields". */
    void refreshFilterBrowser();
    /** Lists every record of the current library: its first screen at once (a read that costs
        the same whatever the library holds) and, when the library holds more, the whole list
        once the library's reading connection has read it. The whole list is handed over only
        while the same library is current and nothing has replaced its first screen; it keeps
        the table's scroll position and selection. */
    void showWholeLibrary();
    /** Completes a whole-library listing still under way at once, on the library's own
        connection, for what works on the list as it stands (keeping it at closing, sorting,
        shuffling or removing from it); its background answer is then dropped. */
    void completeWholeLibraryNow();
    /** True from a first screen until the whole list it begins arrives or is dropped. */
    bool isWholeLibraryPending() const noexcept  { return wholeLibraryPending; }
    /** The most records a first screen holds: more than the tallest table shows at once. */
    int firstScreenRecords = 256;
    /** Refreshes the browser tab that is showing: the summary (the sub-search list) or the
        artwork; nothing for the other tabs. */
    void refreshSidePanel();
    /** The summary tab: the values of "subSearchField" among the current results (a field that
        is not a text column becomes "Category"), with the fields to choose from. */
    void refreshSubSearchList();
    /** The artwork tab: the artwork of the current results when "filterArtwork" is on, else
        the whole library's (kept when the tab already holds some). */
    void refreshArtworkBrowser();
    /** Stores a database's browser fields as filter0… in displayPrefs "filterBrowserPrefs",
        most recent first, at most 51 databases. */
    void storeFilterBrowserFields (const juce::String& uuid, std::shared_ptr<juce::StringArray> fields);
    /** The user picked the filter browser's columns. */
    void setFilterBrowserFields (std::shared_ptr<juce::StringArray> fields);
    /** After "dbChanged": the working field list takes the stored one of the database. */
    void restoreFilterBrowserFields();
    /** The status line above the results, as last set ("Found:3 in"). */
    juce::String getResultStatusText() const  { return resultStatusText; }
    /** The fields the last rebuild chose for the filter browser. */
    juce::StringArray getFilterBrowserColumns() const  { return filterBrowserColumns; }
    /** The row the selection code keeps; -1 after a result change. */
    int getStoredSelectedRow() const noexcept  { return currentRow; }
    // Command execution (QLAppControllerCommandsRun.cpp): what perform runs itself.

    /** True for the ids of the controller's command table. */
    static bool isControllerCommand (int commandID);
    /** Delete Database, after its confirmation: closes a local library and deletes its files
        in the Databases folder, namely those whose name without its last extension is the
        library's name (so "Music" leaves "Music.old.sqlite" alone). A name the SQLite
        controller would refuse deletes nothing. Answers the number of files deleted. */
    static int deleteLibraryFiles (const juce::String& name);
    /** Save Logs: with the log archive present, zips the support files, the recent crash
        dumps and the preferences (their passwords and secrets masked) into a chosen file. */
    void saveLogs();
    /** HTTP Test: fetches a typed http(s) URL (3 s to connect, 5 s in all) and tells the status,
        the error text and the final URL. */
    void runHTTPTest();

    // The commands' dialogs, windows and record walks (QLAppControllerCommandWindows.cpp). Each
    // answers a cancelled dialog, a missing library or a missing content by changing nothing.

    /** A command's modal window with what it edits: the options tree of the index fields, or
        the library list of the weighting. */
    struct CommandWindow
    {
        juce::Component& window;
        juce::ValueTree options;
        std::shared_ptr<juce::StringArray> libraries;
    };
    /** While set, runs the commands' modal windows in place of their modal loops and answers
        the modal result (non-zero for OK): tests edit what the window edits and answer. */
    std::function<int (const CommandWindow& shown)> modalWindowHook;
    /** Create a New Database: asks the name (unless the customisation fixes it), the template,
        a server database (to a connected administrator) and local-language fields (for other
        user-interface languages), then closes the current library and creates the new one. */
    void createNewDatabaseFromDialog();
    /** Connect to Server Database: the server connection panel in a dialog, then the connection;
        a failure closes the shared connection and tells "MySQL Error". */
    void connectToServerFromDialog();
    /** Show Library Weighting: the Library facet's order edited in its window, stored on OK. */
    void showLibraryWeighting();
    /** Change FullText Index: the searched fields ticked among the text columns, rebuilt on OK. */
    void changeFullTextIndex();
    /** Delete All Records after its confirmation; a library without a name keeps its marks and
        play history and announces no reload. */
    void deleteAllRecords();
    /** Remove Selected Records after its confirmation, from the last selected row up: rows
        without a record are skipped, a record that fails is logged and skipped, the marks and
        plays of removed records go, and the row above the topmost removed one is selected. */
    void removeSelectedRecords();
    /** Advanced Find: made once for the library and reused; closing the library releases it. */
    void showAdvancedFind();
    AdvancedFindWindow* getAdvancedFindWindow() const noexcept  { return advancedFindWindow.get(); }
    /** Show Metadata Workflows: the workflow window, made once and shown again. */
    void showWorkflowWindow();
    /** Connect to Tunequill: drops the catalogue connection and asks for a new one. */
    void connectToTunequill();
    bool hasTunequillConnection() const noexcept  { return tunequillState != nullptr; }
    /** Tag Selected: the selected results into the spot list's current folder. */
    void tagSelectedIntoSpotList();
    /** Assign Artwork: a chosen image for the selection; "Invalid Artwork" when unreadable. */
    void assignArtworkFromChooser();
    /** Dump Results to Text: exports the columns below. */
    void dumpResultsToText();
    /** The results table's visible columns in display order, without empty names and the
        picture columns ("Mark", "Artwork", "Waveform", "Colour", "Spectrogram"); empty without
        the content. */
    juce::StringArray getResultsExportColumns() const;
    /** Embed Selected: unloads the player and runs the embedding job behind its progress window. */
    void embedSelected();
    /** Undo and Redo of the results list: one transaction, orphan tags removed, reselected. */
    void undoOrRedoResultsEdit (bool redo);
    /** Log Running Apps: the running DAWs, then one log line per top-level window. */
    void logRunningApps();

    //==============================================================================
    // Audition operations of the main content's commands and handlers
    // (QLAppControllerAudition.cpp), on the message thread; each does nothing without a player.

    /** The player's position, as a fraction of the sound; 0 without a player. */
    float getPlayPosition();
    /** Moves the player to the loaded sound's in point when it has a file ready. */
    void locateToInPoint();
    /** Whether the player has a file ready to play. */
    bool playerHasFile();
    void setAuditionVolume (float volume);
    /** The overlay's selected regions, handed to the player: kept for the player's region
        playback; an empty set plays the whole sound (the play limits go back to 0..1). */
    void setRegionSelection (const juce::BigInteger& selection);
    juce::BigInteger getRegionSelection() const  { return regionSelection; }
    /** Clears the stored selected row and any selection load still pending. */
    void resetSelectionLink();
    /** The controller's state tree (the temp preference tree), which the sampler page follows. */
    juce::ValueTree getStateTree() const  { return temp; }

    //==============================================================================
    // Background scanning of watched folders (QLAppControllerFolderScanning.cpp).
    /** Stops any scan, then scans the library's valid subscription (empty name: the current
        library), 3 s later when delayed; the first start after a crash warns and starts nothing. */
    void subscribeToFolderScanning (const juce::String& databaseName, bool delayedStart);
    void startFolderScanner (SharedDatabase database, const juce::File& folder, bool delayedStart);
    void stopFolderScanner();
    /** The running scanner; null when none. */
    QLAudioScannerThread* getFolderScanner() const noexcept  { return folderScanner.get(); }
    /** Shows the scanner's results in the "Sync to Database" window, from their first level
        with more than one folder; nothing without a scanner or results. */
    void showSyncToDatabaseWindow();
    /** The Sync to Database window and its panel; null before the first showing. */
    QLAudioScannerComponent* getSyncPanel() const noexcept     { return syncPanel.get(); }
    juce::DocumentWindow* getSyncWindow() const noexcept;

    // Scans and text imports (QLAppControllerImports.cpp), on the message thread.

    /** Scans the files and folders into the current library, with the "scanSounds" right;
        into the RAM database it replaces that database's contents. */
    void scanSounds (const juce::StringArray& paths);
    /** Import Text and Remerge Text over a text file; a missing file only unloads the sound. */
    void importText (const juce::File& textFile);
    void remergeText (const juce::File& textFile);
    /** Import iTunes over an iTunes library file: the file is read into the scratch itunes.sqlite
        behind its progress window, the user picks playlists in the Playlist Picker, and each
        one picked is imported by an iTunes scan of its own. A file that is no regular file, or
        a library without playlists, says so and imports nothing. */
    void importITunes (const juce::File& libraryFile);
    /** Applies the clipboard's table ("Filename" and field columns) to the selected records,
        one undoable change per record; "Missing Headers" when the table names no file. */
    void remergeClipboard();
    /** The databases of the last database list that a scan may go into: not "RAM DB", and a
        server library only with the scan right in its permission entry (or for an unrestricted
        user); null when none is left. */
    std::shared_ptr<juce::StringArray> getScanTargetDatabases();
    /** The distinct Pathname values of the current library; null without one. */
    boost::shared_ptr<juce::StringArray> getDatabaseFolders();

    //==============================================================================
    // Transfers and spotting, the DAW session, batch transfer and relink, recall, mirror,
    // preference reactions and ident regions (QLAppControllerTransfers.cpp,
    // QLAppControllerDAWSession.cpp, QLAppControllerBatchTransfer.cpp, QLAppControllerRecall.cpp,
    // QLAppControllerMirror.cpp, QLAppControllerPreferenceReactions.cpp,
    // QLAppControllerIdents.cpp). Message thread only.

    /** Spot To DAW (importOnly false) / Bring Into DAW of the loaded sound: the files written,
        0 on failure. */
    int transferLoadedSound (bool importOnly);
    /** Transfers and spots the selected rows (the loaded sound when none); stops at the first
        transfer that writes nothing. Empties the row set when done. */
    void transferSelection (juce::SparseSet<int>& rows, bool importOnly);
    /** One file through the transfer window (made when empty) into the options' "xferPath"
        (valuePrefs when the options are invalid), spotted from spotIndex unless it is -1:
        the files written, 0 when the source or the folder is missing or nothing was written. */
    int transferFile (const juce::String& sourcePath, boost::shared_ptr<QLCFDictionary> metadata, int spotIndex,
                      juce::ValueTree options, boost::shared_ptr<QLFileXfer> transferWindow, QLDAWSpot* spotter);
    /** The player's monitor matrix as text, empty when none. */
    juce::String getMonitorMatrix() const;
    /** The player's pitch ratio, 1 without a player. */
    float getPitchRatio() const;
    /** No channel clears the matrix, one solos it, more set it; the loaded sound keeps it in
        "_monitormatrix" and a spot-database record or spot-list item stores it. */
    void setMonitorMatrix (const juce::BigInteger& channels);
    /** Copies a finished transfer into the server's transfer log while the server is connected
        (through the open server library's controller, else the connection's). */
    void logServerTransfer (const juce::String& umid, const juce::File& destination, const juce::String& destinationName,
                            boost::shared_ptr<QLCFDictionary> metadata);

    /** Re-reads the session folder of the DAW in "daw" (v5Prefs "autodetect" on) and adopts
        it as "xferPath"; at most once per 500 ms, never re-entered. */
    void sessionPathChanged();
    void steinbergSessionPathReceived (const juce::String& path);
    /** The item selected in REAPER as a sound of type 6 with its region; empty otherwise. */
    playerAttributes getReaperSelectedItem();
    /** Offers a Pro Tools session's audio attributes and "Audio Files" folder as the transfer
        settings; returns at once while another matching runs. */
    void matchProToolsSession (const juce::String& sessionPath);
    /** Answers whether this program is in front (the session detection asks it); when empty,
        the foreground watcher's test. Tests set it. */
    std::function<bool()> inFrontQuery;

    /** Batch Transfer (transferFiles false) and Transfer Files (true) over the selected rows. */
    void runBatchTransfer (bool transferFiles);
    /** Relink Selected Files: finds moved files by name under a chosen folder. */
    void relinkSelectedFiles();
    /** How many folder searches the last relink started. */
    int getRelinkFolderSearchCount() const noexcept  { return relinkFolderSearches; }

    /** A transferred file handed over by a second instance: loads its source with the
        transfer's region, pitch and plug-in rack. */
    void recallSourceFile (const juce::String& path);
    /** Brings the main window to the front (peer, focus, window manager). */
    void activateMainWindow();
    /** Reads a sound file's metadata for recall and the recording; when empty, QLAudioScanner.
        Tests set it. */
    std::function<boost::shared_ptr<QLCFDictionary> (const juce::File&)> fileMetadataReader;
    boost::shared_ptr<QLCFDictionary> readFileMetadata (const juce::File& file);
    /** Merges the dictionary into a sound file's metadata and writes it; when empty, the
        file's MetadataIO. Tests set it. */
    std::function<bool (const juce::File&, boost::shared_ptr<QLCFDictionary>)> fileMetadataWriter;
    bool writeFileMetadata (const juce::File& file, boost::shared_ptr<QLCFDictionary> metadata);

    /** Show Mirror(Batch Convert) Window: the settings panel, then the batch into a chosen
        folder. Modal. */
    void showMirrorWindow();
    /** While set, runs the mirror's progress job in place of its progress window (tests run
        its body on a thread and check the batch state meanwhile). */
    std::function<void (QLFlexiProgressThread& job)> batchRunHook;

    /** Finds the takes of the current sound in its overview blocks (the ident settings of
        extraPrefs) and shows them. */
    void detectIdents (const juce::Array<boost::shared_ptr<juce::MemoryBlock>>& channels);
    void captureRegion();
    void locateNextRegion();
    void locatePreviousRegion();
    // The edits, list commands, jobs over the selection, tool windows and Tag to Database:
    // the blocks from here down to the operations still to come.
    //==============================================================================
    // Edits and scripts over the selection (QLAppControllerEdits.cpp). Each edit is one
    // transaction of the results list model's undo manager; message thread unless told.

    /** The record ids of the selected result rows (ids above 0); null when no row is selected
        or no database is current. */
    boost::shared_ptr<juce::BigInteger> getSelectedRecIDs() const;
    /** The metadata panel's assign: the value into the field of every selected record ("" clears
        it), as the step "Edit Field"; needs "editRecords", or "userComments" for UserComments.
        Field and value reach the Lua hook as data, never as part of its source. */
    void assignMetadataToSelection (const juce::String& field, const juce::String& value);
    /** The metadata panel's link: a web or mail address ("a@b.c" becomes "mailto:a@b.c"). */
    void openLink (const juce::String& text);
    /** The body of Clear Artwork (any thread): Picture cleared on the selected records with
        ids above 0 as the step "Clear Artwork", then "MetadataChange" is posted. */
    void clearArtworkOfSelection (QLFlexiProgressThread* thread);
    /** The content's Clear artwork from Selected: the job behind its progress window. */
    void clearArtworkFromSelected();
    /** Runs the metadata script (a Lua module name) over the selected rows; afterwards unused
        tags are removed and the same rows are selected again. */
    void runScriptOnSelection (const juce::String& scriptName);
    /** The workflow window's fields: the text columns without FilePath and Pathname in the saved
        field order, then Temporary1 to Temporary4. Only while the window and a database exist. */
    void updateWorkflowFields();

    //==============================================================================
    // Edits' tool panels, list commands, export (QLAppControllerListCommands.cpp,
    // QLAppControllerExport.cpp).

    /** The tool windows' panels, made on first use. */
    QLControllerToolPanels& getToolPanels();
    /** Spellcheck Selection: the field of the rows (display order) in the spell-check window. */
    void spellCheckSelection (const juce::Array<int>& rows, const juce::String& field);
    /** The spell check's correction: the text into the record's field ("" clears it) as the
        step "SpellCheck Field"; field and text reach the Lua hook as data. */
    void applySpellCheckCorrection (int recID, const juce::String& field, const juce::String& text);
    /** Remove Selected From Playlist, after its question; false (asking nothing) without
        "editPlaylists" or without a playlist shown. */
    bool removeSelectionFromPlaylist();
    /** Match Column Widths to File's Metadata: each visible column fits the current record's
        text (+15, within 20..1000); a value that is the number 0 keeps its column. */
    void matchColumnWidths();
    /** Dump Results to Text: the columns (RecID first) of the selected rows, or of every result,
        into a chosen ".txt" file; from 101 rows with "Exporting Text" and Cancel. */
    void exportResults (std::shared_ptr<juce::StringArray> columnNames);
    /** The catalogue connector's records under a spot-list path: each "/" part a new folder
        (never reused), each record a spot item ("UNTITLED" without a Filename) stored as an
        asset and a track (pitch 0 becomes 1); a failed asset is logged and its track stored. */
    void addRecordsToSpotPath (const juce::String& folderPath, boost::shared_ptr<QLCFArray> records);

    /** Called with each progress window the controller opens on the message thread, once it
        shows (tests press its buttons). */
    std::function<void (juce::Component& window)> progressWindowShown;

    //==============================================================================
    // Jobs over the selection's files (QLAppControllerEmbedding.cpp).

    /** The file behind a stored path: the automatic lookups first, then the file linker's
        relink; a file that does not exist when neither finds one. */
    static juce::File resolveRecordFile (const juce::String& storedPath);
    /** The body of Embed Selected, on its progress thread: "embedscript" is loaded first (a
        failure is told as "ERROR" and touches no file); each selected record's metadata is
        embedded into its file, a success clears its dirty flag, "script error" ends the run, other
        failures are offered afterwards as "Embed Error". */
    void embedSelectedJob (QLFlexiProgressThread* thread);

    //==============================================================================
    // Tool windows and the selection's metadata from them (QLAppControllerToolWindows.cpp).
    // Each window is made once around a panel the controller keeps; closing only hides it.

    /** Show Metatag Editor: the editor over temp "metatags", offering the text columns of the
        database current when it was made (no FilePath, no Pathname). */
    void showMetatagEditor();
    /** Show UCS Tagger: the category chooser over temp "catids"; its type-ahead takes the focus. */
    void showUCSTagger();
    /** Combine Files to a New File: the combine dialog over the selected sounds. */
    void showCombineWindow();
    /** The metatag editor's change: "metatags.json" rewritten through a temporary file, so a
        failed write keeps the old lists (and is logged). */
    void saveMetatags (juce::ValueTree metatags);
    /** The UCS tagger's choice into every selected record as the step "UCS Assign" (from 200 rows
        behind a progress window); needs the administrator flag or "editRecords", else only
        "Permission Error" is shown. */
    void assignUCSToSelection (boost::shared_ptr<QLCFDictionary> category);
    /** While a job uses the undo manager from another thread (Undo and Redo are disabled). */
    bool isEditJobRunning() const;
    /** The combine dialog's sounds: the selected records by ascending id. */
    juce::Array<playerAttributes> getSelectedSounds();
    /** The combine dialog's end: a written file becomes the current sound (type 6, id -1) with
        no row selected. */
    void combinedFileReady (bool succeeded, const juce::File& file);
    /** Assign Artwork and image drops: the image file's artwork (with ShootDate when scanShootDate,
        GPS only when scanGeo) into each selected record, without an undo step; usage event 5. */
    void assignImageToSelection (const juce::Image& image, const juce::File& imageFile);

    //==============================================================================
    // Tag to Database (QLAppControllerTagToDatabase.cpp).

    /** Tag to Database: the panel's window, made once, shown or hidden in turn. */
    void showTagToDatabaseWindow();
    /** The databases the selection can be tagged into (as a scan: never "RAM DB", a server
        library only with "scanSounds" for it); empty pointer for none. */
    std::shared_ptr<juce::StringArray> getTagTargetDatabases();
    /** The panel's tag action: "Nothing selected" without a selection (0 written), else the
        copy behind "Tagging to Database"; answers the records written, -1 when it failed. */
    int startTagToDatabase();
    /** The copy's body (any thread): each selected record with the typed values into the
        target of "spotToDBdb", skipping (choice 2) or merging into (choice 1) existing records;
        a target that does not open is told as "Unable to open database" and writes nothing.
        Answers the records written (added or updated), -1 when the target did not open. */
    int tagToDatabase (QLFlexiProgressThread* thread, boost::shared_ptr<juce::BigInteger> selection);
    /** A database of the lists by display name: a server one ("Ω " and the name) only over the
        connected shared connection; null, with the reason in error when selecting it failed. */
    SharedDatabase openTagTarget (const juce::String& displayName, juce::String& error);

    //==============================================================================
    // The UCS metadata service over the selection (QLAppControllerServiceJobs.cpp).

    /** The service's base address: the UCS vendor script's `server`, else v5Prefs "ucsServer". */
    juce::String getUCSServiceAddress() const;
    /** Upload Metadata: with the vendor pattern set, the player is cleared and the selected
        files whose Manufacturer matches are uploaded ("Updating Metadata Server"); the other
        existing files are told as "Missing or Incorrect Manufacturer" and become the results. */
    void uploadSelectionMetadata();
    void uploadSelectionJob (QLFlexiProgressThread* thread, const juce::String& vendor);
    /** Lookup Metadata From Cloud: each selected file with a Manufacturer is looked up and the
        answer's changed fields applied as undo steps ("Updating From Metadata Server"). */
    void lookupSelectionMetadata();
    void lookupSelectionJob (QLFlexiProgressThread* thread);
    /** One lookup answer for the record (any thread, under the edit-job lock): technical fields
        and "_…Link" keys dropped, unchanged values skipped, a CatID completed from "catids". */
    void applyLookupAnswer (int recID, boost::shared_ptr<QLCFDictionary> current, boost::shared_ptr<QLCFDictionary> answer,
                            juce::ValueTree catids, std::atomic<bool>& changed);

    //==============================================================================
    // Overview building over the selection (QLAppControllerOverviewJobs.cpp).

    /** Precache (rebuild false) or Rebuild Waveforms for Selected behind "PreBuilding Overviews". */
    void buildSelectionOverviews (bool rebuild);
    /** Its body: each selected file's overview read (built when the cache lacks it; deleted
        first with rebuild), one at a time; Cancel ends it after the current file. */
    void buildSelectionOverviewsJob (QLFlexiProgressThread* thread, bool rebuild);
    /** Build Server Overviews for Selected (server libraries): the files handed to the server
        builder under the "Overview Builder" alert counting "Items Remaining:"; missing files are
        offered afterwards. */
    void buildServerOverviews();
    /** The server overview alert's last text. */
    juce::String lastServerOverviewMessage;

    //==============================================================================
    // The spot list shown as a database (QLAppControllerSpotDatabase.cpp), the database update
    // and test-scan jobs (QLAppControllerDatabaseUpdate.cpp) and the content's other requests
    // (QLAppControllerContentRequests.cpp). All on the message thread.

    /** The content's switch between the spot list and the library: stops playback, shows the
        spot database, or brings the stashed library back when one is stashed; announces
        databaseSelected once more and refreshes the command states. */
    void toggleSpotDatabase();
    /** Makes the spot database current and refills it from the content's spot-list tree, then
        lists it whole and fires databaseReloaded. */
    void showSpotDatabase();
    /** The spot database becomes current ("dbChanged"); the library that was current is kept
        aside (nothing is kept when none was, or the spot database already was). */
    void switchToSpotDatabase();
    /** The stashed library becomes current again ("dbChanged"); nothing when none is stashed. */
    void restoreStashedDatabase();
    /** Adds every spot item under the node to the spot database, with its folder path in
        SpottingFolderPath, and remembers which item each record came from. */
    void addSpotTreeToDatabase (QLSQLiteController& spotDatabaseController, juce::ValueTree node);
    /** True while the spot database is the current one. */
    bool isSpotDatabaseActive() const;
    /** The library record of a spot-list item (by its umid), else the metadata of its source
        file when that exists; null without a database or an umid. */
    boost::shared_ptr<QLCFDictionary> metadataForSpotItem (juce::ValueTree node);
    /** The library stashed while the spot database shows; null otherwise. */
    SharedDatabase getStashedDatabase() const  { return stashedDatabase; }

    /** Updating Database: the background scanner's stored records of the folders go into the
        current library (new ones added, known ones updated and left not dirty) inside one
        savepoint "subscriber" (SQLite), then databaseSelected fires and the records touched
        since the job began (less 5 s) are shown. Modal. */
    void updateDatabaseFromScan (boost::shared_ptr<juce::StringArray> folders);
    /** The body of Updating Database on the job's thread: each stored row written as above;
        rows without metadata are skipped. Answers the number of rows written. */
    int updateDatabaseJob (QLFlexiProgressThread& job, boost::shared_ptr<juce::StringArray> folders);
    /** Test Scanning: logs what the per-file gateway makes of every file under the folder;
        with repeat, pass after pass ("Iteration #n") until cancelled. Modal. */
    void runTestScan (const juce::String& folder, bool repeat);
    static void testScanJob (QLFlexiProgressThread& job, const juce::File& folder, bool repeat);
    /** While set, called with each of these two progress jobs just before its window runs
        (tests cancel through it). */
    std::function<void (QLFlexiProgressThread& job)> progressJobStartHook;

    /** Rename Screenset: the slot's label in v5Prefs "screensets" (slots made up to the index
        first), from a modal "Rename Screenset" dialog; Cancel changes nothing. */
    void renameScreenset (int slotIndex);
    /** Shows the file of the record at the row in the file manager (relinked when it moved);
        nothing without a database, a record or a file. */
    void revealRecordFile (int row);
    /** The spotting panel's selection: its records' artwork or lyrics in the content. */
    void showSpotSelectionArtwork (boost::shared_ptr<QLCFArray> records);

    // The server connection's permissions, keep-alive and transfer log
    // (QLAppControllerServer.cpp), the directory daemon (QLAppControllerDaemon.cpp), the update
    // check and web pages (QLAppControllerUpdateCheck.cpp) and dropped files
    // (QLAppControllerDrops.cpp). All on the message thread.

    using UpdateCallback = std::function<void (const juce::String& version, const juce::String& url,
                                               const juce::String& notes, const juce::var& response)>;
    /** Asks the update server (v5Prefs "updateCheckURL") for a newer version, synchronously
        (3 s to connect, 5 s in all); calls back when one is to be offered. Silent leaves out the
        "no new version" and "opted out" boxes; failures of the server are always silent. */
    void checkForUpdate (bool silent, UpdateCallback onNewVersion);
    /** "Update Available": on OK opens an "http..." url as it is, any other as a web API page
        (url + "?beta=1", valid 6 hours). */
    void offerUpdate (const juce::String& version, const juce::String& url, const juce::String& notes,
                      const juce::var& response);
    /** Opens a page of the web API (v5Prefs "webAPIURL") with an `access_token` valid for the
        seconds given, signed with the installation's token key; without a key the page opens
        without a token. */
    void openWebPage (const juce::String& pagePath, int validity);
    /** The address openWebPage opens (exposed for the tests and the log). */
    juce::String makeWebPageAddress (const juce::String& pagePath, int validity, juce::int64 nowSeconds) const;
    /** Connect to Daemon: modal; returns once answered and, after Connect, once started. */
    void connectToDaemon();
    /** The daemon client of the last attempt that connected; null before and after a failure. */
    QLDaemonHQ* getDaemonClient() const noexcept  { return daemonClient.get(); }
    /** The server controller of the last successful connection (null before). */
    boost::shared_ptr<MySQLHandler> getServerDatabase() const  { return serverDatabase; }
    /** The keep-alive timer of the server connection (null before the first connection). */
    TimerCallback* getKeepAliveTimer() const noexcept  { return keepAliveTimer.get(); }
    /** The streamed-audition log-in the daemon handed over. */
    juce::String getStreamUserName() const  { return streamUserName; }
    juce::String getStreamPassword() const  { return streamPassword; }

    //==============================================================================
    // The content's column list and its spot and reveal commands.

    /** temp "fieldList": the display names of the library's columns a user may pick (none
        with "_", none of the configuration's ignored fields); caches the ordered columns
        (QLAppControllerOpening.cpp). */
    void updateFieldList();
    /** The content's spot commands: over row numbers, or the loaded sound
        (QLAppControllerTransfers.cpp). */
    void spotRows (const juce::Array<int>& rows, bool bringOnly);
    void spotPlayerSound (bool bringOnly);
    /** The content's Reveal Selected File for one row. */
    void revealRowFile (int row)  { revealRecordFile (row); }

    //==============================================================================
    // Sampler slots and the engines' state kept in a record (QLAppControllerSamplerSlots.cpp,
    // QLAppControllerSoundData.cpp), all on the message thread.

    /** Load into Sampler Slot 1..8 (slot index 0..7): the loaded sound goes to the sampler
        loader, through the rack's chain when v5Prefs "loadThroughDSP" is on, and the sampler
        window opens on that slot. Nothing while a file conversion runs or without a loader. */
    void loadIntoSamplerSlot (int slotIndex);
    /** The loaded sound as a sampler load request (stops audition first): a private copy of its
        metadata with the monitor matrix and the current regions as "_Regions", and a source the
        loader can read. Blank (source type -1) when the sound has no path at all. */
    playerAttributes makeSamplerLoadRequest();
    /** The sampler engine announced a sound: it becomes the current sound, as source type 7. */
    void onSamplerSoundAnnounced (const playerAttributes& sound);
    /** Hands the record's "_ferriteProps" bytes (the loaded sound's record when null) to the
        player's sampler; with ferritePrefs "debug" also writes its "_ferriteMidi" into
        "ferrite.midi" of the sampler's library folder. Other kinds of value are ignored. */
    void loadFerriteProps (boost::shared_ptr<QLCFDictionary> record);
    /** Verifies the record's rack state (the loaded sound's record when null) and, when it
        verifies, shows the rack, clears it and loads the state. */
    void recallRackOfRecord (boost::shared_ptr<QLCFDictionary> record);
    /** A loaded sound carrying a sampler preset goes into sampler slot 1. */
    void loadFerritePresetOfLoadedSound();
    /** The overview's edited markers: kept in the loaded record's "_MarkerList" and, for a local
        WAV or BWF file, written into the file ("WAV Marker Error" when that fails). */
    void writeMarkersOfLoadedSound (juce::ValueTree markers);

    //==============================================================================
    // The main content's drops, drags, database menus and focus (QLAppControllerContentMenuHooks.cpp).
    /** Fills the content hooks of the file drags, the database menu and selector and the
        focus reaction; installProgramHooks calls it. */
    static void installContentMenuHooks();

    //==============================================================================
    // The preferences window (QLAppControllerPreferencesWindow.cpp): made on the first Show
    // Preferences and kept until the controller goes; each call shows or hides it.
    void togglePreferencesWindow();
    /** The window once made; null before the first toggle. */
    QLPrefWindow* getPreferencesWindow() const noexcept  { return preferencesWindow.get(); }
    /** After the user reordered the databases (the cached list is sorted again first) or the
        fields on the preferences pages; the views that show those lists follow these. */
    boost::signals2::signal<void()> databaseOrderChanged, fieldOrderChanged;
private:
    void applyDatabaseOrder();
    void applyFieldOrder();
    // Shared pointers so that this header needs no complete types.
    std::shared_ptr<QLPrefPageFactory> preferencePages;
    std::shared_ptr<QLPrefWindow> preferencesWindow;
    boost::signals2::scoped_connection preferencesSelectedConnection, preferencesReloadedConnection;
public:

    //==============================================================================
    // juce::ActionListener
    void actionListenerCallback (const juce::String& message) override;

    // AppDelegate
    void searchForTerms (const juce::String& text) override;
    void selectionChanged (int row) override;
    void loadRowAndPlay (int row) override;
    void playRowFrom (int row, double position) override;
    void startPlaybackVisualisation() override;
    void playWholeFile() override;
    void reservedOperation1() override {}
    void reservedOperation2() override {}
    void addFacetFilter (const juce::String& facet, const juce::var& value, bool direct) override;
    void setFacetFilter (const juce::String& facet, const juce::var& value) override;
    void advancedSearch (const juce::String& field, const juce::String& text) override;
    void sortOrderChanged (const juce::String& orderField, int direction) override;
    void creationDateQuery (const juce::String& text) override;
    void entryDateQuery (int time) override;
    void filesDropped (const juce::StringArray& paths) override;
    bool playlistPillActive() override;
    void metadataChanged (int recordId, const juce::var& oldValue, const juce::var& newValue) override;
    std::vector<boost::shared_ptr<juce::MemoryBlock>> fetchRemoteOverview (const juce::String& path) override;

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    // FilepathComponentListener
    void pathChanged (const juce::String& path) override;

    // juce::AsyncUpdater
    void handleAsyncUpdate() override;

    // QLNotificationListener
    void handleNotification (const juce::String& name, CFDictionaryRef dictionary) override;

    // juce::Timer
    void timerCallback() override;

    // juce::ValueTree::Listener
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    //==============================================================================
    // Signals, all fired on the message thread.
    boost::signals2::signal<void()> foregroundChangedSignal;
    boost::signals2::signal<void()> selectionChangedSignal;
    boost::signals2::signal<void (boost::shared_ptr<juce::BigInteger>)> resultSetSignal;
    boost::signals2::signal<void (QLDatabaseController*, DatabaseType)> databaseSelected;
    boost::signals2::signal<void (QLDatabaseController*)> databaseReloaded;
    boost::signals2::signal<void()> databaseChanged;

    /** While set, the foreground watcher does not re-read the DAW session. */
    bool isBatchRunning = false;

    //==============================================================================
    // Tool windows: made by the commands that open them and kept for reuse; each stores its
    // bounds under its key when the controller goes.
    std::unique_ptr<juce::DocumentWindow> workflowWindow, spotToDBWindow, compWindow, ucsWindow,
                                          metatagWindow, spellcheckWindow;

private:
    QLAppController();

    void foregroundActivated();
    /** The "dbChanged" announcement: remembers the library as the last opened one and fires
        databaseChanged. */
    void handleDatabaseChanged();
    // Opening's bookkeeping (QLAppControllerOpening.cpp).
    void recordDatabaseAccess (const juce::String& uuid);
    /** A server controller on the shared connection with its upload flag and its errors shown
        as "MySQL Error"; null while no server controller is installed. */
    SharedDatabase makeServerController();
    std::shared_ptr<juce::StringArray> orderedColumnNames;
    void storeTemplateFilterBrowserFields (const juce::String& uuid, const juce::String& templateName);
    void loadUCSVendor();
    void startHTTPCheck();
    void finishHTTPCheck (bool succeeded);
    void storeWindowBounds (const juce::String& key, juce::DocumentWindow* window);
    int countSelectedRows() const;
    /** Calls back with the record id of each selected row of the results table, in row order. */
    void forEachSelectedRecID (const std::function<void (int recID)>& callback) const;

    playerAttributes currentSound;
    QLUserPerms::Ptr userPermissions;
    TrellisContent* content = nullptr;
    QLTreeView* spotTreeView = nullptr;
    boost::shared_ptr<QLWaveformReader> waveformReader;
    std::unique_ptr<QLListboxModel> resultsListModel;
    QLAudioPlayerInterface* player = nullptr;
    QLFerriteRegionEmbedder regionEmbedder;
    SharedDatabase currentDatabase, ramDatabase, spotDatabase, stashedDatabase;
    QLDatabaseOptions* databaseOptions = nullptr;
    MySQLConnection::Ptr mysqlConnection;
    std::unique_ptr<TimerCallback> keepAliveTimer;
    int currentRow = -1;
    int shownRecID = -1;   // the record the panels beside the list show (selectRecord)
    juce::BigInteger regionSelection;   // the overlay's selected regions (QLAppControllerAudition.cpp)
    std::unique_ptr<InternalPlaybackTimer> playbackTimer;
    // Set while playRowFrom selects and loads its row: the selection change then neither
    // loads the row again nor lets autoplay start a second playback.
    bool rowPlayActive = false;
    juce::Array<boost::shared_ptr<juce::MemoryBlock>> lastOverviewChannels;
    void overviewReady (const juce::Array<boost::shared_ptr<juce::MemoryBlock>>& channels, const juce::String& path);
    void storePendingEdits();
    bool isLocalDatabase = true;
    juce::Value loopValue;
    juce::String serverUserName;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    juce::String bubbleText;
    std::unique_ptr<QLUsageMetrics> usageMetrics;
    std::unique_ptr<QLSynthLoaderThread> samplerLoader;
    // Sampler slots: the loader's progress reaches the page of the latest load only (declared
    // after the loader, so that it is cut before the loader goes).
    boost::signals2::scoped_connection samplerProgressConnection, samplerAnnouncementConnection, samplerLoadConnection;
    /** A verified rack state: shows the rack, clears it and loads the state (recall and the
        rack of a record alike). */
    void applyRecalledRack (boost::shared_ptr<QLCFArray> state);
    std::unique_ptr<QLSavedSearches> savedSearches;
    juce::ValueTree valuePrefs { "dummy" }, extraPrefs, temp;
    juce::ValueTree recSettings;
    bool resultsShownSinceOpen = false;
    // The whole-library listing under way (showWholeLibrary): each listing counts one, and the
    // answer of an older one is dropped.
    juce::uint32 wholeLibraryReads = 0;
    bool wholeLibraryPending = false;
    /** Shows the whole list that completes the first screen, as onResultsChanged would show a
        new list, but leaving the table's scroll position and selection. */
    void showWholeLibraryList (std::vector<int>& ids);
    /** The status line for the current results: "Found:" with their count and the pre-filters. */
    void showResultStatus();
    std::unique_ptr<ForegroundWatcher> foregroundWatcher;
    juce::CachedValue<bool> commitRegions;
    std::atomic<int> resultsDragFlag { 0 };
    juce::ValueTree ucsVendor;
    std::unique_ptr<QLLuaCurl> httpCheck;
    // Server connection, daemon and drops (QLAppControllerServer.cpp, QLAppControllerDaemon.cpp,
    // QLAppControllerDrops.cpp).
    boost::shared_ptr<MySQLHandler> serverDatabase;
    boost::signals2::scoped_connection transferLogConnection;
    std::unique_ptr<QLDaemonHQ> daemonClient;
    std::vector<boost::signals2::scoped_connection> daemonConnections;
    juce::String streamUserName, streamPassword;
    /** The server's permission table for the user's groups, else the permission script's word. */
    void settleServerPermissions (const juce::String& user);
    void installDroppedScripts (const juce::StringArray& paths, int& next, bool& cancelled);
    std::unique_ptr<SubscriptionWatcher> subscriptionWatcher;
    // Background scanning of watched folders (QLAppControllerFolderScanning.cpp).
    void installSubscriptionWatcher();
    /** Gives the content's scan indicator its two clicks: READY shows the results to
        synchronise, WAITING scans the current library again at once. */
    void attachScanIndicator();
    std::unique_ptr<QLAudioScannerThread> folderScanner;
    SharedDatabase folderScanDatabase;
    // The library whose subscription was last applied: an empty name applies it again.
    juce::String folderScanDatabaseName;
    bool folderScanCrashChecked = false;
    std::unique_ptr<QLAudioScannerComponent> syncPanel;
    std::unique_ptr<QLGenericPopoutWindow> syncWindow;
    boost::signals2::scoped_connection syncWindowConnection;
    juce::ApplicationCommandManager* commandManager = nullptr;
    boost::signals2::scoped_connection modelConnection, dragResetConnection;
    // The search and tag-provider state (see attachMultiTags).
    std::unique_ptr<QLMultiTagsDB> multiTagsDatabase;
    boost::shared_ptr<MultiTagDBProvider> tagProvider;
    QLMultiTagBrowserBase* tagBrowser = nullptr;
    boost::signals2::scoped_connection multiTagsResultConnection, tagBrowserRefreshConnection, tagLookupConnection;
    // Shared only so that this header needs no complete type: the controller alone holds it.
    std::shared_ptr<QLSearchLogQueue> searchLog;
    void logSearch (const juce::String& text, int count, bool locked);
    /** After an import: the results model's pending work is dropped and the table refreshed. */
    void refreshAfterImport();
    bool initialised = false;
    /** Sets the globals connectToMySQL and openServerDatabase, bound to this controller. */
    void registerStartupFunctions (struct lua_State* L);
    // The database list and result status (QLAppControllerDatabaseList.cpp, QLAppControllerStatus.cpp).
    std::shared_ptr<juce::StringArray> databaseNames;
    juce::String resultStatusText;
    juce::StringArray filterBrowserColumns;
    boost::signals2::scoped_connection resultsConnection;
    /** Makes the database current (or none) and follows its result changes; announces nothing. */
    void attachDatabase (SharedDatabase database);
    // The windows and connections the commands keep (QLAppControllerCommandWindows.cpp).
    std::shared_ptr<MyAdvancedFindComponentTestModel> advancedFindModel;
    std::shared_ptr<AdvancedFindWindow> advancedFindWindow;
    boost::signals2::scoped_connection advancedFindRelease;
    juce::Component::SafePointer<AutomatorHolder> workflowPanel;   // the lane, owned by workflowWindow
    boost::signals2::scoped_connection workflowFieldsConnection;
    struct LuaStateCloser { void operator() (struct lua_State* state) const; };
    std::unique_ptr<struct lua_State, LuaStateCloser> tunequillState;
    int runCommandWindow (const CommandWindow& shown);
    void showBubbleAt (const juce::String& text, juce::Rectangle<int> target, bool removeOnClick, int milliseconds = 0);

    // Transfers (QLAppControllerTransfers.cpp) and the preference reactions.
    bool prepareTransferPath();
    boost::shared_ptr<QLFileXfer> makeTransferWindow (juce::ValueTree options);
    void addMonitorMatrix (QLCFDictionary& metadata) const;
    void startRecording();
    void stopRecording();
    void loadSoundLater (const playerAttributes& sound);
    int relinkFolderSearches = 0;
    bool isProgramInFront() const;
    void showTransferPathBubble (const juce::String& text);
    void adoptSessionPath (const juce::String& path, const char* logLine);
    juce::ValueTree v5PrefsTree;
    // The tool windows' panels and the edit jobs' state (QLAppControllerListCommands.cpp): shared
    // only so that this header needs no complete type.
    std::shared_ptr<QLControllerToolPanels> toolPanels;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLAppController)
    JUCE_DECLARE_NON_COPYABLE (QLAppController)
};
