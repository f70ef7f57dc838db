#include "app/content/TrellisContent.h"

#include "app/hooks/TrellisContentHooks.h"
#include "app/hooks/TrellisContentServiceHooks.h"
#include "app/results/QLTableListBox.h"
#include "app/startup/HQInitializer.h"
#include "app/preferences/QLApplication.h"
#include "controller/loadedsound/playerAttributes.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/controller/QLVSTHQController.h"
#include "search/overview/QLAdditionalOverview.h"
#include "spotting/views/QLSpottingContent.h"
#include "transfer/views/QLTransferViewer.h"
#include "transfer/conversion/QLFileConversion.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/container/QLOverviewContainer.h"

#include <boost/make_shared.hpp>

namespace
{
    /** Whether the pending points of the controller's sound belong with a selected record: for
        a sound handed over or opened by path (5, 6, 7) always, for a library or spot-database
        record (0, 4) only when it is that record. */
    bool spottingTakesPendingPoints (int state, int recID, int currentRecID)
    {
        if (state == 5 || state == 6 || state == 7)
            return true;

        return (state == 0 || state == 4) && recID == currentRecID;
    }
}

//==============================================================================
std::shared_ptr<QLFileConversion> TrellisContent::makeSpottingConversion()
{
    // The conversion runs later on its own thread: it works on a copy, so preference changes
    // made meanwhile do not reach it, and "IQTransfers" changes only the copy.
    auto options = QLApplication::getInstance()->valuePrefs.createCopy();

    if ((bool) options.getProperty ("IQTransfers", false))
        options.setProperty ("xferOption", 1, nullptr);

    auto conversion = std::make_shared<QLFileConversion> (true, options);
    conversion->setPlugIns (QLVSTHQController::getInstance()->makePlugInSupport (false));
    return conversion;
}

boost::shared_ptr<QLCFArray> TrellisContent::getSelectedRecordsForSpotting()
{
    auto records = boost::make_shared<QLCFArray>();

    if (currentDatabase == nullptr || resultsTable == nullptr)
        return records;

    auto& hooks = TrellisContentHooks::get();
    auto& services = TrellisContentServiceHooks::get();
    const auto sound = hooks.currentSound != nullptr ? hooks.currentSound() : playerAttributes();
    const auto matrix = services.monitorMatrix != nullptr ? services.monitorMatrix() : juce::String();
    const auto pitch = services.pitchRatio != nullptr ? services.pitchRatio() : 1.0f;

    const auto selection = resultsTable->getSelectedRows();

    for (int r = 0; r < selection.getNumRanges(); ++r)
    {
        const auto range = selection.getRange (r);

        for (int row = range.getStart(); row < range.getEnd(); ++row)
        {
            const int recID = currentDatabase->recIDAtIndex (row);
            if (recID <= 0)
                continue;

            auto record = currentDatabase->getMetadataForRecID (recID, false, false);
            if (record == nullptr)
                continue;

            if (spottingTakesPendingPoints (sound.sourceType, recID, sound.currentRecID))
            {
                if (sound.metadata != nullptr)
                    for (auto* key : { "InPoint", "OutPoint", "SyncPoint" })
                        if (sound.metadata->hasKey (key))
                            record->setFloat (sound.metadata->getFloat (key), key);

                if (matrix.isNotEmpty())
                    record->setString (matrix, "_monitormatrix");
                else
                    record->removeValue ("_monitormatrix");
            }

            record->setFloat (pitch, "Pitch");
            records->append (*record);
        }
    }

    return records;
}

