/*
 * Fills two hook tables and the lyrics window's search hook with lambdas that forward to the
 * application controller. Each lambda looks the controller up when it is called and holds no
 * pointer to it, so the hooks stay usable after the controller is deleted. The lookup it uses sets
 * its effect: getInstance may make the controller, while getInstanceWithoutCreating leaves it
 * absent, and the hook then does nothing or answers null, false or -1.
 */
#include "controller/QLAppController.h"

#include "app/HQInitializer.h"
#include "app/QLStartupHooks.h"
#include "app/TrellisContentHooks.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "widgets/components/QLJuceLyrics.h"

#include <boost/make_shared.hpp>

// Stores functions only; no controller is made until a hook that uses getInstance is called.
void QLAppController::installProgramHooks()
{
    // Start-up and the main content sit in a library below the controller and reach it only
    // through these hooks.
    auto& hooks = QLStartupHooks::get();
    // Must not create the controller, or asking whether it exists would change the answer.
    hooks.controllerExists = [] { return QLAppController::getInstanceWithoutCreating() != nullptr; };
    hooks.deleteController = [] { QLAppController::deleteInstance(); };
    hooks.openLocalDatabase = [] (const juce::String& name)
    {
        auto* controller = QLAppController::getInstance();
        // A missing controller and a failed open both answer false.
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

    auto& content = TrellisContentHooks::get();
    content.prepareController = []
    {
        // The commands go to the global manager, so that the stored key mappings, which the
        // main window applies after the content is built, find them.
        auto* controller = QLAppController::getInstance();
        controller->setCommandManager (HQInitializer::getCommandManager());
        controller->initialise();
    };
    content.attachContent = [] (TrellisContent* view)
    {
        auto* controller = QLAppController::getInstance();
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
    content.setAuditionVolume = [] (float volume)
    {
        // Without a player the new volume is dropped here.
        if (auto* player = QLAppController::getInstance()->getPlayer())
            player->setAuditionVolume (volume);
    };
    content.connectDatabaseChanged = [] (std::function<void (QLDatabaseController*, int)> receiver)
    {
        // The slot holds its own copy of the receiver. The type crosses as an int because the
        // hook's signature does not name the controller's enum; the connection goes back to the
        // caller.
        return QLAppController::getInstance()->databaseSelected.connect (
            [receiver] (QLDatabaseController* database, QLAppController::DatabaseType type) { receiver (database, (int) type); });
    };
    // The return type is spelled out so that the controller pointer converts to its command target
    // base. Null, when there is no controller, ends the command chain.
    content.nextCommandTarget = []() -> juce::ApplicationCommandTarget* { return QLAppController::getInstanceWithoutCreating(); };
    content.refreshSidePanel = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->refreshSidePanel();
    };
    content.showFilterBrowserResults = [] (const std::vector<juce::uint32>& recIDs)
    {
        // Copies the unsigned IDs into a vector of int. An empty list gives an empty vector, not a
        // null pointer.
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
    content.currentSourceType = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // -1 keeps "no controller" apart from 0, which is a real source type.
        return controller != nullptr ? controller->getPlayerAttributes().sourceType : -1;
    };
}
