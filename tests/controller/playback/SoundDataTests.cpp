#include "SamplerTestSupport.h"

#include "audition/player/QLAudioPlayer.h"
#include "foundation/values/QLCFArray.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "network/signing/QLSignature.h"
#include "platform/volumes/QLVolumeTable.h"
#include "rack/state/QLPlugInRecall.h"
#include "scanning/gateway/QLAudioScanner.h"

namespace qltest
{
namespace
{
struct SoundData : public SamplerFixture
{
    juce::ApplicationCommandManager commands;
    RackCommands rackCommands;

    SoundData()
    {
        // The program installs the file readers at start-up; the markers are read back with them.
        QLMetadataChunkReaders::install();
        commands.registerAllCommandsForTarget (&rackCommands);
        commands.setFirstCommandTarget (&rackCommands);
    }

    ~SoundData() override
    {
        app->ferritePrefs.removeAllProperties (nullptr);
    }

    static juce::ValueTree markers (std::initializer_list<std::pair<const char*, double>> marks)
    {
        juce::ValueTree list ("markerlist");
        for (auto& [name, at] : marks)
        {
            juce::ValueTree mark ("mark");
            mark.setProperty ("id", name, nullptr);
            mark.setProperty ("inpoint", at, nullptr);
            list.appendChild (mark, nullptr);
        }
        return list;
    }

    static juce::StringArray markerNamesInFile (const juce::File& file)
    {
        juce::StringArray names;
        if (auto record = QLAudioScanner (file).getMetadata())
            if (auto xml = juce::parseXML (record->getString ("_MarkerList")))
                for (const auto& mark : juce::ValueTree::fromXml (*xml))
                    names.add (mark.getProperty ("id").toString());
        return names;
    }

