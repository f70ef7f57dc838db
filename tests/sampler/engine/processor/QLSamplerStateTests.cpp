/*
 * Takes the sampler's state out of a processor as bytes, puts states back, and checks what
 * survives, what is dropped, which slot objects stay and whether a restored engine sounds the
 * same. stateOf and setState are the two directions; the states to restore are mostly built from
 * standalone slots written into containers. Where audio matters, a test calls prepareToPlay and
 * then runs processBlock through onAudioThread, and where the message thread has work left it
 * calls deliverPostedMessages. The last tests follow the state into its files and cover the list
 * of recordings.
 */
#include "SamplerProcessorTestSupport.h"

#include "protocol/codec/QLProtoCodec.h"
#include "sampler/engine/slot/QLSamplerFX.h"

#include "sampler.pb.h"
#include "sampler.ql.h"

using namespace qlsamplerprocessortest;

namespace
{
// A parse failure marks the test as failed but does not stop it; the caller then goes on with
// whatever was read.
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
    // The partial form skips protobuf's check for missing required fields, so an incomplete
    // message is passed on as it is. The string lives until the call below has returned.
    const auto bytes = preset.SerializePartialAsString();
    processor.setStateInformation (bytes.data(), (int) bytes.size());
}

// The length is checked as well because containsOnly is also true for an empty string. Upper case
// digits and dashes are refused.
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
            // Each slot gets a value of its own, 0.01 for slot 0 and 0.03 for slot 2, so a
            // container restored into the wrong slot shows.
            slot.getHolder().effectTree.setProperty ("layer_gain", (i + 1) / 100.0, nullptr);
            slot.writeToContainer (*preset.add_slots(), false);
        }
        return preset;
    }

    // A property that is not there reads as 0, which none of the values written by containers()
    // equals.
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
    // These reserved fields and the samples folder are set only to see them disappear again when
    // the state is written.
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

    // Written twice, so that a first writing which used up or changed the loaded identity would
    // show in the second.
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
    // An identity set by hand takes the place of the loaded one and is written from then on.
    processor->setPresetUuid ("ffffffffffffffffffffffffffffffff");
    EXPECT_EQ (stateOf (*processor).uuid(), "ffffffffffffffffffffffffffffffff");
}

