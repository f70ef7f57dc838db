/*
 * Saves slots to a SamplerContainer or a state tree, restores them and checks what comes back.
 * Containers come from writeToContainer or are put together by hand, and the restore fetches audio
 * through CountingSources, which records how often each source was asked. Buffers are compared by
 * pointer where it matters that two sounds share one. The control queue is a single shared
 * instance, so the fixture empties it before and after each test.
 */
#include "SlotTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/engine/sound/QLSamplerSound.h"

#include "sampler.pb.h"

#include <boost/make_shared.hpp>

#include <map>

namespace
{
// Sample i of n has the value i/n, plus 0.1 for each channel above the first. The rising values
// make a reversed buffer recognisable by its first sample.
QLSharedAudio stateRamp (int channels, int frames)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio->setSample (c, i, (float) i / (float) frames + 0.1f * (float) c);
    return audio;
}

QLSharedAttributes stateRecord (const juce::String& name, const juce::String& url = {})
{
    auto attributes = std::make_shared<playerAttributes>();
    attributes->sourcePath = "/sounds/" + name + ".wav";
    attributes->url = url;
    attributes->metadata = boost::make_shared<QLCFDictionary>();
    attributes->metadata->setString (name, "Filename");
    return attributes;
}

/** A tree's binary stream, zlib-compressed at the level when it is not negative. */
std::string stateTreeBytes (const juce::ValueTree& tree, int level)
{
    juce::MemoryOutputStream out;
    if (level >= 0)
    {
        // A window size of 0 selects the default, which gives a zlib header and not a gzip one.
        juce::GZIPCompressorOutputStream zipped (out, level, 0);
        tree.writeToStream (zipped);
        // Finishes the compressed stream, so nothing more may be written to zipped after this.
        zipped.flush();
    }
    else
    {
        tree.writeToStream (out);
    }
    // The length is passed explicitly because the bytes are binary and may contain zeros.
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

juce::ValueTree stateSampleTree()
{
    juce::ValueTree sample ("sample");
    sample.setProperty ("sourceSampleRate", 48000.0, nullptr);
    sample.setProperty ("midiChannel", 1, nullptr);
    return sample;
}

/** A stored sound: its sample tree, and the source tree when a record is given (compressed). */
void stateAddSound (SamplerContainer& container, const QLSharedAttributes& source)
{
    auto* data = container.add_sound_list();
    // This flag must match the bytes set below: it tells the restore to unpack the trees of this
    // sound. A test that stores plain bytes has to reset it.
    data->set_trees_compressed (true);
    data->set_sample_tree (stateTreeBytes (stateSampleTree(), 5));
    // Without a record the field stays absent, not empty. On restore such a sound takes the source
    // of the sound before it.
    if (source != nullptr)
        data->set_source_tree (stateTreeBytes (source->toSoundTree(), 9));
}

/** Counts the calls of every provider; each gives a buffer of its own. */
struct CountingSources
{
    QLSamplerSoundSources sources;
    std::map<juce::String, int> calls;
    std::map<juce::String, QLSharedAudio> made;
    juce::StringArray missingPaths;

    CountingSources()
    {
        sources.embeddedProvider = [this] (int) { return give ("embedded"); };
        sources.referenceProvider = [this] (const juce::String& key) { return give ("ref:" + key); };
        sources.sourceProvider = [this] (QLSharedAttributes a) -> QLSharedAudio
        {
            // A listed path still counts as a request but gets no audio, which is how a source
            // that has gone missing looks to the restore.
            if (missingPaths.contains (a->sourcePath))
            {
                ++calls["source:" + a->sourcePath];
                return {};
            }
            return give ("source:" + a->sourcePath);
        };
    }

    QLSharedAudio give (const juce::String& key)
    {
        ++calls[key];
        // This creates the entry if the key is new, so made.size() below already includes it. The
        // first buffer gets 65 frames, the second 66, and so on, which makes buffers of different
        // keys differ in length too. Later requests for a key get the same buffer.
        auto& audio = made[key];
        if (audio == nullptr)
            audio = stateRamp (1, 64 + (int) made.size());
        return audio;
    }
};

class SlotStateTest : public ::testing::Test
{
protected:
    SlotStateTest()   { QLSamplerControlQueue::getInstance().clear(); }
    ~SlotStateTest() override
    {
        QLSamplerControlQueue::getInstance().clear();
        // The destructor body runs before the members are destroyed, so whatever the slots posted
        // is delivered while they still exist.
        qltest::deliverPostedMessages();
    }

    QLSynthesiser slot { 0 };
    QLSynthesiser restored { 1 };
};

TEST_F (SlotStateTest, TheContainerCompressesItsTreesAndStoresASharedSourceOnce)
{
    SamplerContainer empty;
    // A slot without sounds makes the call return false, but the version, the flag and the four
    // settings trees are written all the same.
    EXPECT_FALSE (slot.writeToContainer (empty, false));
    EXPECT_EQ (empty.version(), 1);
    EXPECT_TRUE (empty.trees_compressed());
    EXPECT_TRUE (empty.has_params_tree() && empty.has_misc_tree() && empty.has_modsettings_tree() && empty.has_plugin_params_tree());
    EXPECT_EQ (empty.sound_list_size(), 0);

    const auto shared = stateRecord ("door");
    auto* first = slot.addSound (shared, stateRamp (2, 100), 48000, {}, -1, 1, true);
    ASSERT_NE (first, nullptr);
    // Leaves one entry in the first sound's history, which the restore below has to replay.
    first->reverse (false);
    // Passes the same record object again, so the container should hold its source tree with the
    // first sound only.
    slot.addSound (shared, stateRamp (2, 100), 48000, {}, -1, 1, false);
    slot.getHolder().effectTree.setProperty ("layer_gain", 0.25, nullptr);

    SamplerContainer container;
    ASSERT_TRUE (slot.writeToContainer (container, false));
    ASSERT_EQ (container.sound_list_size(), 2);

    // zlib streams (not gzip's 1F 8B): level 5 marks its header 78 5E, level 9 78 DA.
    auto header = [] (const std::string& bytes) { return bytes.size() < 2 ? 0 : ((juce::uint8) bytes[0] << 8) | (juce::uint8) bytes[1]; };
    // The settings trees and the sample tree are packed at level 5, the source tree below at level
    // 9. The two header bytes are read as one big-endian number.
    for (const auto* tree : { &container.params_tree(), &container.misc_tree(), &container.modsettings_tree(),
                              &container.plugin_params_tree(), &container.sound_list (0).sample_tree() })
        EXPECT_EQ (header (*tree), 0x785E);
    EXPECT_EQ (header (container.sound_list (0).source_tree()), 0x78DA);
    EXPECT_TRUE (container.sound_list (0).trees_compressed());
    EXPECT_FALSE (container.sound_list (1).has_source_tree());

    // The history stays a plain stream.
    juce::MemoryInputStream history (container.sound_list (0).process_history().data(), container.sound_list (0).process_history().size(), false);
    // Read without any unpacking: the compression flag of the sound does not cover its history.
    const auto historyTree = juce::ValueTree::readFromStream (history);
    EXPECT_TRUE (historyTree.hasType ("processHistory"));
    EXPECT_EQ (historyTree.getNumChildren(), 1);

    // Both sounds read back with the one stored source; the parameter tree with its value.
    CountingSources counting;
    restored.restoreFromContainer (SamplerPreset(), container, counting.sources, true);
    ASSERT_EQ (restored.getNumSounds(), 2);
    EXPECT_EQ (restored.getSoundForIndex (0)->sourcePath, "/sounds/door.wav");
    EXPECT_EQ (restored.getSoundForIndex (1)->sourcePath, "/sounds/door.wav");
    EXPECT_EQ (counting.calls["source:/sounds/door.wav"], 1);   // the second sound takes it from the cache
    EXPECT_EQ (restored.getSoundAudio (0), restored.getSoundAudio (1));
    EXPECT_DOUBLE_EQ ((double) restored.getHolder().effectTree["layer_gain"], 0.25);

    // Only audio fetched from the source replays the history: the first sound is reversed.
    // (The replay reverses the shared buffer in place: the cached copy carries it too.)
    const auto provided = counting.made["source:/sounds/door.wav"];
    const int n = provided->getNumSamples();
    EXPECT_EQ (restored.getSoundAudio (0), provided);
    // A ramp of n frames ends at (n-1)/n, and reversed it starts there: with 65 frames the first
    // sample is 64/65.
    EXPECT_FLOAT_EQ (provided->getSample (0, 0), (float) (n - 1) / (float) n);
    // Being reversed is a state of each sound, so the second one reports false although it plays
    // the same reversed buffer.
    EXPECT_TRUE (restored.getSamplerSound (0)->isReversed());
    EXPECT_FALSE (restored.getSamplerSound (1)->isReversed());

    // Without sound properties the parameter copy loses them; the live tree keeps them.
    SamplerContainer settingsOnly;
    slot.writeToContainer (settingsOnly, true);
    QLSynthesiser other { 2 };
    // Differs from the 0.25 of the saved slot, so the check below can tell a value that was left
    // alone from one that was overwritten.
    other.getHolder().effectTree.setProperty ("layer_gain", 0.75, nullptr);
    QLSamplerSoundSources none;
    // With the sounds removed the restore has no audio to fetch, which matters because none has no
    // providers set.
    settingsOnly.clear_sound_list();
    other.restoreFromContainer (SamplerPreset(), settingsOnly, none, true);
    EXPECT_DOUBLE_EQ ((double) other.getHolder().effectTree["layer_gain"], 0.75);
    EXPECT_DOUBLE_EQ ((double) slot.getHolder().effectTree["layer_gain"], 0.25);
}

TEST_F (SlotStateTest, EachSoundsAudioComesFromTheFirstRuleThatApplies)
{
    qltest::TempFolder folder;
    // A length of 300 frames marks audio read from this file, since the providers' buffers start
    // at 65 frames.
    ASSERT_TRUE (qltest::writeSineWav (folder.child ("a1b2.wav"), 300));

    SamplerPreset withFolder;
    withFolder.set_version (1);
    withFolder.set_samples_folder (folder.get().getFullPathName().toStdString());

    struct Case
    {
        const char* name;
        bool carrier, useFolder;
        const char* fileName;
        const char* hash;
        const char* unprocessed;
        const char* expectedKey;   // the provider that answers; "file" for the folder's file
        bool original;
    };
    // In the names, 10 is the audio hash, 11 the file name and 12 the hash of the unprocessed
    // audio. The cases show the ranking: the carrier first, then a file in the preset's folder,
    // then the hash, and last the source record.
    const Case cases[] = {
        { "the carrier wins over 10 and 11", true, true, "a1b2.wav", "ffff", nullptr, "embedded", false },
        { "the folder's file wins over 10", false, true, "a1b2.wav", "ffff", nullptr, "file", false },
        { "11 without the preset's folder falls to 10", false, false, "a1b2.wav", "ffff", nullptr, "ref:ffff", false },
        { "10 with 12 gives the unprocessed audio too", false, false, nullptr, "ffff", "eeee", "ref:ffff", true },
        { "12 without 10 is ignored", false, false, nullptr, nullptr, "eeee", "source:/sounds/door.wav", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SamplerContainer container;
        container.set_version (1);
        container.set_audio_from_carrier (c.carrier);
        // The second sound has no source record of its own, so every rule is also tried on a sound
        // that shares its source.
        for (int i = 0; i < 2; ++i)
        {
            stateAddSound (container, i == 0 ? stateRecord ("door") : nullptr);
            auto* data = container.mutable_sound_list (i);
            if (c.fileName != nullptr)    data->set_audio_file_name (c.fileName);
            if (c.hash != nullptr)        data->set_audio_hash (c.hash);
            if (c.unprocessed != nullptr) data->set_unprocessed_audio_hash (c.unprocessed);
        }

        // A new counter for each case keeps the counts to a single restore. The embedded provider
        // is asked for each of the two sounds, hence 2, and any other key once.
        CountingSources counting;
        QLSynthesiser target { 3 };
        target.restoreFromContainer (c.useFolder ? withFolder : SamplerPreset(), container, counting.sources, true);
        ASSERT_EQ (target.getNumSounds(), 2);
        for (int i = 0; i < 2; ++i)
        {
            const auto audio = target.getSoundAudio (i);
            ASSERT_NE (audio, nullptr);
            // The folder's file is read directly and has no provider buffer to compare with, so
            // its length identifies it.
            if (juce::String (c.expectedKey) == "file")
                EXPECT_EQ (audio->getNumSamples(), 300);
            else
                EXPECT_EQ (audio, counting.made[c.expectedKey]);
            // The unprocessed audio is attached only when both hashes are present. In the last
            // case its hash stands alone and is passed over.
            EXPECT_EQ (target.getSamplerSound (i)->getOriginalAudio() != nullptr, c.original);
        }

        // Each key is asked for once per restore, whatever the number of sounds sharing it.
        for (const auto& [key, n] : counting.calls)
            EXPECT_EQ (n, c.carrier ? 2 : 1) << key;
        if (juce::String (c.expectedKey) == "file")
            EXPECT_TRUE (counting.calls.empty());
    }
}

TEST_F (SlotStateTest, MissingSourcesAreReportedAndSoundsWithoutAnyRecordAreLeftOut)
{
    SamplerContainer container;
    container.set_version (1);
    // This flag speaks for the container's own trees, and none are set here. The sounds carry
    // their own flag, which stateAddSound sets to true.
    container.set_trees_compressed (false);
    stateAddSound (container, stateRecord ("gone", "http://127.0.0.1:9/gone.wav"));
    stateAddSound (container, stateRecord ("lost"));

    CountingSources counting;
    counting.missingPaths.add ("/sounds/gone.wav");
    counting.missingPaths.add ("/sounds/lost.wav");
    qltest::LogCapture log;
    restored.restoreFromContainer (SamplerPreset(), container, counting.sources, true);

    EXPECT_TRUE (log.contains ("Source Not Found:/sounds/gone.wav"));
    EXPECT_TRUE (log.contains ("Source Not Found:/sounds/lost.wav"));
    // The restore fills this list. An entry is the URL of the record if it has one and otherwise
    // its path, while the log lines above name the path in both cases.
    ASSERT_TRUE (counting.sources.missingSources.isArray());
    EXPECT_EQ (counting.sources.missingSources.size(), 2);
    EXPECT_EQ (counting.sources.missingSources[0].toString(), "http://127.0.0.1:9/gone.wav");
    EXPECT_EQ (counting.sources.missingSources[1].toString(), "/sounds/lost.wav");
    // The sounds are there all the same, without audio.
    EXPECT_EQ (restored.getNumSounds(), 2);
    EXPECT_EQ (restored.getSoundAudio (0), nullptr);

    // A first sound without a source record (and none supplied): left out, with an assertion.
    SamplerContainer orphan;
    orphan.set_version (1);
    // As the first sound it has no earlier one to take a source from, and no override is set.
    stateAddSound (orphan, nullptr);
    stateAddSound (orphan, stateRecord ("door"));
    qltest::LogCapture orphanLog;
    QLSynthesiser target { 4 };
    CountingSources more;
    target.restoreFromContainer (SamplerPreset(), orphan, more.sources, true);
    EXPECT_EQ (target.getNumSounds(), 1);
    // The remaining sound moves up to index 0.
    EXPECT_EQ (target.getSoundForIndex (0)->sourcePath, "/sounds/door.wav");
    EXPECT_EQ (qlsamplertest::countAssertions (orphanLog), 1);
}

TEST_F (SlotStateTest, UncompressedAndUnreadableTreesAndTheAttributesOverride)
{
    juce::ValueTree params ("params");
    params.setProperty ("layer_gain", 0.125, nullptr);
    juce::ValueTree misc ("misc");
    misc.appendChild (juce::ValueTree ("fxorder"), nullptr);
    misc.setProperty ("kept", 7, nullptr);
    // Set on the live tree before the restore and absent from the stored one: it must survive,
    // because the stored properties are merged in and do not replace the tree.
    restored.getHolder().miscTree.setProperty ("own", 1, nullptr);

    SamplerContainer container;
    container.set_version (1);   // field 3 absent: plain streams
    container.set_params_tree (stateTreeBytes (params, -1));
    container.set_misc_tree (stateTreeBytes (misc, -1));
    // Bytes that cannot be read as a tree must leave the current modulation settings untouched.
    container.set_modsettings_tree ("not a tree");
    stateAddSound (container, stateRecord ("door"));
    auto* sound = container.mutable_sound_list (0);
    // stateAddSound stores packed trees, so both the flag and the bytes are replaced by their
    // plain form here.
    sound->set_trees_compressed (false);
    sound->set_sample_tree (stateTreeBytes (stateSampleTree(), -1));
    // Takes away the sound's own record, so that only the override below can supply one.
    sound->clear_source_tree();

    // A real copy is needed: a plain assignment would refer to the same tree and would compare
    // equal whatever the restore did.
    const auto modBefore = restored.getHolder().modSettings.createCopy();
    CountingSources counting;
    counting.sources.attributesOverride = stateRecord ("carrier");
    restored.restoreFromContainer (SamplerPreset(), container, counting.sources, true);

    EXPECT_DOUBLE_EQ ((double) restored.getHolder().effectTree["layer_gain"], 0.125);
    // The restored parameter has to reach both of the holder's trees, not just the effect tree.
    EXPECT_DOUBLE_EQ ((double) restored.getHolder().audioTree["layer_gain"], 0.125);
    EXPECT_EQ ((int) restored.getHolder().miscTree["kept"], 7);
    EXPECT_EQ ((int) restored.getHolder().miscTree["own"], 1);
    EXPECT_TRUE (restored.getHolder().miscTree.getChildWithName ("fxorder").isValid());
    EXPECT_TRUE (restored.getHolder().modSettings.isEquivalentTo (modBefore));
    ASSERT_EQ (restored.getNumSounds(), 1);
    EXPECT_EQ (restored.getSoundForIndex (0)->sourcePath, "/sounds/carrier.wav");
}

TEST_F (SlotStateTest, TheSynthTreeHoldsTheLiveTreesAndItsSoundsChildEmptiesASlot)
{
    const auto shared = stateRecord ("door");
    slot.addSound (shared, stateRamp (1, 10), 48000, {}, -1, 1, true);
    slot.addSound (shared, stateRamp (1, 10), 48000, {}, -1, 1, false);

    {
        // The live trees become children of the synth tree, and a ValueTree can have only one
        // parent. Closing this block destroys parent and synth and so releases them before the
        // restore further down.
        juce::ValueTree parent ("parent");
        slot.createStateTree (parent);
        const auto synth = parent.getChildWithName ("synth");
        ASSERT_TRUE (synth.isValid());
        // Comparing ValueTrees with == tests whether they are the same object, not whether their
        // contents match.
        EXPECT_EQ (synth.getChild (0), slot.getHolder().effectTree);   // the live tree itself
        EXPECT_EQ (synth.getChild (1), slot.getHolder().miscTree);
        EXPECT_EQ (synth.getChild (2), slot.getHolder().modSettings);
        EXPECT_TRUE (synth.getChild (3).hasType ("pluginParams"));
        const auto sounds = synth.getChildWithName ("sounds");
        ASSERT_EQ (sounds.getNumChildren(), 2);
        EXPECT_EQ (sounds.getChild (0).getNumChildren(), 3);   // sample, history, source
        EXPECT_EQ (sounds.getChild (1).getNumChildren(), 2);   // the same source is not repeated
    }

    // This tree has no modulation settings and no plug-in states, and its "sounds" child is empty.
    // An empty child empties the slot.
    juce::ValueTree synth ("synth");
    juce::ValueTree params ("params");
    params.setProperty ("layer_gain", 0.5, nullptr);
    synth.appendChild (params, nullptr);
    juce::ValueTree misc ("misc");
    misc.setProperty ("x", 3, nullptr);
    synth.appendChild (misc, nullptr);
    synth.appendChild (juce::ValueTree ("sounds"), nullptr);

    auto& queue = QLSamplerControlQueue::getInstance();
    // Clears what addSound may have left, so that the first record drained below comes from this
    // restore.
    queue.clear();
    qltest::LogCapture log;
    slot.restoreFromStateTree (synth);
    EXPECT_EQ (slot.getNumSounds(), 0);
    EXPECT_EQ ((int) slot.getHolder().miscTree["x"], 3);
    // Parameters travel through the control queue.
    const auto records = qlslottest::drainInto (slot.getHolder());
    ASSERT_FALSE (records.empty());
    EXPECT_EQ (records[0].idHash, qlslottest::hashOf ("layer_gain"));
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
}

TEST_F (SlotStateTest, TheRegionsTreeDescribesTheSingleSound)
{
    auto attributes = stateRecord ("door");
    // Stored under this key in the record's metadata, the text must reappear unchanged as
    // "ferriteregions".
    attributes->metadata->setString ("<regions/>", "_OriginalRegions");
    slot.addSound (attributes, stateRamp (1, 100), 48000, {}, -1, 1, true);

    auto& params = slot.getHolder().effectTree;
    // The tree holds normalised values, so the pitch settings are converted from octaves,
    // semitones and cents first.
    params.setProperty ("layer_octavepitch", samplerParameterToNormalised ("layer_octavepitch", 1.0f), nullptr);
    params.setProperty ("layer_semipitch", samplerParameterToNormalised ("layer_semipitch", -2.0f), nullptr);
    params.setProperty ("layer_centspitch", samplerParameterToNormalised ("layer_centspitch", 50.0f), nullptr);
    params.setProperty ("layer_mute", 1.0, nullptr);
    params.setProperty ("layer_loopstart", 0.125, nullptr);

    juce::ValueTree out;
    slot.createRegionsTree (out);
    EXPECT_TRUE (out.hasType ("sample"));
    // The three settings add up in semitones: 1 octave is 12, less 2 semitones, plus 50 cents or
    // 0.5, gives 10.5.
    EXPECT_NEAR ((double) out["playbackpitch"], 10.5, 1.0e-9);
    EXPECT_EQ (out["ferriteregions"].toString(), "<regions/>");
    EXPECT_TRUE ((bool) out["muted"]);
    EXPECT_DOUBLE_EQ ((double) out["loopstart"], 0.125);
    EXPECT_FALSE ((bool) out["reversed"]);
    EXPECT_TRUE (out.hasProperty ("gain") && out.hasProperty ("looptype") && out.hasProperty ("delay"));
}
}

TEST_F (SlotStateTest, ASamplesFolderFileIsReadOnlyForTheLengthItCanHold)
{
    qltest::TempFolder folder;
    ASSERT_TRUE (qltest::writeSineWav (folder.child ("whole.wav"), 300));

    // A 16-bit mono WAV header whose data chunk claims 64 MB, followed by 64 bytes of audio.
    juce::MemoryOutputStream wav;
    const juce::uint32 claimed = 64u * 1024u * 1024u;
    wav.write ("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header make 36, plus the data. writeInt and writeShort are
    // little-endian, as WAV requires.
    wav.writeInt ((int) (claimed + 36));
    wav.write ("WAVEfmt ", 8);
    // The format chunk: 16 bytes long, PCM, one channel, 48000 frames a second, 96000 bytes a
    // second, 2 bytes a frame and 16 bits a sample.
    wav.writeInt (16);
    wav.writeShort (1);
    wav.writeShort (1);
    wav.writeInt (48000);
    wav.writeInt (96000);
    wav.writeShort (2);
    wav.writeShort (16);
    wav.write ("data", 4);
    // At 2 bytes a frame this claims 33554432 frames.
    wav.writeInt ((int) claimed);
    // The real content: 32 samples of 2 bytes each.
    for (int i = 0; i < 32; ++i)
        wav.writeShort ((short) (i * 100));
    ASSERT_TRUE (folder.child ("claims.wav").replaceWithData (wav.getData(), wav.getDataSize()));

    SamplerPreset preset;
    preset.set_version (1);
    preset.set_samples_folder (folder.get().getFullPathName().toStdString());

    // The claim is never allocated: the sound is the 32 frames the file holds.
    struct Case { const char* fileName; int frames; };
    // The whole file is the counterpart: limiting the length must not shorten a file whose header
    // is true. Neither length can come from a provider, whose first buffer has 65 frames.
    for (const auto& c : { Case { "whole.wav", 300 }, Case { "claims.wav", 32 } })
    {
        SamplerContainer container;
        container.set_version (1);
        stateAddSound (container, stateRecord ("door"));
        container.mutable_sound_list (0)->set_audio_file_name (c.fileName);

        CountingSources counting;
        QLSynthesiser target { 3 };
        target.restoreFromContainer (preset, container, counting.sources, true);
        // Index 0 is asked for only if a sound exists. Otherwise the null pointer makes the
        // assertion below fail with the file's name.
        const auto audio = target.getNumSounds() > 0 ? target.getSoundAudio (0) : QLSharedAudio();
        ASSERT_NE (audio, nullptr) << c.fileName;
        EXPECT_EQ (audio->getNumSamples(), c.frames) << c.fileName;
    }
}
