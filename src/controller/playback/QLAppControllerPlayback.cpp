#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "controller/messages/InternalPlaybackTimer.h"
#include "controller/messages/WaveformCallbackMessage.h"
#include "database/controller/QLDatabaseController.h"
#include "database/library/ChangeMetadataAction.h"
#include "database/stores/QLDatabaseOptions.h"
#include "foundation/values/QLCFDictionary.h"
#include "spotting/views/QLTreeView.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/reader/QLWaveformReader.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <boost/make_shared.hpp>

// The current sound: how a selected row, a played row or a chosen item becomes it, the
// transport, the playback tick and the in/out point and pitch edits. Everything here runs on
// the message thread; the overview read is the only work done elsewhere.

namespace
{
constexpr int playbackTickMilliseconds = 50;
constexpr int pendingEditStoreMilliseconds = 200;

bool playbackPrefsFlag (const juce::ValueTree& tree, const char* key, bool defaultValue)
{
    return (bool) tree.getProperty (key, defaultValue);
}
} // namespace

//==============================================================================
// Selection.

void QLAppController::selectionChanged (int row)
{
    currentRow = row;

    // A burst of changes in one message cycle (a drag over the rows, a select-all) loads once.
    if (! rowPlayActive)
        triggerAsyncUpdate();

    if (content != nullptr)
    {
        const auto count = content->getNumSelectedRows();
        temp.setProperty ("dbselectedcount", count, nullptr);
        content->setSelectionText ("Selected:" + juce::String (count));
    }

    selectionChangedSignal();
}

void QLAppController::handleAsyncUpdate()
{
    loadSelection();
}

void QLAppController::loadSelection()
{
    const auto recID = (currentRow == -1 || currentDatabase == nullptr) ? -1 : currentDatabase->recIDAtIndex (currentRow);
    selectRecord (recID, QLApplication::getInstance()->getBoolPreference ("selectionLink", true));
}

void QLAppController::selectRecord (int recID, bool load)
{
    boost::shared_ptr<QLCFDictionary> metadata;
    juce::String path;

    if (recID > 0 && currentDatabase != nullptr)
    {
        // The spot database's records are the spot list's nodes, which it does not map to ids
        // yet: until it does, its records load without metadata.
        if (currentDatabase != spotDatabase)
            metadata = currentDatabase->getMetadataForRecID (recID, false, false);

        path = currentDatabase->filePathForRecID (recID);
    }

    if (load)
    {
        playerAttributes sound;
        sound.sourceType = recID == -1 ? -1 : (currentDatabase != nullptr && currentDatabase == spotDatabase ? 4 : 0);
        sound.currentRecID = recID;
        sound.metadata = metadata;
        sound.sourcePath = path;
        setPlayerAttributes (sound);

        if (commandManager != nullptr)
            commandManager->commandStatusChanged();
    }

    shownRecID = metadata != nullptr ? recID : -1;
    if (content != nullptr)
        content->showArtworkOrLyrics (metadata);
}

void QLAppController::showStoredRecordAgain()
{
    if (shownRecID > 0 && currentDatabase != nullptr && currentDatabase != spotDatabase)
        selectRecord (shownRecID, false);
}

juce::SparseSet<int> QLAppController::getSelectedRows() const
{
    if (content == nullptr)
        return {};

    auto* table = content->getResultsTable();
    return table != nullptr ? table->getSelectedRows() : juce::SparseSet<int>();
}

//==============================================================================
// Loading the current sound.