TEST_F (SamplerStateTest, ContainersRestoreTheirSlotsAndTheRestAreEmpty)
{
    struct Case { int containers, slots; };
    // There are never fewer than eight slots here, and more when the state has more: 3 containers
    // give 8 slots, 10 give 10.
    for (const auto c : { Case { 0, 8 }, Case { 3, 8 }, Case { 10, 10 } })
    {
        SCOPED_TRACE (c.containers);
        // containers() sets no output gain. The 1.0 expected after the restore shows that a
        // missing field means the default and not the gain in force before.
        processor->setMasterGain (0.25f);
        setState (*processor, containers (c.containers));
        ASSERT_EQ (processor->getNumSlots(), c.slots);
        EXPECT_EQ ((int) processor->slotCount.getValue(), c.slots);
        EXPECT_FLOAT_EQ (processor->getMasterGain(), 1.0f);
        for (int i = 0; i < c.containers; ++i)
            EXPECT_NEAR (gainOf (i), (i + 1) / 100.0, 1.0e-9) << i;
        // Slots without a container must not carry the pattern: with 3 containers, slots 3 to 7
        // must not read 0.04 to 0.08.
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
    // Set after the restore, so that it differs from what the state would bring: had one of the
    // cases been taken as a state without a gain, the value would no longer be 0.5.
    processor->setMasterGain (0.5f);
    // The address is compared later to show that the slot object itself stays, not just its
    // values.
    auto* kept = processor->getSlot (0);

    const std::string cases[] = { std::string(), std::string ("\xff\xff\xff", 3), std::string ("\x12\x02\x08\x01", 4) /* no version */ };
    for (const auto& bytes : cases)
    {
        // A new capture for each case, so that the messages of the previous one cannot satisfy the
        // checks.
        qltest::LogCapture log;
        processor->setStateInformation (bytes.data(), (int) bytes.size());
        EXPECT_TRUE (log.contains ("setStateInformation:" + juce::String ((int) bytes.size())));
        EXPECT_TRUE (log.contains ("state unchanged"));
        ASSERT_EQ (processor->getNumSlots(), 8);
        EXPECT_EQ (processor->getSlot (0), kept);
        // Slot 2 still has its value from containers (3), (2 + 1) / 100.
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
        // Just the third of four slots is soloed, so both a slot before it and one after it have
        // to fall silent.
        slot.getHolder().effectTree.setProperty ("layer_solo", i == 2 ? 1.0 : 0.0, nullptr);
        slot.writeToContainer (*state.add_slots(), false);
    }
    setState (*processor, state);

    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    onAudioThread ([&] { processor->processBlock (buffer, midi); });
    // Slots 4 to 7 have no container in the state and must be inaudible too: the solo counts
    // across all eight slots.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (processor->getSlot (i)->getHolder().audible.load(), i == 2) << i;
}

TEST_F (SamplerStateTest, ARestoredSoloSlotIsSoloedWithoutABlockOnceTheRestoreHasReturned)
{
    // No device plays: the restore's solo record, pushed under the slot lock, is applied by the
    // message thread once the restore lets the lock go.
    SamplerPreset state;
    state.set_version (1);
    for (int i = 0; i < 3; ++i)
    {
        QLSynthesiser slot (i);
        slot.getHolder().effectTree.setProperty ("layer_solo", i == 1 ? 1.0 : 0.0, nullptr);
        slot.writeToContainer (*state.add_slots(), false);
    }
    setState (*processor, state);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    // An empty queue shows that the solo record was really taken in, and not that the flags below
    // happened to be right without it.
    EXPECT_EQ (processor->getControlQueue()->getNumPending(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (processor->getSlot (i)->getHolder().audible.load(), i == 1) << i;
}

TEST_F (SamplerStateTest, ARestoreOfMoreRoutingsThanTheQueueHoldsReturnsWhilePreparedAndTheBlocksTakeThemIn)
{
    // The first slot, kept as new by the restore, is prepared: its routing queue belongs to the
    // blocks, which wait for the slot lock the restore holds. The restore returns all the same.
    processor->prepareToPlay (48000.0, 512);
    // Fifty more than fit into the queue at once, so the restore cannot place them all there while
    // no block is taking any out.
    const int many = QLModulationHandler::queueCapacity + 50;
    SamplerPreset state;
    state.set_version (1);
    {
        QLSynthesiser slot (0);
        for (int i = 0; i < many; ++i)
        {
            juce::ValueTree routing ("mod");
            // Every routing names the same source, so all of them land in one table entry, and its
            // size at the end tells whether any was lost.
            routing.setProperty ("cc", 130, nullptr);
            routing.setProperty ("dest", "layer_pan", nullptr);
            slot.getHolder().modSettings.appendChild (routing, nullptr);
        }
        slot.writeToContainer (*state.add_slots(), false);
    }
    setState (*processor, state);

    auto& holder = processor->getSlot (0)->getHolder();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // One block need not take in everything, so blocks are run until nothing is pending. Each runs
    // on a thread of its own that has ended before the count is read.
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        buffer.clear();
        onAudioThread ([&] { processor->processBlock (buffer, midi); });
        return holder.getModulationHandler()->getNumPendingUpdates() == 0;
    }));
    size_t routings = 0;
    // The table is read in the audio role, like the blocks that fill it.
    onAudioThread ([&] { routings = holder.getModulationTable()[130]->routings.size(); });
    EXPECT_EQ (routings, (size_t) many);
}

