#include "controller/QLAppController.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/results/QLPreciseDuration.h"
#include "app/preferences/QLApplication.h"
#include "audition/cache/QLSpectroDBase.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "rack/state/QLPlugInRecall.h"
#include "sampler/engine/parameters/QLSamplerGainCurve.h"
#include "sampler/pages/window/QLSamplerStateSource.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "widgets/render/QLRenderNaming.h"

#include <boost/make_shared.hpp>

// The preference keys whose change makes the controller act at once, and the recording of the
// audition output (or the sampler) that a recording panel drives through recSettings alone.

namespace
{
bool prefReactionIs (const juce::Identifier& property, const char* name)
{
    return property == juce::Identifier (name);
}

/** The rack keys of the player's current chain, into the dictionary; false when there is none. */
bool prefReactionAddRackKeys (QLAudioPlayerInterface* player, QLCFDictionary& metadata)
{
    if (player == nullptr)
        return false;

    auto rack = player->copyRackState();
    if (rack == nullptr || rack->count() == 0)
        return false;

    auto target = boost::shared_ptr<QLCFDictionary> (&metadata, [] (QLCFDictionary*) {});
    QLPlugInRecall::storeRackState (*rack, target);
    return true;
}
}

bool QLAppController::writeFileMetadata (const juce::File& file, boost::shared_ptr<QLCFDictionary> metadata)
{
    if (fileMetadataWriter)
        return fileMetadataWriter (file, metadata);

    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io (scanner.isValid() ? scanner.openMetadataIO (true, false, false) : nullptr);
    if (io == nullptr)
        return false;

    return io->writeRecord (metadata, true, false, nullptr, true, false);
}

void QLAppController::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    auto application = QLApplication::getInstance();

    if (tree == recSettings)
    {
        if (prefReactionIs (property, "recState"))
        {
            if ((bool) tree.getProperty (property, false))
                startRecording();
            else
                stopRecording();
        }
        else if (prefReactionIs (property, "pauseState") && player != nullptr)
        {
            player->setRecordingPaused ((bool) tree.getProperty (property, false));
        }
        return;
    }

    if (tree == v5PrefsTree)
    {
        if (prefReactionIs (property, "filterArtwork"))
        {
            if (content != nullptr)
                content->clearArtworkFilter();
            refreshSidePanel();
        }
        else if (prefReactionIs (property, "commitRegions"))
        {
            commitRegions = (bool) tree.getProperty (property, false);
            const auto reloaded = currentSound;
            setPlayerAttributes (reloaded);
        }
        return;
    }

    if (tree == extraPrefs)
    {
        if (prefReactionIs (property, "preciseDuration"))
        {
            QLPreciseDuration::set (tree.getProperty (property, true));
            if (content != nullptr)
                if (auto* table = content->getResultsTable())
                {
                    table->updateContent();
                    table->repaint();
                }
        }
        else if (property.toString().startsWith ("ident")
                 && juce::StringArray ({ "identAudioLevel", "identSilenceLevel", "identAudioDuration", "identSilenceDuration",
                                         "identPreRoll", "identPostRoll", "identPreMode", "identPostMode" })
                        .contains (property.toString()))
        {
            detectIdents (lastOverviewChannels);
        }
        return;
    }

    if (tree == temp)
    {
        if (prefReactionIs (property, "dbLevel") && player != nullptr)
            player->setOutputGain (samplerGainCurve ((float) tree.getProperty (property, 0.0f)));
        return;
    }

    if (tree == valuePrefs)
    {
        if (prefReactionIs (property, "sumToMono"))
        {
            if (player != nullptr)
                player->setMonoSum ((bool) tree.getProperty (property, false) ? 1 : 0);
        }
        else if (prefReactionIs (property, "IQTransfers"))
        {
            tree.setProperty ("xferOption", (bool) tree.getProperty (property, false) ? 1 : 0, nullptr);
        }
        else if (prefReactionIs (property, "xferPath"))
        {
            auto& ferrite = application->ferritePrefs;
            if ((bool) ferrite.getProperty ("followMainXferPath", false))
                ferrite.setProperty ("xferPath", tree.getProperty (property), nullptr);
        }
    }
}