void QLAppController::setPlayerAttributes (const playerAttributes& sound)
{
    // Edits of the sound being replaced are stored now rather than lost with it.
    timerCallback();

    currentSound = {};
    temp.setProperty ("audiorecid", sound.currentRecID, nullptr);

    if (player != nullptr)
        player->resetMonitorMatrix();

    // The same record set again is loaded again: that restarts its overview and re-attaches
    // the region embedder (after "commitRegions" was switched on, for example).
    currentSound = sound;

    if (currentSound.sourceFile == juce::File() && currentSound.url.isEmpty() && currentSound.sourcePath.isNotEmpty())
    {
        // A file that is not where the record says is looked for, which may ask the user where
        // it went: meanwhile nothing of the sound before is shown or heard.
        const auto& stored = currentSound.sourcePath;
        if (! (juce::File::isAbsolutePath (stored) && juce::File (stored).existsAsFile()))
        {
            stopPlayback();
            clearShownOverview();
            if (auto* area = content != nullptr ? content->getOverviewArea() : nullptr)
                area->setFileRecord (currentSound);
        }

        const auto source = lookupSourcePath (currentSound.sourcePath, true);
        if (source.startsWith ("http"))
            currentSound.url = source;
        else if (source.isNotEmpty())
            currentSound.sourceFile = juce::File (source);
    }

    // The regions being edited live in the temp tree. The embedder is pointed at the new file
    // first, so that a pending edit still reaches the previous file with that file's regions;
    // the tree is then emptied under "recall", which the embedder does not take for an edit.
    if (commitRegions.get())
    {
        auto regions = temp.getOrCreateChildWithName ("regions", nullptr);
        regionEmbedder.setTarget (currentSound.sourceFile.getFullPathName(), regions);
        regions.setProperty ("recall", true, nullptr);
        regions.removeAllChildren (nullptr);
        regions.removeProperty ("recall", nullptr);
    }
    else
    {
        regionEmbedder.clearTarget();
    }

    loadPlayerSound();
}

void QLAppController::clearShownOverview()
{
    // The reader of the sound before goes first: a block it hands over later finds it replaced.
    waveformReader = nullptr;

    if (content == nullptr)
        return;
    if (auto* overview = content->getOverviewArea())
        overview->clearChannels();
    content->setPlayPositionLabel (0.0);
    refreshDurationLabel();
}

void QLAppController::loadPlayerSound()
{
    clearShownOverview();
    auto* overview = content != nullptr ? content->getOverviewArea() : nullptr;

    waveformReader = boost::make_shared<QLWaveformReader>();
    juce::WeakReference<QLAppController> weakThis (this);
    waveformReader->blocksReady.connect ([weakThis] (const QLWaveformReader::Blocks& blocks, const juce::String& path)
    {
        if (auto* controller = weakThis.get())
            controller->overviewReady (blocks, path);
    });
    waveformReader->provider = [weakThis] (const juce::String& path)
    {
        QLWaveformReader::Blocks blocks;
        if (auto* controller = weakThis.get())
            for (auto& block : controller->fetchRemoteOverview (path))
                blocks.add (block);
        return blocks;
    };

    if (overview != nullptr)
    {
        // The reader hands over the channels in order, from a build's own thread too; each goes
        // to the overview on the message thread while this reader is still the current one. A
        // build hands over its growing blocks again on every progress tick (one block per channel
        // for the whole build), so a block seen before keeps the channel it was given.
        boost::weak_ptr<QLWaveformReader> weakReader (waveformReader);
        struct ChannelsSeen
        {
            std::mutex lock;
            std::vector<QLWaveformReader::Block> blocks;
        };
        auto seen = std::make_shared<ChannelsSeen>();
        waveformReader->channelHook = [weakThis, weakReader, seen] (QLWaveformReader::Block block)
        {
            int channel = 0;
            {
                const std::lock_guard<std::mutex> guard (seen->lock);
                const auto found = std::find (seen->blocks.begin(), seen->blocks.end(), block);
                channel = (int) (found - seen->blocks.begin());
                if (found == seen->blocks.end())
                    seen->blocks.push_back (block);
            }
            juce::MessageManager::callAsync ([weakThis, weakReader, block, channel]
            {
                auto* controller = weakThis.get();
                const auto reader = weakReader.lock();

                if (controller == nullptr || reader == nullptr || controller->waveformReader != reader
                    || controller->content == nullptr)
                    return;

                if (auto* area = controller->content->getOverviewArea())
                    area->setChannelOverview (block, channel);
            });
        };
    }

    bool storedOverview = false;
    if (currentSound.sourceType == 0 || currentSound.sourceType == 4)
    {
        const auto stored = getServerWaveformData (currentSound.sourcePath);
        storedOverview = ! stored.isEmpty();

        if (overview != nullptr)
            for (int channel = 0; channel < stored.size(); ++channel)
                overview->setChannelOverview (stored[channel], channel);
    }

    if (! storedOverview)
        (new WaveformCallbackMessage (waveformReader, currentSound.sourceFile.getFullPathName(), currentSound.sourcePath))->post();

    const bool playable = currentSound.url.isNotEmpty()
                       || (currentSound.sourceFile != juce::File() && currentSound.sourceFile.exists());

    if (player == nullptr)
        return;

    if (playable)
    {
        const bool autoplay = ! rowPlayActive && playbackPrefsFlag (QLApplication::getInstance()->v5Prefs, "autoPlay", false);
        player->loadSource (currentSound.url.isNotEmpty() ? currentSound.url : currentSound.sourceFile.getFullPathName());
        player->setMetadata (currentSound.metadata);

        if (currentSound.metadata != nullptr)
        {
            if (playbackPrefsFlag (QLApplication::getInstance()->v5Prefs, "resetPitch", true))
                player->setPitch (currentSound.metadata->getFloat ("Pitch", 1.0f));
            else if (currentSound.metadata->hasKey ("Pitch"))
                player->setPitch (currentSound.metadata->getFloat ("Pitch", 1.0f));
        }

        if (autoplay)
            play();
    }
    else
    {
        stopPlayback();
        player->closeFiles();
    }

    // The overview reads the regions, markers and in, out and sync points from the record.
    if (content != nullptr)
        if (auto* area = content->getOverviewArea())
            area->setFileRecord (currentSound);
}