TEST_F (SamplerStateTest, ARestoreKeepsTheSlotsNothingHasChangedAndMakesTheOthersAnew)
{
    // Weak references turn null when their slot is destroyed. With plain pointers, a new slot
    // allocated at the old address would pass for the old one.
    auto slotsNow = [this]
    {
        std::vector<juce::WeakReference<QLSynthesiser>> made;
        for (int i = 0; i < processor->getNumSlots(); ++i)
            made.emplace_back (processor->getSlot (i));
        return made;
    };
    auto kept = [this] (const std::vector<juce::WeakReference<QLSynthesiser>>& before, int i)
    {
        return before[(size_t) i].get() != nullptr && before[(size_t) i].get() == processor->getSlot (i);
    };

    // The fixture's slots are as made: the first restore keeps them all, restored or not.
    auto before = slotsNow();
    setState (*processor, containers (2));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (kept (before, i)) << i;

    // A restored slot, and one whose trees, voices or effects anything changed, is made anew.
    before = slotsNow();
    // Each of the next four lines touches a different part of a different slot: misc tree, effect
    // tree, a voice and the effect chain. Any one of them has to be enough for a slot to be made
    // anew.
    processor->getSlot (3)->getHolder().miscTree.setProperty ("x", 1, nullptr);
    processor->getSlot (4)->getHolder().effectTree.setProperty ("layer_gain", 0.123, nullptr);
    processor->getSlot (5)->getSynth().getVoice (7)->startNote (60, 1.0f, nullptr, 8192);
    processor->getSlot (6)->getHolder().getEffectChain()->setEffectOrder (juce::ValueTree ("fxorder"));
    setState (*processor, containers (1));
    // Slots 0 and 1 were filled by the two containers before and 3 to 6 were changed just now,
    // which leaves 2 and 7 as they were made.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (kept (before, i), i == 2 || i == 7) << i;
    EXPECT_NEAR (gainOf (0), 0.01, 1.0e-9);
    // Only slot 0 has a container in this state, so the others count no restore, whether they were
    // kept or replaced.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ (processor->getSlot (i)->getNumRestores(), 0) << i;

    // A block puts every slot in use.
    before = slotsNow();
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    onAudioThread ([&] { processor->processBlock (buffer, midi); });
    // Without containers nothing is restored into any slot, so the replacement of all eight, 2 and
    // 7 included, comes from the block alone.
    setState (*processor, containers (0));
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (kept (before, i)) << i;
}

