/*
 * Sends sounds to the sampler's slots and checks where each one ends up, on which thread, and what
 * is shown and written on the way. The tests take a request from the fixture, hand it to the
 * processor and poll with waitUntil, because loading runs on another thread; deliverPostedMessages
 * then runs what was posted to the message thread. The fixture's converter records the paths it is
 * asked for and the audio it last returned, so a slot's sound can be compared with
 * convertedAudio(). The appearance of the backup file serves as the sign that a load is through.
 */
#include "SamplerProcessorTestSupport.h"

#include "protocol/codec/QLProtoCodec.h"

#include "sampler.pb.h"
#include "sampler.ql.h"

using namespace qlsamplerprocessortest;

namespace
{
// Holds one container that has audio_from_carrier set and no sound entries, so the audio for the
// restored slot has to come from the file that carries the preset.
juce::MemoryBlock makeSoundPresetBytes()
{
    SoundPreset preset;
    preset.set_version (1);
    auto* container = preset.mutable_slot();
    container->set_version (1);
    container->set_audio_from_carrier (true);

    // The block gets its full size first, since SerializeToArray writes into the range it is given
    // and does not enlarge it.
    juce::MemoryBlock bytes (preset.ByteSizeLong());
    preset.SerializeToArray (bytes.getData(), (int) bytes.getSize());
    return bytes;
}

bool anySlotHasSound (const QLSamplerAudioProcessor& processor)
{
    for (int i = 0; i < QLSamplerAudioProcessor::defaultSlots; ++i)
        if (processor.getSlot (i)->hasSound())
            return true;
    return false;
}

class SamplerLoadingTest : public ::testing::Test, protected SamplerFixture {};

TEST_F (SamplerLoadingTest, ARequestForAMissingSlotIsConvertedButChangesNoSlot)
{
    // Slots count from 0, so with eight default slots index 8 is the first one past the end.
    processor->loadIntoSlot (makeRequest(), 8);
    ASSERT_TRUE (qltest::waitUntil ([&] { return numConversions() == 1; }));
    EXPECT_EQ (lastPath(), wavFile.getFullPathName());
    EXPECT_EQ (fileTypes[0], "memory");

    // The loader takes one request after the other: once a second one is done, so is the first.
    processor->loadIntoSlot (makeRequest(), 0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return backupFile().existsAsFile() && processor->getSlot (0)->hasSound(); }));
    EXPECT_EQ (numConversions(), 2);
    // Starts at 1 because slot 0 rightly holds the sound of the second request.
    for (int i = 1; i < QLSamplerAudioProcessor::defaultSlots; ++i)
        EXPECT_FALSE (processor->getSlot (i)->hasSound()) << i;
}

TEST_F (SamplerLoadingTest, ASoundWithoutPresetGoesIntoTheSlotThePageShowsItAndTheBackupIsWritten)
{
    page = processor->createSamplerPage();
    EXPECT_EQ (page->getWidth(), 900);
    EXPECT_EQ (page->getHeight(), 620);

    int announced = 0;
    processor->getSlot (3)->getHolder().sampleLoad.connect ([&] (const LoadSampleMessage& m)
    {
        ++announced;
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        EXPECT_EQ (m.audio, convertedAudio());
    });

    processor->loadIntoSlot (makeRequest(), 3);
    ASSERT_TRUE (qltest::waitUntil ([&] { return backupFile().existsAsFile(); }));
    ASSERT_TRUE (qltest::deliverPostedMessages());

    auto& slot = *processor->getSlot (3);
    EXPECT_TRUE (slot.hasSound());
    // Shared pointers compare by address: the slot must hold the very buffer the converter
    // returned, not an equal copy.
    EXPECT_EQ (slot.getSoundAudio (-1), convertedAudio());
    EXPECT_EQ (slot.getSoundForIndex (-1)->sourcePath, wavFile.getFullPathName());
    EXPECT_EQ (announced, 1);
    EXPECT_EQ (shownPage().getShownLayer(), 3);
    EXPECT_EQ (slot.getNumRestores(), 0);
    EXPECT_EQ (slot.getHolder().loadHistory.getNumChildren(), 1);

    // The page saw the conversion's progress, and its end.
    EXPECT_EQ (shownPage().getProgress(), -1.0);

    // The backup is the processor's state.
    juce::MemoryBlock written;
    ASSERT_TRUE (backupFile().loadFileAsData (written));
    SamplerPreset state;
    ASSERT_TRUE (QLProtoCodec::parse (state, written.getData(), written.getSize()));
    EXPECT_EQ (state.slots_size(), QLSamplerAudioProcessor::defaultSlots);
}

