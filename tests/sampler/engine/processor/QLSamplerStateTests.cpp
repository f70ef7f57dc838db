#include "SamplerProcessorTestSupport.h"

#include "protocol/codec/QLProtoCodec.h"

#include "sampler.pb.h"
#include "sampler.ql.h"

using namespace qlsamplerprocessortest;

namespace
{
SamplerPreset stateOf (QLSamplerAudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    SamplerPreset preset;
    EXPECT_TRUE (QLProtoCodec::parse (preset, bytes.getData(), bytes.getSize()));
    return preset;
}

void setState (QLSamplerAudioProcessor& processor, const SamplerPreset& preset)
{
    const auto bytes = preset.SerializePartialAsString();
    processor.setStateInformation (bytes.data(), (int) bytes.size());
}

bool isUuidText (const std::string& text)
{
    return text.size() == 32 && juce::String (text).containsOnly ("0123456789abcdef");
}

class SamplerStateTest : public ::testing::Test, protected SamplerFixture
{
protected:
    /** A state of n containers whose slot i has "layer_gain" (i + 1) / 100. */
    SamplerPreset containers (int n)
    {
        SamplerPreset preset;
        preset.set_version (1);
        for (int i = 0; i < n; ++i)
        {
            QLSynthesiser slot (i);
            slot.getHolder().effectTree.setProperty ("layer_gain", (i + 1) / 100.0, nullptr);
            slot.writeToContainer (*preset.add_slots(), false);
        }
        return preset;
    }

