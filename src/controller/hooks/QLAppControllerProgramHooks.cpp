/*
 * Connects start-up, the main content, the HTTP command server, the preferences and the lyrics
 * window to the controller by filling their hook tables. Control comes back later, when one of
 * those parts calls a hook and the lambda finds the controller and forwards the call. Hooks that
 * use getInstanceWithoutCreating() must cope with null and return a fallback; those that use
 * getInstance() may make the controller. For the content, prepareController makes and initialises
 * the controller, and attachContent gives it the view. The remaining content hooks are installed
 * by the service, menu and workflow installers called from here.
 */
#include "controller/QLAppController.h"
#include "controller/delegates/QLPlaylistSpotting.h"

#include "app/startup/HQInitializer.h"
#include "app/hooks/QLStartupHooks.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/content/TrellisContent.h"
#include "scanning/dialogs/QLScannerDialog.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/QLBlockingHTTPServer.h"
#include "network/QLCurlConnector.h"
#include "network/QLHTTPCommandDelegate.h"
#include "network/http/QLHTTPServerHandle.h"
#include "scripting/mainstate/QLLua.h"
#include "tags/categories/QLMasterCategoryLuaList.h"
#include "widgets/prefs/QLPreferencesComponent.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "widgets/components/lyrics/QLJuceLyrics.h"

#include <boost/make_shared.hpp>
#include "controller/loadedsound/playerAttributes.h"

namespace
{
// The catalogue's playlists go into the spot lists through the controller's own insertion.
struct ControllerPlaylistSpotting : public QLPlaylistSpotting
{
    void addPlaylistToSpotList (const QLSpotPlaylist& playlist) override
    {
        // With no controller the playlist is dropped without a message.
        auto* controller = QLAppController::getInstanceWithoutCreating();
        if (controller == nullptr)
            return;
        // Null records are left out and the others keep their order: three records with a null in
        // the middle give an array of two. A playlist without records still reaches the
        // controller, as an empty array and not as null.
        auto records = boost::make_shared<QLCFArray>();
        for (const auto& record : playlist.records)
            if (record != nullptr)
                records->append (*record);
        controller->addRecordsToSpotPath (playlist.path, records);
    }
};
}