void QLAppController::overviewReady (const juce::Array<boost::shared_ptr<juce::MemoryBlock>>& channels, const juce::String&)
{
    // Kept for the ident detection, which runs again on them when an ident setting changes.
    lastOverviewChannels = channels;
    detectIdents (channels);
}

void QLAppController::clearPlayer()
{
    lastOverviewChannels.clear();
    setPlayerAttributes ({});
}

void QLAppController::playChosenItem (const playerAttributes& sound)
{
    if (content != nullptr && content->getResultsTable() != nullptr)
    {
        content->deselectAllResults();
        // The deselection unloads the table's record through the asynchronous load; let that
        // happen now so that it cannot unload the chosen item afterwards.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    setPlayerAttributes (sound);
    playFromInPoint();

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

//==============================================================================
// Transport.

bool QLAppController::hasFileReadyToPlay()
{
    return player != nullptr && player->hasFileReadyToPlay();
}

void QLAppController::setPlayLimits (float startFraction, float endFraction, bool flag)
{
    if (player != nullptr)
        player->setPlayLimits (startFraction, endFraction, flag);
}

void QLAppController::play()
{
    if (hasFileReadyToPlay() && currentSound.metadata != nullptr)
    {
        setPlayLimits (getInPoint(), getOutPoint(), false);
        player->setCurrentPlayPosition (getInPoint(), false);
    }

    startPlaybackVisualisation();
}

void QLAppController::playWholeFile()
{
    if (! hasFileReadyToPlay())
        return;

    setPlayLimits (0.0f, 1.0f, false);
    player->setCurrentPlayPosition (0.0f, true);
    startPlaybackVisualisation();
}

void QLAppController::playFromInPoint()
{
    if (! hasFileReadyToPlay())
        return;

    if (currentSound.metadata != nullptr)
        player->setCurrentPlayPosition (getInPoint(), false);

    startPlaybackVisualisation();
}

void QLAppController::startPlaybackVisualisation()
{
    if (! hasFileReadyToPlay())
        return;

    if (! loopValue.getValue().isVoid())
        player->loop = (bool) loopValue.getValue();

    player->play();
    getPlaybackTimer().startTimer (playbackTickMilliseconds);

    if (currentSound.auditionLogged || currentSound.sourceType != 0 || currentSound.currentRecID == -1)
        return;

    if ((bool) extraPrefs.getProperty ("visualizePlayHistory", false) && databaseOptions != nullptr)
        databaseOptions->addPlay (currentSound.currentRecID);

    currentSound.auditionLogged = true;

    if (content != nullptr)
        content->refreshResults();
}

void QLAppController::togglePlay()
{
    if (player != nullptr && player->isPlaying())
        stopPlayback();
    else
        startPlaybackVisualisation();
}

void QLAppController::skip (float seconds)
{
    if (! hasFileReadyToPlay())
        return;

    if (player->isPlaying())
    {
        const auto total = player->getTotalTime();
        if (total > 0.0)
        {
            // A skip before the start or past the end of the file stops at the file's edge:
            // the player takes only fractions of the file.
            const auto fraction = juce::jlimit (0.0, 1.0, (player->getRealTimePosition() + seconds) / total);
            player->setCurrentPlayPosition ((float) fraction, true);
        }
    }

    startPlaybackVisualisation();
}

void QLAppController::locateAndPlay (float fraction)
{
    if (player != nullptr)
        player->setCurrentPlayPosition (fraction, false);

    if (playbackPrefsFlag (valuePrefs, "autoplayWhenNotPlaying", true))
        startPlaybackVisualisation();

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void QLAppController::stopPlayback()
{
    getPlaybackTimer().stopTimer();

    if (player != nullptr)
        player->stop (false);
}

InternalPlaybackTimer& QLAppController::getPlaybackTimer()
{
    if (playbackTimer == nullptr)
        playbackTimer = std::make_unique<InternalPlaybackTimer> (*this);

    return *playbackTimer;
}

void QLAppController::loadRowAndPlay (int row)
{
    const auto recID = (row == -1 || currentDatabase == nullptr) ? -1 : currentDatabase->recIDAtIndex (row);
    selectRecord (recID, true);
    playWholeFile();
}

void QLAppController::playRowFrom (int row, double position)
{
    const auto recID = currentDatabase != nullptr ? currentDatabase->recIDAtIndex (row) : -1;
    if (recID <= 0)
        return;

    rowPlayActive = true;

    if (content != nullptr)
        content->selectResultRow (row);

    selectRecord (recID, true);
    setPlayLimits (0.0f, 1.0f, false);

    if (player != nullptr)
        player->setCurrentPlayPosition ((float) position, false);

    startPlaybackVisualisation();
    rowPlayActive = false;

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void QLAppController::playbackTick()
{
    if (player == nullptr)
        return;

    if (content != nullptr)
    {
        content->setPlayPositionLabel (player->getRealTimePosition());

        if (auto* area = content->getOverviewArea())
            area->setPlayPosition (player->currentPlayPosition());
    }

    if (! player->isFinishedPlaying())
        return;

    stopPlayback();

    const bool continuous = QLApplication::getInstance()->getBoolPreference ("continuousPlay", false);
    const bool wholeFile = getInPoint() == 0.0f && getOutPoint() == 0.0f;

    if (continuous && wholeFile)
    {
        // Spot-list sounds have no next row to go to; they stay stopped.
        if (currentSound.sourceType != 1 && content != nullptr)
        {
            const auto selected = getSelectedRows();
            if (! selected.isEmpty())
            {
                auto row = selected[selected.size() - 1];

                if (currentDatabase != nullptr && currentDatabase->recIDAtIndex (row) == currentSound.currentRecID)
                    ++row;

                content->selectResultRow (row);

                if (! playbackPrefsFlag (QLApplication::getInstance()->v5Prefs, "autoPlay", false))
                {
                    juce::WeakReference<QLAppController> weakThis (this);
                    juce::MessageManager::callAsync ([weakThis, row]
                    {
                        if (auto* controller = weakThis.get())
                            controller->loadRowAndPlay (row);
                    });
                }
            }
        }
    }
    else if (! continuous)
    {
        player->setCurrentPlayPosition (getInPoint(), false);
    }

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

//==============================================================================
// In/out point and pitch edits.

float QLAppController::getInPoint() const
{
    return currentSound.metadata != nullptr ? currentSound.metadata->getFloat ("InPoint", 0.0f) : 0.0f;
}

float QLAppController::getOutPoint() const
{
    return currentSound.metadata != nullptr ? currentSound.metadata->getFloat ("OutPoint", 0.0f) : 0.0f;
}

void QLAppController::setInOutPoints (float inPoint, float outPoint, bool playNow)
{
    if (currentSound.metadata != nullptr)
    {
        currentSound.metadata->setFloat (inPoint, "InPoint");
        currentSound.metadata->setFloat (outPoint, "OutPoint");
    }

    // A spot-list item's edits go back to its node once a burst of edits is over.
    if (currentSound.sourceType == 1 || currentSound.sourceType == 4)
    {
        currentSound.pendingEdit = true;
        startTimer (pendingEditStoreMilliseconds);
    }

    if (playNow)
    {
        setPlayLimits (inPoint, outPoint, false);
        startPlaybackVisualisation();
    }

    refreshDurationLabel();
}

void QLAppController::setPitch (float ratio)
{
    ratio = juce::jlimit (0.01f, 5.0f, ratio);

    if (player != nullptr)
        player->setPitch (ratio);

    if (currentSound.metadata != nullptr)
        currentSound.metadata->setFloat (ratio, "Pitch");

    if (currentSound.sourceType == 1 || currentSound.sourceType == 4)
    {
        currentSound.pendingEdit = true;
        startTimer (pendingEditStoreMilliseconds);
    }

    refreshDurationLabel();
}

void QLAppController::timerCallback()
{
    stopTimer();
    storePendingEdits();
}

void QLAppController::storePendingEdits()
{
    if (! currentSound.pendingEdit)
        return;

    // Type 4's nodes come from the spot database's id map, which is not kept yet: its edits
    // stay pending (and in the sound's metadata) until then.
    juce::ValueTree item;
    if (currentSound.sourceType == 1 && spotTreeView != nullptr)
        item = spotTreeView->findItemByRecId (currentSound.currentRecID);

    if (! item.isValid())
        return;

    item.setProperty ("inpoint", (double) getInPoint(), nullptr);
    item.setProperty ("outpoint", (double) getOutPoint(), nullptr);
    item.setProperty ("pitch", currentSound.metadata != nullptr ? (double) currentSound.metadata->getFloat ("Pitch", 1.0f) : 1.0, nullptr);
    currentSound.pendingEdit = false;
}

void QLAppController::refreshDurationLabel()
{
    updateDurationLabel (getInPoint(), getOutPoint());
}

void QLAppController::updateDurationLabel (float inPoint, float outPoint)
{
    if (currentSound.metadata == nullptr || content == nullptr)
        return;

    const auto& metadata = *currentSound.metadata;
    const auto pitch = (double) metadata.getFloat ("Pitch", 1.0f);
    const auto rate = metadata.getInt ("SampleRate", 0);
    const auto frames = metadata.getInt64 ("TotalFrames");

    if (rate == 0 || frames == 0 || pitch <= 0.0)
        return;

    auto seconds = (double) frames / rate / pitch;
    if (inPoint != 0.0f || outPoint != 0.0f)
        seconds *= (double) (outPoint - inPoint);

    content->setDurationLabel (seconds);
}

//==============================================================================
// Edits and library navigation.

void QLAppController::selectNextLibrary()
{
    if (currentRow == -1 || currentDatabase == nullptr || content == nullptr)
        return;

    const auto library = currentDatabase->getFieldForRecID (currentDatabase->recIDAtIndex (currentRow), "Library");
    const auto count = currentDatabase->recordCount();

    for (int row = currentRow + 1; row < count; ++row)
    {
        if (currentDatabase->getFieldForRecID (currentDatabase->recIDAtIndex (row), "Library") != library)
        {
            content->selectResultRow (row);
            return;
        }
    }
}

namespace
{
boost::shared_ptr<QLCFDictionary> playbackRecordFromVar (const juce::var& values)
{
    auto record = boost::make_shared<QLCFDictionary>();
    if (auto* object = values.getDynamicObject())
        for (auto& property : object->getProperties())
            record->setVar (property.value, property.name.toString());
    return record;
}
} // namespace

void QLAppController::metadataChanged (int recordId, const juce::var& oldValue, const juce::var& newValue)
{
    if (recordId == 0 || currentDatabase == nullptr)
        return;

    auto* action = new ChangeMetadataAction (recordId, playbackRecordFromVar (oldValue), playbackRecordFromVar (newValue),
                                             currentDatabase.get());
    if (resultsListModel != nullptr)
    {
        resultsListModel->getUndoManager().perform (action);
    }
    else
    {
        action->perform();
        delete action;
    }

    auto keys = boost::make_shared<juce::StringArray>();
    if (auto* object = newValue.getDynamicObject())
        for (auto& property : object->getProperties())
            keys->add (property.name.toString());

    currentDatabase->removeOrphanTags (keys);

    if (resultsListModel != nullptr)
        resultsListModel->cancelPendingWork();

    if (content != nullptr)
        content->refreshResults();

    loadSelection();
}

void QLAppController::refreshAfterEdit (bool removeOrphanTags)
{
    if (currentDatabase != nullptr && removeOrphanTags)
        currentDatabase->removeOrphanTags (nullptr);

    if (resultsListModel != nullptr)
        resultsListModel->cancelPendingWork();

    if (content != nullptr)
    {
        content->refreshResults();
        scheduleFilterBrowserRefresh();
    }

    loadSelection();
}

void QLAppController::refreshFacetsAfterEdit (const juce::StringArray& fieldNames)
{
    if (currentDatabase == nullptr)
        return;

    const auto facets = currentDatabase->getFacetTableNames();

    for (auto& name : fieldNames)
    {
        if (name.isEmpty() || facets == nullptr || ! facets->contains (name))
            continue;

        currentDatabase->removeOrphanFacetValues (name);
        scheduleFilterBrowserRefresh();
    }
}