void TrellisContent::installSpottingCallbacks()
{
    if (spottingContent == nullptr)
        return;

    auto& services = TrellisContentServiceHooks::get();
    juce::ignoreUnused (services);

    spottingContent->recordLookup = [] (juce::ValueTree item) -> boost::shared_ptr<QLCFDictionary>
    {
        auto& lookup = TrellisContentServiceHooks::get().recordForSpotItem;
        return lookup != nullptr ? lookup (item) : nullptr;
    };
    spottingContent->sourcePathLookup = [] (const juce::String& storedPath)
    {
        auto& lookup = TrellisContentServiceHooks::get().sourcePathForSpotItem;
        return lookup != nullptr ? lookup (storedPath) : juce::String();
    };
    spottingContent->setCommandManager (HQInitializer::getCommandManager());
    spottingContent->transferOptionsProvider = [] { return makeSpottingConversion(); };
    spottingContent->draggedRecordsProvider = [this] { return getSelectedRecordsForSpotting(); };
    // Only the swap itself does what the toggle shows, in either direction.
    connections.emplace_back (spottingContent->swapFolderToggled.connect ([] (bool)
    {
        if (auto& toggle = TrellisContentServiceHooks::get().toggleSpotDatabase)
            toggle();
    }));
    connections.emplace_back (spottingContent->beforeTransfer.connect ([]
    {
        if (auto& stop = TrellisContentServiceHooks::get().stopPlayback)
            stop();
    }));

    // A sound chosen in the spot list or the transfer history is loaded and played; the spot
    // tree's own load call loads an empty sound.
    const auto playChosen = [] (const playerAttributes& sound)
    {
        if (auto& play = TrellisContentServiceHooks::get().playChosenItem)
            play (sound);
    };
    connections.emplace_back (spottingContent->itemChosen.connect (playChosen));
    spottingContent->getTreeView().loadSound = [playChosen] { playChosen (playerAttributes()); };
    if (transferViewer != nullptr)
        transferViewer->openRowCallback = playChosen;
}

//==============================================================================
void TrellisContent::connectOverviewSignals()
{
    if (overviewArea == nullptr)
        return;

    // The overview's edited markers go into the loaded sound's record (and its file).
    overviewArea->connectMarkersChanged ([] (juce::ValueTree markers)
    {
        if (auto& write = TrellisContentServiceHooks::get().writeMarkers)
            write (markers);
    });

    // The overview's transport: a click locates the player; the selection becomes the current
    // sound's in and out points as it is made, and once the gesture ends (a drag, a handle's
    // release, a click that clears it) the player's play limits, which also move the player to
    // its start, so that Play and Toggle Play play what is selected and Loop repeats it. A
    // cleared selection (0, 0) gives the whole sound back.
    overviewArea->connectPositionClicked ([] (float fraction, int)
    {
        if (auto& locate = TrellisContentHooks::get().locateAndPlay)
            locate (fraction);
    });
    overviewArea->connectSelectionChanged ([] (float in, float out, bool picked)
    {
        if (auto& points = TrellisContentHooks::get().setInOutPoints)
            points (in, out, picked);
    });
    overviewArea->connectPlayRange ([] (float in, float out)
    {
        if (auto& limits = TrellisContentHooks::get().setPlayLimits)
            limits (in, out, false);
    });
    // The play-range handles move in the main window's overview.
    if (auto* container = overviewArea->getContainer())
        connections.emplace_back (container->handlePressed.connect ([] (float, const juce::MouseEvent&, juce::Value& allowDrag)
        {
            allowDrag = true;
        }));

    // The strip's recall buttons: what was stored with the file, each confirmed by the strip.
    if (auto* strip = dynamic_cast<QLAdditionalOverview*> (overviewArea->getAdditionalOverview()))
    {
        // The strip's channel picks select tracks of the overlay; a monitor matrix found in a
        // new sound starts the selection afresh.
        connections.emplace_back (strip->monitorMatrixFound.connect ([this] { overviewSelection.clear(); }));
        connections.emplace_back (strip->channelToggled.connect ([this] (int channel, bool on, bool, bool exclusive)
        {
            overlaySelectionChanged (channel, on, exclusive);
        }));
        connections.emplace_back (strip->recallRack.connect ([]
        {
            if (auto& recall = TrellisContentServiceHooks::get().recallRack)
                recall();
        }));
        connections.emplace_back (strip->recallPatch.connect ([]
        {
            if (auto& load = TrellisContentServiceHooks::get().loadSamplerPreset)
                load();
        }));
        connections.emplace_back (strip->recallEmbeddedPatches.connect ([]
        {
            if (auto& load = TrellisContentServiceHooks::get().loadSamplerProps)
                load();
        }));
    }
}