void QLAppController::startRecording()
{
    auto application = QLApplication::getInstance();
    auto folderTree = valuePrefs;
    int stems = 0;
    bool sampler = false;

    if (recSettings.getProperty ("source").toString() == "sampler")
    {
        folderTree = application->ferritePrefs;
        sampler = true;
        if ((bool) recSettings.getProperty ("writeStems", false))
            stems = (int) recSettings.getProperty ("stemCount", 0);
    }

    const auto folderPath = folderTree.getProperty ("xferPath").toString();
    if (juce::File::isAbsolutePath (folderPath) && juce::File (folderPath).isDirectory())
    {
        // The time has one-second steps: a second take within the same second gets "-1", "-2"...
        // rather than writing over the first.
        const juce::File folder (folderPath);
        const auto stem = "QLRec_" + juce::Time::getCurrentTime().formatted ("%y-%m-%d %H_%M_%S");
        auto target = folder.getChildFile (stem + ".wav");
        for (int n = 1; target.exists(); ++n)
            target = folder.getChildFile (stem + "-" + juce::String (n) + ".wav");

        if (player != nullptr)
            player->startRecording (target, sampler, stems);
        return;
    }

    juce::Logger::writeToLog ("Transfer Directory not valid");
    QLAlertPresenter::showMessage (TRANS ("Transfer Directory not valid"),
                                   TRANS ("Make sure your transfer path is accessible and writable and try again."));
    recSettings.setProperty ("recState", false, nullptr);
}

void QLAppController::stopRecording()
{
    auto application = QLApplication::getInstance();
    const bool sampler = recSettings.getProperty ("source").toString() == "sampler";
    const bool writeStems = sampler && (bool) application->ferritePrefs.getProperty ("writeStems", false);

    juce::String path = player != nullptr ? player->stopRecording (writeStems ? 1 : 0) : juce::String();

    if (sampler)
    {
        boost::shared_ptr<QLCFDictionary> embedded;
        auto* page = player != nullptr ? dynamic_cast<QLSamplerStateSource*> (player->getSamplerEditor()) : nullptr;

        if (page != nullptr && path.isNotEmpty())
        {
            const auto midi = page->getRecordedMidi();
            juce::MemoryBlock state;
            page->getSamplerState (state);

            const juce::File recorded (path);
            auto fileMetadata = recorded.existsAsFile() ? readFileMetadata (recorded) : nullptr;
            if (fileMetadata != nullptr)
            {
                if (fileMetadata->getInt64 ("TotalFrames") > 0)
                {
                    embedded = boost::make_shared<QLCFDictionary>();
                    embedded->setData (state, "_ferriteProps");
                    if (midi.getSize() > 0)
                        embedded->setData (midi, "_ferriteMidi");

                    // Signed with this installation's key, which the recall checks; a fixed key
                    // in the program would let anyone forge a state.
                    embedded->setString (QLPlugInRecall::sign (state), "_ferriteSignature");
                    prefReactionAddRackKeys (player, *embedded);
                    applyRecordingMetadata (embedded);
                    writeFileMetadata (recorded, embedded);
                    path = findStemFiles (recorded).getFullPathName();
                }
                else
                {
                    recorded.deleteFile();
                }
            }
        }

        if (embedded != nullptr)
        {
            embedded->removeValue ("_ferriteSignature");
            embedded->removeValue ("_vstv4Signature");
        }

        if (path.isNotEmpty() && juce::File (path).existsAsFile() && player != nullptr)
            player->addRecordingToSampler (path, embedded);
    }

    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        return;

    const juce::File recorded (path);
    if (auto fileMetadata = readFileMetadata (recorded); fileMetadata != nullptr && fileMetadata->getInt64 ("TotalFrames") > 0)
    {
        auto rackKeys = boost::make_shared<QLCFDictionary>();
        if (prefReactionAddRackKeys (player, *rackKeys))
            writeFileMetadata (recorded, rackKeys);
    }

    QLSpectroDBase::getInstance()->deleteOverviews (path);

    auto metadata = readFileMetadata (recorded);
    if (metadata != nullptr && (bool) recSettings.getProperty ("loadrec", true))
    {
        playerAttributes sound;
        sound.sourcePath = path;
        sound.sourceFile = recorded;
        sound.sourceType = 6;
        sound.metadata = metadata;
        loadSoundLater (sound);
    }
}
