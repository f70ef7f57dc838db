/*
 * Carries the content's service requests (selection, spotting, playback, sampler, recorder) to the
 * controller and reloads the current database on request. Each hook looks the controller up
 * without creating it, and where there is none it answers a neutral value or does nothing. The
 * reload hook and the replaced-database hook belong together: receivers connected through the
 * second are called when reloadDatabase() fires databaseReloaded.
 */
#include "controller/QLAppController.h"

#include "app/hooks/TrellisContentServiceHooks.h"
#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/hooks/TrellisContentHooks.h"

void QLAppController::reloadDatabase()
{
    refreshAfterImport();
    // The signal is fired after the refresh and runs its receivers before it returns. They get a
    // borrowed pointer, which is null when no database is open, so a receiver has to test it.
    databaseReloaded (currentDatabase.get());
}

void QLAppController::installContentServiceHooks()
{
    // Every hook asks for the controller when called: the content may outlive it (shut-down)
    // and the tests make and delete controllers while the hooks stay installed.
    // The overview's "transfer_url": where the player reaches a file, streamed or local.
    TrellisContentHooks::get().auditionSource = [] (const juce::String& path)
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // An empty string means there is no controller to resolve the path.
        return controller != nullptr ? controller->lookupSourcePath (path, true) : juce::String();
    };

    auto& hooks = TrellisContentServiceHooks::get();

    hooks.selectedRecIDs = []() -> boost::shared_ptr<juce::BigInteger>
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr ? controller->getSelectedRecIDs() : nullptr;
    };
    hooks.connectDatabaseReplaced = [] (std::function<void (QLDatabaseController*)> receiver)
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // A default-made connection is attached to nothing: connected() answers false and
        // disconnecting it does no harm. A receiver that asked while there was no controller is
        // not attached later and has to connect again.
        return controller != nullptr ? controller->databaseReloaded.connect (receiver) : boost::signals2::connection();
    };
    hooks.refreshSummary = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->refreshSubSearchList();
    };
    hooks.recordForSpotItem = [] (juce::ValueTree item) -> boost::shared_ptr<QLCFDictionary>
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr ? controller->metadataForSpotItem (item) : nullptr;
    };
    hooks.sourcePathForSpotItem = [] (const juce::String& storedPath)
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr ? controller->lookupSourcePath (storedPath, true) : juce::String();
    };
    hooks.reloadDatabase = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->reloadDatabase();
    };
    hooks.toggleSpotDatabase = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->toggleSpotDatabase();
    };
    hooks.playChosenItem = [] (const playerAttributes& sound)
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->playChosenItem (sound);
    };
    hooks.stopPlayback = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->stopPlayback();
    };
    hooks.monitorMatrix = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr ? controller->getMonitorMatrix() : juce::String();
    };
    hooks.pitchRatio = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // 1.0 is the neutral ratio: multiplying by it leaves a pitch unchanged, which 0 would not.
        return controller != nullptr ? controller->getPitchRatio() : 1.0f;
    };
    hooks.writeMarkers = [] (juce::ValueTree markers)
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->writeMarkersOfLoadedSound (markers);
    };
    hooks.loadSamplerProps = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->loadFerriteProps (nullptr);
    };
    hooks.loadSamplerPreset = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->loadFerritePresetOfLoadedSound();
    };
    hooks.recallRack = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->recallRackOfRecord (nullptr);
    };
    hooks.recorderSettings = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // The fallback is an invalid tree, so isValid() tells a missing controller apart from real
        // settings.
        return controller != nullptr ? controller->getRecSettings() : juce::ValueTree();
    };
    hooks.pathListener = []() -> FilepathComponentListener*
    {
        // The controller is itself the listener. The stated return type converts the pointer to
        // that base class, and a null pointer stays null through the conversion, so no separate
        // test is needed here.
        return QLAppController::getInstanceWithoutCreating();
    };
}