TEST_F (SamplerStateTest, AStateRestoredOverAnotherSoundsAndSavesAsInANewProcessor)
{
    // Two slots with a sound by reference and settings of their own, one of them with fewer
    // voices.
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, 24000);
    // The second channel runs at twice the frequency of the first, so swapped or merged channels
    // would change the output.
    for (int i = 0; i < audio->getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio->setSample (c, i, 0.5f * std::sin (0.05f * (float) (i * (c + 1))));
    auto source = std::make_shared<playerAttributes> (makeRequest());

    SamplerPreset state;
    state.set_version (1);
    // A fixed identity is needed for the byte comparison below; without one each processor would
    // write a new identity of its own.
    state.set_uuid ("0123456789abcdef0123456789abcdef");
    for (int i = 0; i < 2; ++i)
    {
        QLSynthesiser slot (i);
        juce::BigInteger notes;
        notes.setRange (0, 128, true);
        slot.addSound (source, audio, 48000, notes, 60, i + 1, true);
        auto& tree = slot.getHolder().effectTree;
        tree.setProperty ("layer_gain", 0.3 + 0.2 * i, nullptr);
        tree.setProperty ("reverb_on", 1.0, nullptr);
        tree.setProperty ("layer_voices", i == 0 ? 0.1 : 0.5, nullptr);
        slot.writeToContainer (*state.add_slots(), false);
        // The container refers to its audio by this name only. The restoring processor passes it
        // to referenceProvider, which knows "sine" and returns nothing for other names.
        state.mutable_slots (i)->mutable_sound_list (0)->set_audio_hash ("sine");
    }

    QLSamplerAudioProcessor fresh;
    // The provider has to be in place before setState, which asks it for the audio. It captures
    // the shared pointer by value and so keeps the buffer alive.
    for (auto* engine : { processor.get(), &fresh })
        engine->referenceProvider = [audio] (const juce::String& reference) { return reference == "sine" ? audio : QLSharedAudio(); };

    // This processor restored another state first and keeps its slots 3 to 7 as they were made.
    setState (*processor, containers (3));
    setState (*processor, state);
    setState (fresh, state);

    juce::MemoryBlock restored, expected;
    processor->getStateInformation (restored);
    fresh.getStateInformation (expected);
    EXPECT_EQ (restored, expected);

    for (int i = 0; i < 8; ++i)
    {
        auto* a = processor->getSlot (i);
        auto* b = fresh.getSlot (i);
        // The two restored slots were given different "layer_voices" values, so a voice count left
        // over from the earlier state would differ from the fresh processor's.
        EXPECT_EQ (a->getSynth().getNumVoices(), b->getSynth().getNumVoices()) << i;
        EXPECT_TRUE (a->getHolder().effectTree.isEquivalentTo (b->getHolder().effectTree)) << i;
        EXPECT_TRUE (a->getHolder().audioTree.isEquivalentTo (b->getHolder().audioTree)) << i;
        EXPECT_TRUE (a->getHolder().modSettings.isEquivalentTo (b->getHolder().modSettings)) << i;
    }

    // Both play the same notes the same.
    for (auto* engine : { processor.get(), &fresh })
        engine->prepareToPlay (48000.0, 512);
    float loudest = 0.0f;
    for (int block = 0; block < 6; ++block)
    {
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        a.clear();
        b.clear();
        juce::MidiBuffer midiA, midiB;
        // The notes start in the first block, at sample 10, one on each of two channels; the five
        // blocks after it play them on.
        if (block == 0)
            for (auto* midi : { &midiA, &midiB })
                for (int channel = 1; channel <= 2; ++channel)
                    midi->addEvent (juce::MidiMessage::noteOn (channel, 64, (juce::uint8) 100), 10);
        // Both engines run one after the other in the same audio role, each with a buffer and MIDI
        // events of its own.
        onAudioThread ([&] { processor->processBlock (a, midiA); fresh.processBlock (b, midiB); });
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << block << " " << c << " " << n;
        loudest = juce::jmax (loudest, a.getMagnitude (0, 512));
    }
    // Two silent engines would also match, so the output must have been heard at least once.
    EXPECT_GT (loudest, 0.01f);
}

TEST_F (SamplerStateTest, AStateTakenAtOnceAfterAChangeHasIt)
{
    // The change is applied to the slot at once (no block runs) and reaches its tree only when
    // the message thread takes it in; the state written before that has it all the same.
    processor->getSlot (2)->getHolder().setParameter ("reverb_size", 0.3f, false, false);
    const auto state = stateOf (*processor);
    // Reading the value back through a second processor shows that it is in the written bytes and
    // not just in the live slot.
    QLSamplerAudioProcessor restored;
    setState (restored, state);
    EXPECT_FLOAT_EQ ((float) (double) restored.getSlot (2)->getHolder().effectTree["reverb_size"], 0.3f);
}