TEST_F (SamplerLoadingTest, AnEmbeddedSoundPresetRebuildsTheSlotOnTheMessageThread)
{
    qltest::LogCapture log;
    page = processor->createSamplerPage();

    auto request = makeRequest();
    const auto bytes = makeSoundPresetBytes();
    // The preset travels inside the request's metadata under this key; apart from it the request
    // is the same as in the plain load.
    request.metadata->setData (bytes, "_FerritePreset");
    processor->loadIntoSlot (request, 5);

    auto& slot = *processor->getSlot (5);
    ASSERT_TRUE (qltest::waitUntil ([&] { return slot.getNumRestores() == 1 && backupFile().existsAsFile(); }));

    const auto& sources = slot.getLastRestoreSources();
    ASSERT_TRUE ((bool) sources.embeddedProvider);
    // The provider hands out the audio already converted for this request, so a restore from an
    // embedded preset needs no second reading of the file.
    EXPECT_EQ (sources.embeddedProvider (0), convertedAudio());
    ASSERT_NE (sources.attributesOverride, nullptr);
    EXPECT_EQ (sources.attributesOverride->sourcePath, wavFile.getFullPathName());
    EXPECT_TRUE ((bool) sources.sourceProvider);
    EXPECT_EQ (shownPage().getShownLayer(), 5);
    EXPECT_EQ (shownPage().getNumSlotRefreshes(), 1);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 0);

    // Without a page nothing is shown and nothing fails.
    page.reset();
    // The file of the first load would otherwise meet half of the wait condition before the second
    // load has written anything.
    backupFile().deleteFile();
    processor->loadIntoSlot (request, 5);
    ASSERT_TRUE (qltest::waitUntil ([&] { return slot.getNumRestores() == 2 && backupFile().existsAsFile(); }));
}

TEST_F (SamplerLoadingTest, UnreadablePresetBytesLeaveTheSlotAsItWasWithoutBackup)
{
    auto request = makeRequest();
    request.metadata->setData (juce::MemoryBlock ("\x08\x01\x12\xff\xff", 5), "_FerritePreset");

    // Capturing starts before the load because the logged message is the only end the test can
    // wait for: a refused preset causes neither a restore nor a backup.
    qltest::LogCapture log;
    processor->loadIntoSlot (request, 1);
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("Unable to read the sampler preset of a loaded sound"); }));
    // Whatever the loader still posted must have run before the checks, or a late change to the
    // slot would go unnoticed.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (processor->getSlot (1)->getNumRestores(), 0);
    EXPECT_FALSE (processor->getSlot (1)->hasSound());
    EXPECT_FALSE (backupFile().exists());
}

TEST_F (SamplerLoadingTest, LoadAudioNowChoosesThePathToRead)
{
    struct Case { const char* name; juce::String source, alternative, expected; };
    // Nothing is created under this name, so the path is absolute and well formed but leads to no
    // file.
    const auto missing = sounds.child ("gone.wav").getFullPathName();
    const Case cases[] = {
        { "existing source", wavFile.getFullPathName(), "/elsewhere/alt.wav", wavFile.getFullPathName() },
        { "missing source, alternative set", missing, wavFile.getFullPathName(), wavFile.getFullPathName() },
        { "missing source, no alternative", missing, {}, missing },
        { "http source", "http://127.0.0.1:9/sound.wav", wavFile.getFullPathName(), "http://127.0.0.1:9/sound.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto record = std::make_shared<playerAttributes> (makeRequest());
        record->sourcePath = c.source;
        record->url = c.alternative;
        const auto audio = processor->sourceProvider (record);
        EXPECT_EQ (lastPath(), c.expected);
        // Audio is expected exactly when the WAV file is the path read. For "missing source, no
        // alternative" the converter gets the missing path and returns nothing, so both sides are
        // false.
        EXPECT_EQ (audio != nullptr, c.expected == wavFile.getFullPathName());
    }

    EXPECT_EQ (processor->loadAudioNow (nullptr), nullptr);
}

TEST_F (SamplerLoadingTest, ProgressReachesTheOpenPageAndIsDroppedOnceItCloses)
{
    page = processor->createSamplerPage();
    // Called on the message thread, the value reaches the page at once; the call from another
    // thread below needs deliverPostedMessages first.
    processor->postProgress (0.25f);
    EXPECT_EQ (shownPage().getProgress(), 0.25);

    std::thread loader ([&] { processor->postProgress (0.75f); });
    loader.join();
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (shownPage().getProgress(), 0.75);

    std::thread late ([&] { processor->postProgress (0.9f); });
    // Joining before the page goes makes sure the progress is already posted, so its delivery
    // below happens with no page open.
    late.join();
    page.reset();
    EXPECT_EQ (processor->getOpenPage(), nullptr);
    ASSERT_TRUE (qltest::deliverPostedMessages());
}
}
