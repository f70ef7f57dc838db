#include "app/JUCETrellis.h"
#include "app/QLStartupHooks.h"
#include "app/TrellisContentHooks.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "controller/QLAppController.h"

namespace
{
    // Start-up reaches the controller, which sits above it, through these hooks; they are set
    // before the framework creates the application object.
    const bool controllerHooksInstalled = []
    {
        auto& hooks = QLStartupHooks::get();
        hooks.controllerExists = [] { return QLAppController::getInstanceWithoutCreating() != nullptr; };
        hooks.deleteController = [] { QLAppController::deleteInstance(); };

        // The main content reaches the controller the same way.
        auto& content = TrellisContentHooks::get();
        content.prepareController = [] { QLAppController::getInstance()->initialise(); };
        content.attachContent = [] (TrellisContent* view)
        {
            auto* controller = QLAppController::getInstance();
            controller->setContent (view);
            return controller->getResultsListModel();
        };
        content.savedSearchesTree = [] { return QLAppController::getInstance()->getSavedSearchesTree(); };
        content.runSearch = [] (const juce::var& request, const juce::var& filters)
        {
            QLAppController::getInstance()->runSearch (request, filters);
        };
        content.setAuditionVolume = [] (float volume)
        {
            if (auto* player = QLAppController::getInstance()->getPlayer())
                player->setAuditionVolume (volume);
        };
        content.connectDatabaseChanged = [] (std::function<void (QLDatabaseController*, int)> receiver)
        {
            return QLAppController::getInstance()->databaseSelected.connect (
                [receiver] (QLDatabaseController* database, QLAppController::DatabaseType type) { receiver (database, (int) type); });
        };
        content.nextCommandTarget = []() -> juce::ApplicationCommandTarget* { return QLAppController::getInstanceWithoutCreating(); };
        return true;
    }();
}

// The program's entry point: the framework creates the application object, runs initialise,
// the message loop and shutdown.
START_JUCE_APPLICATION (JUCETrellis)