    double gainOf (int slot) const  { return (double) processor->getSlot (slot)->getHolder().effectTree["layer_gain"]; }
};

TEST_F (SamplerStateTest, EightEmptySlotsAndTheIdentityOfTheState)
{
    const auto first = stateOf (*processor);
    EXPECT_EQ (first.version(), 1);
    EXPECT_TRUE (first.has_output_gain());
    EXPECT_FLOAT_EQ (first.output_gain(), 1.0f);
    EXPECT_EQ (first.slots_size(), 8);
    EXPECT_TRUE (isUuidText (first.uuid())) << first.uuid();

    // Without a loaded identity every state is a new one.
    const auto second = stateOf (*processor);
    EXPECT_TRUE (isUuidText (second.uuid()));
    EXPECT_NE (first.uuid(), second.uuid());

    // A loaded state keeps its identity fields; what the writer does not set is gone.
    SamplerPreset loaded;
    loaded.set_version (1);
    loaded.set_output_gain (0.5f);
    loaded.set_uuid ("0123456789abcdef0123456789abcdef");
    loaded.set_preserved_text ("kept");
    loaded.set_preset_file_path ("/presets/a.fe88");
    loaded.set_tags_json ("{\"Category\": \"DOORS\"}");
    loaded.set_samples_folder ("/samples");
    loaded.set_reserved_6 (true);
    loaded.set_reserved_7 ("x");
    loaded.set_reserved_13 ("y");
    auto* container = loaded.add_slots();
    container->set_version (1);
    auto* sound = container->add_sound_list();
    sound->set_sample_tree ("not a tree");
    sound->set_audio_hash ("abc");
    sound->set_audio_file_name ("abc.flac");
    sound->set_unprocessed_audio_hash ("def");
    setState (*processor, loaded);
    EXPECT_FLOAT_EQ (processor->getMasterGain(), 0.5f);

    for (int i = 0; i < 2; ++i)
    {
        const auto written = stateOf (*processor);
        EXPECT_EQ (written.uuid(), loaded.uuid());
        EXPECT_EQ (written.preserved_text(), "kept");
        EXPECT_EQ (written.preset_file_path(), "/presets/a.fe88");
        EXPECT_EQ (written.tags_json(), loaded.tags_json());
        EXPECT_FLOAT_EQ (written.output_gain(), 0.5f);
        EXPECT_FALSE (written.has_samples_folder() || written.has_reserved_6() || written.has_reserved_7() || written.has_reserved_13());
        for (const auto& slot : written.slots())
            for (const auto& s : slot.sound_list())
                EXPECT_FALSE (s.has_audio_hash() || s.has_audio_file_name() || s.has_unprocessed_audio_hash());
    }

    // The preset accessors of the pages.
    processor->setPresetName ("/presets/b.ferrite");
    EXPECT_EQ (processor->getPresetName(), "/presets/b.ferrite");
    EXPECT_TRUE (processor->carriesPreservedText());
    processor->setPresetUuid ("ffffffffffffffffffffffffffffffff");
    EXPECT_EQ (stateOf (*processor).uuid(), "ffffffffffffffffffffffffffffffff");
}

TEST_F (SamplerStateTest, ContainersRestoreTheirSlotsAndTheRestAreEmpty)
{
    struct Case { int containers, slots; };
    for (const auto c : { Case { 0, 8 }, Case { 3, 8 }, Case { 10, 10 } })
    {
        SCOPED_TRACE (c.containers);
        processor->setMasterGain (0.25f);
        setState (*processor, containers (c.containers));
        ASSERT_EQ (processor->getNumSlots(), c.slots);
        EXPECT_EQ ((int) processor->slotCount.getValue(), c.slots);
        EXPECT_FLOAT_EQ (processor->getMasterGain(), 1.0f);
        for (int i = 0; i < c.containers; ++i)
            EXPECT_NEAR (gainOf (i), (i + 1) / 100.0, 1.0e-9) << i;
        for (int i = c.containers; i < c.slots; ++i)
            EXPECT_GT (std::abs (gainOf (i) - (i + 1) / 100.0), 1.0e-6) << i;
        for (int i = 0; i < c.slots; ++i)
        {
            EXPECT_FALSE (processor->getSlot (i)->hasSound());
            EXPECT_EQ (processor->getSlot (i)->getSlotIndex(), i);
        }
    }
}

TEST_F (SamplerStateTest, BytesThatAreNoStateChangeNothing)
{
    auto state = containers (3);
    state.set_uuid ("0123456789abcdef0123456789abcdef");
    setState (*processor, state);
    processor->setMasterGain (0.5f);
    auto* kept = processor->getSlot (0);

    const std::string cases[] = { std::string(), std::string ("\xff\xff\xff", 3), std::string ("\x12\x02\x08\x01", 4) /* no version */ };
    for (const auto& bytes : cases)
    {
        qltest::LogCapture log;
        processor->setStateInformation (bytes.data(), (int) bytes.size());
        EXPECT_TRUE (log.contains ("setStateInformation:" + juce::String ((int) bytes.size())));
        EXPECT_TRUE (log.contains ("state unchanged"));
        ASSERT_EQ (processor->getNumSlots(), 8);
        EXPECT_EQ (processor->getSlot (0), kept);
        EXPECT_NEAR (gainOf (2), 0.03, 1.0e-9);
        EXPECT_FLOAT_EQ (processor->getMasterGain(), 0.5f);
        EXPECT_EQ (stateOf (*processor).uuid(), state.uuid());
    }
}

TEST_F (SamplerStateTest, ARestoredSoloSlotIsSoloedAfterTheFirstBlock)
{
    SamplerPreset state;
    state.set_version (1);
    for (int i = 0; i < 4; ++i)
    {
        QLSynthesiser slot (i);
        slot.getHolder().effectTree.setProperty ("layer_solo", i == 2 ? 1.0 : 0.0, nullptr);
        slot.writeToContainer (*state.add_slots(), false);
    }
    setState (*processor, state);

    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    onAudioThread ([&] { processor->processBlock (buffer, midi); });
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (processor->getSlot (i)->getHolder().audible.load(), i == 2) << i;
}

TEST_F (SamplerStateTest, TheRackStateFiles)
{
    // After a plain load "backup.fe88" holds the state's bytes (with a fixed identity, so that
    // two writings give the same bytes).
    processor->setPresetUuid ("0123456789abcdef0123456789abcdef");
    processor->loadIntoSlot (makeRequest(), 2);
    ASSERT_TRUE (qltest::waitUntil ([&] { return backupFile().existsAsFile() && processor->getSlot (2)->hasSound(); }));
    ASSERT_TRUE (qltest::deliverPostedMessages());
    juce::MemoryBlock expected, written;
    processor->getStateInformation (expected);
    ASSERT_TRUE (backupFile().loadFileAsData (written));
    EXPECT_EQ (written, expected);
    EXPECT_EQ (stateOf (*processor).slots (2).sound_list_size(), 1);

    // Writing again replaces the file through a temporary one, which does not stay behind.
    processor->setMasterGain (0.5f);
    processor->saveStateToLibrary ("backup.fe88");
    ASSERT_TRUE (backupFile().loadFileAsData (written));
    EXPECT_NE (written, expected);
    EXPECT_EQ (library.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A target that cannot be replaced keeps what it was.
    const auto blocked = library.child ("blocked.fe88");
    blocked.createDirectory();
    blocked.getChildFile ("inside").replaceWithText ("x");
    processor->saveStateToLibrary ("blocked.fe88");
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (library.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    // Destroying the processor writes the state at exit.
    processor.reset();
    EXPECT_TRUE (library.child ("lastrackstate.fe88").existsAsFile());

    // Without a "libraryPath" folder nothing is written.
    library.child ("lastrackstate.fe88").deleteFile();
    app->ferritePrefs.setProperty ("libraryPath", library.child ("missing").getFullPathName(), nullptr);
    processor = std::make_unique<QLSamplerAudioProcessor>();
    processor.reset();
    EXPECT_FALSE (library.child ("lastrackstate.fe88").exists());
    EXPECT_FALSE (library.child ("missing").exists());
}

TEST_F (SamplerStateTest, RecordingsAreListedNewestFirstWithTheirSettings)
{
    const auto tree = processor->getRecordingsTree();
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getNumChildren(), 0);

    qltest::LogCapture log;
    processor->addRecording (sounds.child ("missing.wav"), nullptr);
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_TRUE (log.contains ("Adding recording to Ferrite Transfer DB:" + sounds.child ("missing.wav").getFullPathName()));

    const auto take1 = sounds.child ("take1.wav"), take2 = sounds.child ("take2.wav");
    ASSERT_TRUE (qltest::writeSineWav (take1, 48) && qltest::writeSineWav (take2, 48));
    processor->addRecording (take1, nullptr);
    auto settings = boost::make_shared<QLCFDictionary>();
    settings->setString ("rain", "Description");
    settings->setInt (3, "Take");
    processor->addRecording (take2, settings);

    ASSERT_EQ (tree.getNumChildren(), 2);
    const auto newest = tree.getChild (0);
    EXPECT_TRUE (newest.hasType ("0"));
    EXPECT_EQ (newest.getPropertyName (0).toString(), "file_path");
    EXPECT_EQ (newest.getPropertyName (1).toString(), "exists");
    EXPECT_EQ (newest.getPropertyName (2).toString(), "recid");
    EXPECT_EQ (newest["file_path"].toString(), take2.getFullPathName());
    EXPECT_EQ ((int) newest["exists"], 1);
    EXPECT_TRUE ((bool) newest["metadata"]);
    EXPECT_FALSE (tree.getChild (1).hasProperty ("metadata"));

    const auto stored = processor->getRecordingSettings ((int) newest["recid"]);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getString ("Description"), "rain");
    EXPECT_EQ (stored->getInt ("Take"), 3);
    EXPECT_EQ (processor->getRecordingSettings (0), nullptr);

    processor->clearRecordings();
    EXPECT_EQ (tree.getNumChildren(), 0);
}
}
