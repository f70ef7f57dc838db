#pragma once

#include "QLJuce.h"

#include <boost/signals2/connection.hpp>
#include <functional>
#include <memory>
#include <vector>

class QLAudioPlayerInterface;
class QLDatabaseController;
class QLUserPerms;
struct playerAttributes;
class QLListboxModel;
class TrellisContent;

/**
    What the main content asks of the application controller, which sits in a library above this
    one. The executable's main fills these in with the controller's own calls (tests fill them
    with stand-ins); an empty hook means "no controller" and the content goes without: no results
    model, no saved searches, no database announcements.
*/
struct TrellisContentHooks
{
    /** Takes the controller (making it) and prepares its state for the window. */
    std::function<void()> prepareController;
    /** Attaches the content to the controller, which makes and returns the results list model
        over the content's results table. */
    std::function<QLListboxModel* (TrellisContent*)> attachContent;
    /** The controller's saved-searches tree; invalid when it has none. */
    std::function<juce::ValueTree()> savedSearchesTree;
    /** Runs the filter row's search request with its list of filters. */
    std::function<void (const juce::var& request, const juce::var& filters)> runSearch;
    /** Connects to the directory daemon (the content asks 1500 ms after it was built). */
    std::function<void()> connectToDaemon;
    /** Tells the controller the audition volume, which it passes on to the player. */
    std::function<void (float)> setAuditionVolume;
    /** Connects a receiver to the controller's database announcements: the database now open
        (null for none) and its kind (2 server, 3 local, 0 none). */
    std::function<boost::signals2::connection (std::function<void (QLDatabaseController*, int)>)> connectDatabaseChanged;
    /** The URL or local path through which the player reaches a file; empty when none. */
    std::function<juce::String (const juce::String& path)> auditionSource;
    /** The next command target after the content (the controller). */
    std::function<juce::ApplicationCommandTarget*()> nextCommandTarget;
    /** The audition player; when empty the player singleton is used. */
    std::function<QLAudioPlayerInterface*()> player;
    /** The source type of the controller's current sound (-1 none, 0 library record, ...). */
    std::function<int()> currentSourceType;
    /** Refreshes the browser tab that is showing (the summary or the artwork) from the
        current results. */
    std::function<void()> refreshSidePanel;
    /** Makes the pill the search's only filter, leaving the add-filter mode; runs the search. */
    std::function<void (const juce::var& pill)> replaceFilter;
    /** Clears the side filter panel and sets its single filter field = value. */
    std::function<void (const juce::String& field, const juce::String& value)> setSideFilter;

    // Filter browser.
    /** Makes these record ids the result list (a click in the filter browser). */
    std::function<void (const std::vector<juce::uint32>& recIDs)> showFilterBrowserResults;
    /** Stores the filter browser's column fields, in their new order, and rebuilds its data. */
    std::function<void (const juce::StringArray& fields)> setFilterBrowserFields;
    //==============================================================================
    // The content's commands and audition handlers. Each empty hook makes its command do
    // nothing (a state that needs it reads off).

    /** The controller's user permissions; null when it has none (every right is refused). */
    std::function<QLUserPerms*()> userPermissions;
    /** Whether the controller has a current database. */
    std::function<bool()> hasDatabase;
    /** The sound loaded into the controller's player. */
    std::function<playerAttributes()> currentSound;
    /** Runs a search: the terms as rewritten for the search, then the text as typed. */
    std::function<void (const juce::String& terms, const juce::String& typed)> searchForTerms;
    /** The player's position (a fraction of the sound), its file and the loaded in/out points. */
    std::function<float()> getPlayPosition;
    std::function<bool()> playerHasFile;
    std::function<float()> getInPoint;
    std::function<float()> getOutPoint;
    std::function<void (float start, float end, bool flag)> setPlayLimits;
    std::function<void()> locateToInPoint;
    /** A click in the overview: the player goes there (and plays, as the preferences say). */
    std::function<void (float fraction)> locateAndPlay;
    /** The overview's selection as the current sound's in and out points; played at once when
        `play` is set. */
    std::function<void (float in, float out, bool play)> setInOutPoints;
    /** The controller's pitch operation (kept within 0.01..5 there). */
    std::function<void (float)> setPitch;
    /** Hands the overlay's selected regions to the player (empty plays the whole sound). */
    std::function<void (const juce::BigInteger&)> setRegionSelection;
    /** Clears the controller's stored selected row and its "selectionLink" state. */
    std::function<void()> clearSelectionLink;
    /** Controller operations of the commands. */
    std::function<void()> showPreferences;
    std::function<void()> showMirrorWindow;
    std::function<void (bool bringOnly)> spotPlayerSound;
    std::function<void (const juce::Array<int>& rows, bool bringOnly)> spotRows;
    std::function<void (int row)> revealRowFile;
    std::function<void (const juce::String& script)> runScriptOnSelection;
    /** Assigns the text to the field of the selected records, as one undo step (the metadata
        panel's edit mode commits through it). */
    std::function<void (const juce::String& field, const juce::String& text)> assignMetadataToSelection;
    /** The clear-artwork job; run on a progress thread by the content. */
    std::function<void()> clearArtworkFromSelected;
    /** Stores the request under the name in the saved searches. */
    std::function<void (const juce::String& name, const juce::var& request)> saveSearch;
    /** The controller's state tree (the sampler page follows its "pauseState"). */
    std::function<juce::ValueTree()> controllerState;

    // Screensets
    /** The open database's column names in field order; null with no database open. */
    std::function<std::shared_ptr<juce::StringArray>()> orderedColumnNames;

    //==============================================================================
    // File drops and drags, the database menus and the focus (TrellisContentDrops.cpp,
    // TrellisContentDatabaseMenus.cpp). Dropped files, sort changes and cell edits go through
    // the results model's AppDelegate instead.

    /** Whether the controller's current database is its spot database. */
    std::function<bool()> isSpotDatabaseCurrent;
    /** Releases the sound the player holds (the file is about to be dragged out). */
    std::function<void()> clearPlayer;
    /** Raises the controller's flag that result files were dragged out. */
    std::function<void()> markFilesDraggedOut;
    /** A bubble with the text pointing at a screen position. */
    std::function<void (const juce::String& text, int screenX, int screenY, bool removeOnClick)> showBubbleMessage;
    /** Puts away the controller's bubble when one shows; whether one did. */
    std::function<bool()> dismissBubbleMessage;
    /** The database names to offer (server ones marked "Ω "); with rescan rebuilt first. */
    std::function<std::shared_ptr<juce::StringArray> (bool rescan)> databaseList;
    /** Opens a database by name: type 2 server, 3 local. */
    std::function<bool (const juce::String& name, int type)> openDatabase;
    /** Connects a receiver to the controller's database-list changes. */
    std::function<boost::signals2::connection (std::function<void()>)> connectDatabaseListChanged;
    /** Whether this program owns the foreground window. */
    std::function<bool()> isInFront;
    /** The controller re-reads the DAW session and transfer path. */
    std::function<void()> sessionPathChanged;
    // Results list editing and context menu
    /** Refreshes the facets of fields the results list has just assigned (category choices). */
    std::function<void (const juce::StringArray& fields)> refreshAssignedFacets;

    // Main menu bar
    /** Asks the user for a new name of screenset index (0-based). */
    std::function<void (int index)> renameScreenset;
    /** Whether the controller names a metadata vendor (the upload command is offered). */
    std::function<bool()> hasMetadataVendor;

    static TrellisContentHooks& get();
};
