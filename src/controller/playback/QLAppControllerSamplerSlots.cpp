#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/http/QLURLGenerator.h"
#include "rack/hosting/QLPlugInSupport.h"
#include "rack/controller/QLVSTHQController.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "sampler/pages/window/QLSamplerMainPage.h"
#include "transfer/conversion/QLFileConversion.h"

#include <boost/make_shared.hpp>

// The sampler's eight slots take the sound loaded in the audition player. The loading itself
// happens on the sampler loader's thread; the controller only builds the request (a snapshot of
// the current sound that the loader may read without touching the controller again), picks the
// rack's chain when sounds are to be loaded through it, and points the sampler page at the slot.

namespace
{
bool samplerSlotsIsExistingFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}
}

playerAttributes QLAppController::makeSamplerLoadRequest()
{
    if (player != nullptr)
        player->stop (false);

    const auto& sound = currentSound;
    if (sound.sourcePath.isEmpty() && sound.sourceFile == juce::File() && sound.url.isEmpty())
        return {};

    playerAttributes request = sound;

    // The loader edits and keeps the dictionary while the user moves on to other sounds.
    request.metadata = sound.metadata != nullptr ? boost::make_shared<QLCFDictionary> (*sound.metadata)
                                                 : boost::make_shared<QLCFDictionary>();

    if (const auto matrix = getMonitorMatrix(); matrix.isNotEmpty())
        request.metadata->setString (matrix, "_monitormatrix");

    if (sound.sourceFile.existsAsFile())
    {
        request.sourcePath = sound.sourceFile.getFullPathName();
    }
    else if (! sound.sourcePath.startsWith ("http") && ! samplerSlotsIsExistingFile (sound.sourcePath))
    {
        // Offline here but perhaps on the audition server: the loader streams it from there.
        const auto url = QLURLGenerator::current().makeAuditionURL (sound.sourcePath, false, streamUserName, streamPassword, false, true);
        if (url.isNotEmpty())
        {
            request.sourcePath = url;
            request.url = url;
        }
    }

    if (request.sourcePath.isEmpty())
        request.sourcePath = sound.url;

    // Only the regions as they are now edited go with the sound, never the stored ones.
    request.metadata->removeValue ("_Regions");
    request.metadata->removeValue ("_OriginalRegions");

    if (auto regions = temp.getChildWithName ("regions"); regions.getNumChildren() > 0)
        request.metadata->setString (regions.toXmlString(), "_Regions");

    return request;
}

void QLAppController::loadIntoSamplerSlot (int slotIndex)
{
    // A conversion may be reading or writing the very file; the sampler waits for it.
    if (QLFileConversion::getNumRunning() > 0 || samplerLoader == nullptr)
        return;

    // The rack's chain when sounds load through it (none when no slot of the rack is active).
    std::shared_ptr<QLPlugInSupport> chain;
    if ((bool) QLApplication::getInstance()->v5Prefs.getProperty ("loadThroughDSP", false))
        chain = QLVSTHQController::getInstance()->makePlugInSupport();

    if (content != nullptr)
        content->showSamplerWindow();

    juce::Component::SafePointer<QLSamplerMainPage> page (player != nullptr ? dynamic_cast<QLSamplerMainPage*> (player->getSamplerEditor())
                                                                            : nullptr);

    samplerProgressConnection = samplerLoader->progress.connect ([page] (double value)
    {
        auto show = [page, value]
        {
            if (page != nullptr)
                page->setProgress (value);
        };

        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            show();
        else
            juce::MessageManager::callAsync (show);
    });

    // Connected before the request goes in: the loader's thread may finish it at once.
    const auto request = makeSamplerLoadRequest();
    samplerLoader->addLoadRequest (request, 0, slotIndex, chain);

    if (page != nullptr)
        page->setCurrentSlot (slotIndex);
}

void QLAppController::onSamplerSoundAnnounced (const playerAttributes& sound)
{
    setPlayerAttributes ({});

    if (sound.metadata == nullptr)
        return;

    auto announced = sound;
    announced.sourceType = 7;
    setPlayerAttributes (announced);

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();

    if (content != nullptr)
        content->showArtworkOrLyrics (announced.metadata);
}