    /** The current sound by its stored path alone (the loaded file may be elsewhere). */
    void loadStoredPath (QLAppController& c, const juce::String& storedPath, const juce::File& loadedFile = {})
    {
        playerAttributes sound;
        sound.sourceType = 0;
        sound.sourcePath = storedPath;
        sound.sourceFile = loadedFile;
        sound.metadata = boost::make_shared<QLCFDictionary>();
        c.setPlayerAttributes (sound);
    }
};

TEST_F (SoundData, OnlySamplerStateBytesReachTheSamplerAndMidiIsWrittenOnlyInDebug)
{
    auto& c = startSampler();
    auto library = support.child ("ferrite");
    library.createDirectory();
    app->ferritePrefs.setProperty ("libraryPath", library.getFullPathName(), nullptr);
    const auto midiFile = library.getChildFile ("ferrite.midi");

    auto record = boost::make_shared<QLCFDictionary>();
    record->setData (juce::MemoryBlock ("state", 5), "_ferriteProps");
    record->setData (juce::MemoryBlock ("MThd", 4), "_ferriteMidi");

    c.loadFerriteProps (record);
    ASSERT_EQ (samplerPlayer.samplerStates.size(), 1);
    EXPECT_EQ (samplerPlayer.samplerStates[0], juce::MemoryBlock ("state", 5));
    EXPECT_FALSE (midiFile.exists());

    // Debug: the MIDI replaces what the file held.
    app->ferritePrefs.setProperty ("debug", true, nullptr);
    midiFile.replaceWithText ("older and longer");
    c.loadFerriteProps (record);
    juce::MemoryBlock written;
    midiFile.loadFileAsData (written);
    EXPECT_EQ (written, juce::MemoryBlock ("MThd", 4));

    // Text is no sampler state; the loaded sound's record is used when none is given.
    auto textRecord = boost::make_shared<QLCFDictionary>();
    textRecord->setString ("state", "_ferriteProps");
    loadSound (c, wavFile ("boom.wav"), textRecord);
    c.loadFerriteProps ({});
    EXPECT_EQ (samplerPlayer.samplerStates.size(), 2);
}

TEST_F (SoundData, AStoredPresetLoadsTheSoundIntoTheFirstSlot)
{
    auto& c = startSampler();
    c.loadFerritePresetOfLoadedSound();   // nothing loaded: nothing happens

    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("preset", "_FerritePreset");
    loadSound (c, wavFile ("boom.wav"), record);
    c.loadFerritePresetOfLoadedSound();
    runMessageLoopFor (200);   // shows that nothing loads
    EXPECT_TRUE (loads().empty());

    record->setData (juce::MemoryBlock ("p", 1), "_FerritePreset");
    c.loadFerritePresetOfLoadedSound();
    ASSERT_TRUE (waitForLoads (1));
    EXPECT_EQ (loads()[0].slot, 0);
}

TEST_F (SoundData, AVerifiedRackOfARecordShowsClearsAndLoadsTheRackAndAForeignOneLoadsNothing)
{
    auto& c = startSampler();
    c.setCommandManager (&commands);
    // The rack announces the recall's changes; the first comes once the rack is being loaded.
    auto rack = QLVSTHQController::getInstance();
    int loadedSlots = -1;
    juce::StringArray orderAtLoad;
    boost::signals2::scoped_connection watch (rack->rackChanged.connect ([&]
    {
        if (loadedSlots < 0)
            orderAtLoad = rackCommands.order;
        loadedSlots = 1;
    }));

    QLCFArray state;
    QLCFDictionary slot;
    slot.setString ("EQ", "name");
    state.append (slot);
    auto record = boost::make_shared<QLCFDictionary>();
    QLPlugInRecall::storeRackState (state, record);

    c.recallRackOfRecord (record);
    EXPECT_EQ (orderAtLoad.joinIntoString (","), "8333,8354");
    EXPECT_EQ (loadedSlots, 1);

    loadedSlots = -1;
    rackCommands.order.clear();
    record->setString (hmacSha256Base64 (juce::MemoryBlock ("y", 1), "otherinstall"), "_vstv4Signature");
    loadSound (c, wavFile ("boom.wav"), record);
    c.recallRackOfRecord ({});
    EXPECT_EQ (loadedSlots, -1);
    EXPECT_TRUE (rackCommands.order.isEmpty());
}

TEST_F (SoundData, TheSamplersRequestForARecordRestoresItsSamplerStateThenItsRack)
{
    auto& c = startSampler();
    c.setCommandManager (&commands);
    juce::String events;
    auto rack = QLVSTHQController::getInstance();
    boost::signals2::scoped_connection watch (rack->rackChanged.connect ([&]
    {
        if (events.isEmpty())
            events << "rack" << samplerPlayer.samplerStates.size();
    }));

    QLCFArray state;
    QLCFDictionary slot;
    slot.setString ("EQ", "name");
    state.append (slot);
    auto record = boost::make_shared<QLCFDictionary>();
    record->setData (juce::MemoryBlock ("state", 5), "_ferriteProps");
    QLPlugInRecall::storeRackState (state, record);

    QLAudioPlayer::getInstance()->forwardDictionaryRequest (record);
    // The sampler had its state before the rack was loaded.
    EXPECT_EQ (events, "rack1");

    // A request without a record changes nothing.
    QLAudioPlayer::getInstance()->forwardDictionaryRequest ({});
    EXPECT_EQ (events, "rack1");
    EXPECT_EQ (samplerPlayer.samplerStates.size(), 1);
}

TEST_F (SoundData, MarkersGoIntoWavFilesWhateverTheCaseAndOnlyIntoTheRecordOfOtherFiles)
{
    auto& c = startSampler();
    auto upper = support.child ("sounds/x.WAV");
    upper.getParentDirectory().createDirectory();
    writeTestWav (upper, 1.0);
    loadSound (c, upper);

    c.writeMarkersOfLoadedSound (markers ({ { "Hit", 0.25 }, { "Tail", 0.75 } }));
    const auto stored = c.getPlayerAttributes().metadata->getString ("_MarkerList");
    EXPECT_TRUE (stored.startsWith ("<?xml"));
    EXPECT_EQ (juce::ValueTree::fromXml (stored).getNumChildren(), 2);
    EXPECT_EQ (markerNamesInFile (upper).joinIntoString (","), "Hit,Tail");
    EXPECT_EQ (alerts.count(), 0);

    // Deleting every marker leaves an empty text in the record and none in the file.
    c.writeMarkersOfLoadedSound (markers ({}));
    EXPECT_EQ (c.getPlayerAttributes().metadata->getString ("_MarkerList"), "");
    EXPECT_TRUE (markerNamesInFile (upper).isEmpty());

    auto aiff = support.child ("sounds/x.aif");
    aiff.replaceWithText ("not touched");
    loadSound (c, aiff);
    c.writeMarkersOfLoadedSound (markers ({ { "Hit", 0.25 } }));
    EXPECT_EQ (juce::ValueTree::fromXml (c.getPlayerAttributes().metadata->getString ("_MarkerList")).getNumChildren(), 1);
    EXPECT_EQ (aiff.loadFileAsString(), "not touched");
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (SoundData, MarkersOfAMovedFileGoIntoTheRelinkedFileAndAFailedWriteIsToldButKept)
{
    auto& c = startSampler();
    auto drive = support.child ("drive");
    drive.createDirectory();
    QLVolumeTable::setOverride (drive.getFullPathName().toStdString(), "SFX Drive", 4321);
    const auto relinked = drive.getChildFile ("boom.wav");
    writeTestWav (relinked, 1.0);

    loadStoredPath (c, "/Volumes/SFX Drive/boom.wav");
    c.writeMarkersOfLoadedSound (markers ({ { "Hit", 0.5 } }));
    QLVolumeTable::removeOverride (drive.getFullPathName().toStdString());
    EXPECT_EQ (markerNamesInFile (relinked).joinIntoString (","), "Hit");
    EXPECT_EQ (alerts.count(), 0);

    loadStoredPath (c, support.child ("gone/missing.wav").getFullPathName());
    c.writeMarkersOfLoadedSound (markers ({ { "Hit", 0.5 } }));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "WAV Marker Error");
    EXPECT_EQ (juce::ValueTree::fromXml (c.getPlayerAttributes().metadata->getString ("_MarkerList")).getNumChildren(), 1);

    // A web address keeps its markers in the record alone.
    alerts.clear();
    loadStoredPath (c, "http://audition.local/boom.wav");
    c.writeMarkersOfLoadedSound (markers ({ { "Hit", 0.5 } }));
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_TRUE (c.getPlayerAttributes().metadata->hasKey ("_MarkerList"));
}
}
}