TEST_F (SamplerStateTest, TheRackStateFiles)
{
    // After a plain load "backup.fe88" holds the state's bytes (with a fixed identity, so that
    // two writings give the same bytes). The sampler plays meanwhile: the parameter changes the
    // load posts wait for its next block, as they did when the loader wrote the file.
    processor->getControlQueue()->setConsumerRunning (true);
    processor->setPresetUuid ("0123456789abcdef0123456789abcdef");
    processor->loadIntoSlot (makeRequest(), 2);
    ASSERT_TRUE (qltest::waitUntil ([&] { return backupFile().existsAsFile() && processor->getSlot (2)->hasSound(); }));
    // The state is compared after the posted messages have run, so the load's own follow-up work
    // cannot fall between the two readings.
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
    // The backup is the only entry in the folder; a temporary file left behind would make it two.
    EXPECT_EQ (library.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A target that cannot be replaced keeps what it was.
    const auto blocked = library.child ("blocked.fe88");
    blocked.createDirectory();
    // A folder with something in it cannot be replaced by a file, which makes the write fail at
    // its last step.
    blocked.getChildFile ("inside").replaceWithText ("x");
    processor->saveStateToLibrary ("blocked.fe88");
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
    // "backup.fe88" and the blocked folder: the failed attempt leaves no temporary file either.
    EXPECT_EQ (library.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    // Destroying the processor writes the state at exit.
    processor.reset();
    EXPECT_TRUE (library.child ("lastrackstate.fe88").existsAsFile());

    // Without a "libraryPath" folder nothing is written.
    library.child ("lastrackstate.fe88").deleteFile();
    app->ferritePrefs.setProperty ("libraryPath", library.child ("missing").getFullPathName(), nullptr);
    // A second processor is needed because the state at exit is written on destruction and the
    // first one is already gone. The path has to be changed before that, while the folder stays
    // uncreated.
    processor = std::make_unique<QLSamplerAudioProcessor>();
    processor.reset();
    EXPECT_FALSE (library.child ("lastrackstate.fe88").exists());
    EXPECT_FALSE (library.child ("missing").exists());
}

TEST_F (SamplerStateTest, RecordingsAreListedNewestFirstWithTheirSettings)
{
    // A ValueTree is a handle to shared data, so this one copy sees every recording added or
    // cleared later, even though it is const.
    const auto tree = processor->getRecordingsTree();
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getNumChildren(), 0);

    qltest::LogCapture log;
    // A file that does not exist is logged but not listed.
    processor->addRecording (sounds.child ("missing.wav"), nullptr);
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_TRUE (log.contains ("Adding recording to Ferrite Transfer DB:" + sounds.child ("missing.wav").getFullPathName()));

    const auto take1 = sounds.child ("take1.wav"), take2 = sounds.child ("take2.wav");
    ASSERT_TRUE (qltest::writeSineWav (take1, 48) && qltest::writeSineWav (take2, 48));
    // Added without settings, so its entry must lack the "metadata" property that the second
    // recording gets.
    processor->addRecording (take1, nullptr);
    auto settings = boost::make_shared<QLCFDictionary>();
    settings->setString ("rain", "Description");
    settings->setInt (3, "Take");
    processor->addRecording (take2, settings);

    ASSERT_EQ (tree.getNumChildren(), 2);
    // The later recording is inserted before the earlier one: take2 is at 0 and take1 at 1.
    const auto newest = tree.getChild (0);
    EXPECT_TRUE (newest.hasType ("0"));
    // The order of the properties is checked too, not only their presence.
    EXPECT_EQ (newest.getPropertyName (0).toString(), "file_path");
    EXPECT_EQ (newest.getPropertyName (1).toString(), "exists");
    EXPECT_EQ (newest.getPropertyName (2).toString(), "recid");
    EXPECT_EQ (newest["file_path"].toString(), take2.getFullPathName());
    EXPECT_EQ ((int) newest["exists"], 1);
    EXPECT_TRUE ((bool) newest["metadata"]);
    EXPECT_FALSE (tree.getChild (1).hasProperty ("metadata"));

    // The entry only flags that there are settings; the dictionary itself is looked up through the
    // entry's id.
    const auto stored = processor->getRecordingSettings ((int) newest["recid"]);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getString ("Description"), "rain");
    EXPECT_EQ (stored->getInt ("Take"), 3);
    EXPECT_EQ (processor->getRecordingSettings (0), nullptr);

    processor->clearRecordings();
    EXPECT_EQ (tree.getNumChildren(), 0);
}
}
