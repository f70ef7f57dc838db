/*
 * Forwards questions to the application controller, with a fallback value for each when there is
 * none, and hands most of the same functions to the spot-list view as its services. The view
 * stores functions, not values, so each answer reflects the controller at the time of the call.
 * fetchServerOverview also assembles data, and delivers it both as its result and through a
 * callback.
 */
#include "controller/access/AppControllerAccess.h"

#include "app/results/QLListboxModel.h"
#include "controller/QLAppController.h"
#include "database/controller/DatabaseProvider.h"
#include "foundation/values/QLCFDictionary.h"
#include "spotting/views/QLTreeView.h"

namespace AppControllerAccess
{
// A flag other than 0 counts as true.
juce::String locateFile (const juce::String& storedPath, int flag)
{
    auto* controller = QLAppController::getInstance();
    return controller != nullptr ? controller->lookupSourcePath (storedPath, flag != 0) : juce::String();
}

// Without a controller the result is -1 as unsigned, 4294967295, so a caller has to cast back to
// int before testing for a negative value.
unsigned int getCurrentSourceType()
{
    auto* controller = QLAppController::getInstance();
    return controller != nullptr ? (unsigned int) controller->getPlayerAttributes().sourceType : (unsigned int) -1;
}

int getCurrentRecID()
{
    auto* controller = QLAppController::getInstance();
    return controller != nullptr ? controller->getPlayerAttributes().currentRecID : -1;
}

boost::shared_ptr<QLCFDictionary> getCurrentSoundRecord()
{
    auto* controller = QLAppController::getInstance();
    return controller != nullptr ? controller->getCurrentSoundRecord() : nullptr;
}

juce::String getMonitorMatrix()
{
    auto* controller = QLAppController::getInstance();
    return controller != nullptr ? controller->getMonitorMatrix() : juce::String();
}

// The fallback of 1 leaves the pitch unchanged.
float getPitchRatio()
{
    auto* controller = QLAppController::getInstance();
    return controller != nullptr ? controller->getPitchRatio() : 1.0f;
}

// Joins the channels' blocks in the order given, with no separator: two channels of 1000 bytes
// give 2000, the second starting at byte 1000. A null channel is skipped, so later ones move up.
juce::MemoryBlock fetchServerOverview (const juce::String& pathHash, int, const std::function<void (const juce::MemoryBlock&)>& callback)
{
    juce::MemoryBlock block;
    if (auto* controller = QLAppController::getInstanceWithoutCreating(); controller != nullptr && pathHash.isNotEmpty())
        for (const auto& channel : controller->getServerWaveformData (pathHash))
            if (channel != nullptr)
                block.append (channel->getData(), channel->getSize());

    // Runs before the function returns, on the same thread, and also when the block is empty.
    if (callback != nullptr)
        callback (block);
    return block;
}

QLUserPerms::Ptr getAccessRights()
{
    auto* controller = QLAppController::getInstance();
    return controller != nullptr ? controller->getUserPermissions() : nullptr;
}

void installSpotViewServices()
{
    auto& services = QLSpotViewServices::get();
    services.locateSource = &locateFile;
    services.currentSourceType = &getCurrentSourceType;
    services.currentRecordId = &getCurrentRecID;
    services.currentSoundRecord = &getCurrentSoundRecord;
    services.monitorMatrix = &getMonitorMatrix;
    services.pitchRatio = &getPitchRatio;
    services.showNotice = [] (const juce::String& text)
    {
        if (auto* controller = QLAppController::getInstance())
            controller->showBubbleMessage (text);
    };
    services.resultsSource = [] (juce::TableListBox& table) -> QLSpotResultsSource
    {
        // A table with no model, another kind of model or no provider gets a source whose
        // functions are unset.
        auto* model = dynamic_cast<QLListboxModel*> (table.getModel());
        auto* provider = model != nullptr ? model->getProvider() : nullptr;
        if (provider == nullptr)
            return {};

        QLSpotResultsSource source;
        // Both functions hold the bare provider pointer, so the source may be used only while that
        // provider lives.
        source.recordIdAt = [provider] (int row) { return provider->recIDAtIndex (row); };
        source.recordFor = [provider] (int recordId) { return provider->getMetadataForRecID (recordId, true, false); };
        return source;
    };
}
}