// None of the lambdas below captures this, so they stay valid after the controller that installed
// them is deleted and work with whichever controller exists when they are called.
void QLAppController::installProgramHooks()
{
    // Static because only its address is installed: the object has to outlive this call. It keeps
    // no state, so one serves every controller.
    static ControllerPlaylistSpotting playlistSpotting;
    QLPlaylistSpotting::installed() = &playlistSpotting;

    // Start-up and the main content sit in a library below the controller and reach it only
    // through these hooks.
    auto& hooks = QLStartupHooks::get();
    hooks.controllerExists = [] { return QLAppController::getInstanceWithoutCreating() != nullptr; };
    hooks.mainCommandTarget = []() -> juce::ApplicationCommandTarget*
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        if (controller == nullptr)
            return nullptr;
        // The content may not be set yet, so callers can get null even while the controller
        // exists.
        return controller->getContent();
    };
    hooks.deleteController = []
    {
        // A cancelled scan may have left a read hanging on a mount that stopped answering: the
        // exit waits a little for it, then leaves its thread to the end of the process.
        QLScannerDialog::waitForAbandonedPools (3000);
        // From here on getInstanceWithoutCreating() answers null and the hooks built on it use
        // their fallbacks. A hook that can still be called during shut-down should use that
        // lookup, since getInstance() may make a new controller.
        QLAppController::deleteInstance();
    };
    hooks.openLocalDatabase = [] (const juce::String& name)
    {
        auto* controller = QLAppController::getInstance();
        // Start-up opens SQLite databases only through this hook; the content's own openDatabase
        // hook is the one that chooses by type.
        return controller != nullptr && controller->openDatabase (name, SQLiteDatabase);
    };
    hooks.runStartupScript = []
    {
        if (auto* controller = QLAppController::getInstance())
            controller->runStartupScript();
    };
    hooks.recallSourceFile = [] (const juce::String& path)
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->recallSourceFile (path);
    };

    // Besides its own table this sets auditionSource in the content table that is filled further
    // down. No assignment below touches that entry, so it stays as set here.
    installContentServiceHooks();

    // The HTTP command server reaches the controller and the main content through its hooks;
    // the application object's handle then makes the one server.
    auto& http = QLHTTPCommandDelegate::hooks();
    http.commandTarget = [] (int commandId) -> juce::ApplicationCommandTarget*
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        if (controller == nullptr)
            return nullptr;
        // This one command is handled by the main content, which may be null; any other id, 8205
        // for instance, goes to the controller.
        if (commandId == 8204)
            return controller->getContent();
        return controller;
    };
    http.collectSelectedRecords = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // With no row selected this answers the record of the loaded sound, if there is one. When
        // there is nothing to answer the result is null, never an empty array.
        return controller != nullptr ? controller->getSelectedMetadata() : nullptr;
    };
    http.applyMetadataToSelection = [] (const juce::StringPairArray& fields)
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // Keys and values come from one pair array, so their lengths match as
        // assignFieldsToSelection requires. It skips empty names, names starting with "_" and file
        // properties: "_Flag" is dropped while the other fields are still written, and the answer
        // stays true. False means no controller or no permission to edit records.
        return controller != nullptr && controller->assignFieldsToSelection (fields.getAllKeys(), fields.getAllValues());
    };
    http.categoryTree = []
    {
        auto* lua = QLLua::getInstance();
        // If the presets have no child named "Category" the lookup gives an invalid tree, the same
        // answer as without a Lua state.
        return lua != nullptr ? QLMasterCategoryLuaList::buildTagPresets (lua->getLuaState()).getChildWithProperty ("name", "Category")
                              : juce::ValueTree();
    };
    http.assignmentForChoice = [] (const juce::String& choice)
    {
        auto* lua = QLLua::getInstance();
        return lua != nullptr ? QLMasterCategoryLuaList::getAssignmentForChoice (lua->getLuaState(), choice)
                              : juce::StringPairArray();
    };
    // The command hooks above are filled first, so a server made by this factory finds them in
    // place.
    QLHTTPServerHandle::installFactory ([] { return std::make_shared<QLBlockingHTTPServerImpl>(); });
    QLNetworkServices::install();
    QLPreferencesComponent::copyHttpServerToken = [] { QLBlockingHTTPServerImpl::copyAccessTokenToClipboard(); };
    QLPreferencesComponent::httpServerState = [] { return QLBlockingHTTPServerImpl::stateText(); };

    auto& content = TrellisContentHooks::get();
    content.orderedColumnNames = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr ? controller->getOrderedColumnNames() : nullptr;
    };
    content.prepareController = []
    {
        // The commands go to the global manager, so that the stored key mappings, which the
        // main window applies after the content is built, find them.
        auto* controller = QLAppController::getInstance();
        // The manager is set before initialise() runs, so that initialise() already finds it.
        controller->setCommandManager (HQInitializer::getCommandManager());
        controller->initialise();
    };
    content.attachContent = [] (TrellisContent* view)
    {
        auto* controller = QLAppController::getInstance();
        // The view is handed over before the list model is asked for, so the model returned is the
        // one the controller holds with this view in place.
        controller->setContent (view);
        return controller->getResultsListModel();
    };
    content.connectToDaemon = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->connectToDaemon();
    };
    content.savedSearchesTree = [] { return QLAppController::getInstance()->getSavedSearchesTree(); };
    content.runSearch = [] (const juce::var& request, const juce::var& filters)
    {
        QLAppController::getInstance()->runSearch (request, filters);
    };
    content.setAuditionVolume = [] (float volume) { QLAppController::getInstance()->setAuditionVolume (volume); };
    content.connectDatabaseChanged = [] (std::function<void (QLDatabaseController*, int)> receiver)
    {
        // The wrapper turns the controller's nested DatabaseType into a plain int, so the content
        // can receive the change without knowing the controller class. The receiver is copied into
        // the slot and lives as long as the connection.
        return QLAppController::getInstance()->databaseSelected.connect (
            [receiver] (QLDatabaseController* database, QLAppController::DatabaseType type) { receiver (database, (int) type); });
    };
    content.nextCommandTarget = []() -> juce::ApplicationCommandTarget* { return QLAppController::getInstanceWithoutCreating(); };
    content.refreshSidePanel = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->refreshSidePanel();
    };
    // The search box's suggestions.
    content.replaceFilter = [] (const juce::var& pill) { QLAppController::getInstance()->replaceFilter (pill); };
    content.setSideFilter = [] (const juce::String& field, const juce::String& value)
    {
        QLAppController::getInstance()->setSideFilter (field, value);
    };
    content.showFilterBrowserResults = [] (const std::vector<juce::uint32>& recIDs)
    {
        // The ids are copied into a shared vector, so the caller's list may go away after the
        // call. Each is converted from unsigned to int, which keeps values up to 2147483647. An
        // empty list gives an empty vector, not null.
        auto ids = boost::make_shared<std::vector<int>> (recIDs.begin(), recIDs.end());
        QLAppController::getInstance()->showFilterBrowserResults (ids);
    };
    content.setFilterBrowserFields = [] (const juce::StringArray& fields)
    {
        QLAppController::getInstance()->setFilterBrowserFields (std::make_shared<juce::StringArray> (fields));
    };
    // The lyrics window's search box.
    QLJuceLyrics::searchLyricsHook() = [] (const juce::String& text)
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->searchLyrics (text);
    };
    // The content's commands and audition handlers.
    content.userPermissions = []() -> QLUserPerms*
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // The pointer is borrowed from the controller: fetch it again for each use instead of
        // keeping it. Null means either no controller or no permissions set.
        return controller != nullptr ? controller->getUserPermissions().get() : nullptr;
    };
    content.hasDatabase = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr && controller->getDatabaseController() != nullptr;
    };
    content.currentSound = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // The sound is returned by value, so callers always get an object; without a controller it
        // is a default-made one.
        return controller != nullptr ? controller->getPlayerAttributes() : playerAttributes();
    };
    // The hook's signature carries a second string, which this handler leaves unused: only the
    // terms reach the controller.
    content.searchForTerms = [] (const juce::String& terms, const juce::String&)
    {
        QLAppController::getInstance()->searchForTerms (terms);
    };
    // The transport entries from here on go through getInstance() and use its result directly,
    // with no fallback value. They are meant for a time when the controller is already set up.
    content.getPlayPosition = [] { return QLAppController::getInstance()->getPlayPosition(); };
    content.playerHasFile = [] { return QLAppController::getInstance()->playerHasFile(); };
    content.getInPoint = [] { return QLAppController::getInstance()->getInPoint(); };
    content.getOutPoint = [] { return QLAppController::getInstance()->getOutPoint(); };
    content.setPlayLimits = [] (float start, float end, bool flag) { QLAppController::getInstance()->setPlayLimits (start, end, flag); };
    content.locateToInPoint = [] { QLAppController::getInstance()->locateToInPoint(); };
    content.locateAndPlay = [] (float fraction) { QLAppController::getInstance()->locateAndPlay (fraction); };
    content.setInOutPoints = [] (float in, float out, bool play) { QLAppController::getInstance()->setInOutPoints (in, out, play); };
    content.setPitch = [] (float ratio) { QLAppController::getInstance()->setPitch (ratio); };
    content.setRegionSelection = [] (const juce::BigInteger& selection) { QLAppController::getInstance()->setRegionSelection (selection); };
    content.clearSelectionLink = [] { QLAppController::getInstance()->resetSelectionLink(); };
    content.controllerState = [] { return QLAppController::getInstance()->getStateTree(); };
    content.showPreferences = [] { QLAppController::getInstance()->togglePreferencesWindow(); };
    content.showMirrorWindow = [] { QLAppController::getInstance()->showMirrorWindow(); };
    content.spotPlayerSound = [] (bool bringOnly) { QLAppController::getInstance()->spotPlayerSound (bringOnly); };
    content.spotRows = [] (const juce::Array<int>& rows, bool bringOnly) { QLAppController::getInstance()->spotRows (rows, bringOnly); };
    content.revealRowFile = [] (int row) { QLAppController::getInstance()->revealRowFile (row); };
    content.runScriptOnSelection = [] (const juce::String& script) { QLAppController::getInstance()->runScriptOnSelection (script); };
    content.assignMetadataToSelection = [] (const juce::String& field, const juce::String& text)
    {
        QLAppController::getInstance()->assignMetadataToSelection (field, text);
    };
    content.clearArtworkFromSelected = [] { QLAppController::getInstance()->clearArtworkFromSelected(); };
    content.saveSearch = [] (const juce::String& name, const juce::var& request) { QLAppController::getInstance()->saveSearch (name, request); };
    // Results list editing: the facets of fields a category choice assigned.
    content.refreshAssignedFacets = [] (const juce::StringArray& fields) { QLAppController::getInstance()->refreshFacetsAfterEdit (fields); };
    // Main menu bar.
    content.renameScreenset = [] (int index) { QLAppController::getInstance()->renameScreenset (index); };
    content.hasMetadataVendor = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr && controller->hasUCSVendor();
    };
    content.currentSourceType = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // Without a controller the answer is -1, not the sourceType of a default-made sound.
        return controller != nullptr ? controller->getPlayerAttributes().sourceType : -1;
    };
    // The menu installer adds its entries to the same content table, so an entry set both here and
    // there would keep the later assignment.
    installContentMenuHooks();

    installWorkflowHooks();
}
