/*
 * Fills entries of the content's hook table with lambdas that forward to the controller. None
 * captures it: each looks it up when called, so a deleted or newly made controller is noticed on
 * the next call. Without one, the questions answer false or null and the commands do nothing,
 * except that isInFront asks the process watcher instead. connectDatabaseListChanged is the one
 * entry here that calls getInstance(), so subscribing may make the controller.
 */
#include "controller/QLAppController.h"

#include "app/hooks/TrellisContentHooks.h"
#include "controller/platform/ForegroundWatcher.h"

void QLAppController::installContentMenuHooks()
{
    // The content's file drags, database menu and selector, and its focus reaction reach the
    // controller through these; each answers nothing once the controller is gone.
    auto& content = TrellisContentHooks::get();

    content.isSpotDatabaseCurrent = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr && controller->isSpotDatabaseActive();
    };
    content.clearPlayer = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->clearPlayer();
    };
    content.markFilesDraggedOut = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->beginResultsDrag();
    };
    content.showBubbleMessage = [] (const juce::String& text, int screenX, int screenY, bool removeOnClick)
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->showBubbleMessage (text, screenX, screenY, removeOnClick);
    };
    content.dismissBubbleMessage = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // False covers both no controller and no visible bubble; true means this call hid one.
        return controller != nullptr && controller->dismissBubbleMessage();
    };
    content.databaseList = [] (bool rescan) -> std::shared_ptr<juce::StringArray>
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        return controller != nullptr ? controller->getDatabaseList (rescan) : nullptr;
    };
    content.openDatabase = [] (const juce::String& name, int type)
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // Only type 2 opens a MySQL database; 0, 1 or a negative number goes to SQLite.
        return controller != nullptr && controller->openDatabase (name, type == 2 ? MySQLDatabase : SQLiteDatabase);
    };
    content.connectDatabaseListChanged = [] (std::function<void()> receiver)
    {
        return QLAppController::getInstance()->databaseOrderChanged.connect ([receiver] { receiver(); });
    };
    content.isInFront = []
    {
        auto* controller = QLAppController::getInstanceWithoutCreating();
        // A query set on the controller takes precedence; with no controller or no query the
        // process watcher decides.
        if (controller != nullptr && controller->inFrontQuery)
            return controller->inFrontQuery();
        return ForegroundWatcher::isThisProcessInFront();
    };
    content.sessionPathChanged = []
    {
        if (auto* controller = QLAppController::getInstanceWithoutCreating())
            controller->sessionPathChanged();
    };
}
