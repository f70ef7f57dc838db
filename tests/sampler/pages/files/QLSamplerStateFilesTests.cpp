/*
 * Saves sampler state to the two kinds of file, a SQLite preset that carries its audio and a patch
 * of bare state bytes, and restores it into engines to compare. The fixture's processor is filled
 * through addSound, written with QLSamplerStateFiles, and the result is then examined twice: as
 * raw rows or bytes, and through a second engine that has just the file to go by. Other tests make
 * the disk refuse, feed in files without usable state, or rewrite a stored preset by hand, and
 * check that old files and the engine's sounds survive a failure. The last ones cover the
 * signature put on state in metadata and the identifier and tags carried over when a file is saved
 * over.
 */
#include "../../engine/processor/SamplerProcessorTestSupport.h"
#include "../../presets/PresetFileFixtures.h"
#include "../../presets/browser/PresetBrowserTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "network/signing/QLSignature.h"
#include "protocol/codec/QLProtoCodec.h"
#include "rack/state/QLPlugInRecall.h"
#include "sampler/engine/sound/QLSamplerSound.h"
#include "sampler/engine/sound/QLSamplerSoundArchiver.h"
#include "sampler/pages/files/QLSamplerStateFiles.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "sampler/presets/store/QLFerriteDatabase.h"
#include "sampler/presets/tags/QLSamplerTagUtils.h"

#include "QLFaultInjection.h"

#include <cerrno>

#include "sampler.pb.h"
#include "sampler.ql.h"

using namespace qlsamplerprocessortest;

namespace
{
// The seed fixes the samples, so a test can tell by content which audio came back. Values run from
// -0.8 to just under 0.8 (a random 0.5 gives 0.0), which stays clear of full scale, where an
// integer encoding could clip.
QLSharedAudio noiseAudio (int channels, int frames, int seed)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio->setSample (c, i, random.nextFloat() * 1.6f - 0.8f);
    return audio;
}

// A different channel count or length returns a huge value instead of failing here, so a caller's
// single tolerance check also catches audio of the wrong shape.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 1.0e9f;
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

class SamplerStateFilesTest : public ::testing::Test, protected SamplerFixture
{
protected:
    // Slots count from 0, but the number handed on with the sound is slot + 1, so slot 0 passes 1.
    void addSound (QLSamplerAudioProcessor& engine, int slot, QLSharedAudio audio)
    {
        auto request = std::make_shared<playerAttributes> (makeRequest());
        engine.getSlot (slot)->addSound (request, audio, 48000, {}, 60, slot + 1, false);
    }

    // Opens the file directly, without QLFerriteDatabase, so the rows are checked independently of
    // the class that wrote them. EXPECT is used because ASSERT needs a function returning void;
    // after a failed open the caller still gets the object.
    std::unique_ptr<QLSQLite> inspect (const juce::File& file) const
    {
        auto db = std::make_unique<QLSQLite>();
        EXPECT_EQ (db->open (file.getFullPathName(), false), "");
        return db;
    }

    static juce::StringArray column (QLSQLite& db, const juce::String& sql)  { return qlpresettest::column (db, sql); }

    // Reads the preset row through the store and parses it. A missing row or unparsable bytes fail
    // the test but still return a message, perhaps an empty one, so check the slot count before
    // indexing into it where that is in doubt.
    static SamplerPreset storedPreset (const juce::File& file)
    {
        QLFerriteDatabase store (file.getParentDirectory(), file.getFileName());
        auto bytes = store.loadPreset (QLFerriteDatabase::presetRowName);
        SamplerPreset preset;
        EXPECT_NE (bytes, nullptr);
        if (bytes != nullptr)
            EXPECT_TRUE (QLProtoCodec::parse (preset, bytes->getData(), bytes->getSize()));
        return preset;
    }

    juce::File presetFile() const  { return library.child ("kit.ferrite"); }
    juce::File patchFile() const   { return library.child ("kit.fe88"); }
};

/** Refuses to say anything of its state, as an engine with nothing to give would. */
struct SilentStateEngine : QLSamplerAudioProcessor
{
    // The block stays as the caller passed it, so a caller that starts with an empty block ends up
    // with zero bytes.
    void getStateInformation (juce::MemoryBlock&) override {}
};

// Slots 0 and 1 share one audio and slot 2 holds processed audio plus its source. That makes four
// uses but three distinct references, and the counts, the rows and the decodes below all have to
// come to three.
TEST_F (SamplerStateFilesTest, APresetStoresEachDistinctAudioOnceAndRestoresInAFreshEngine)
{
    const auto shared = noiseAudio (2, 4800, 1), other = noiseAudio (2, 2400, 2);
    addSound (*processor, 0, shared);
    addSound (*processor, 1, shared);
    addSound (*processor, 2, other);
    processor->getSlot (2)->getSamplerSound (0)->stretchAndPitch (1.0f, 1.5f);   // processed: its unprocessed audio goes too
    processor->getSlot (1)->getHolder().effectTree.setProperty ("layer_gain", 0.25, nullptr);
    juce::ValueTree routing ("mod");
    routing.setProperty ("cc", 1, nullptr);
    routing.setProperty ("dest", "layer_gain", nullptr);
    processor->getSlot (1)->getHolder().modSettings.appendChild (routing, nullptr);

    QLSamplerStateFiles::Counts counts;
    const auto saved = QLSamplerStateFiles::writePresetFile (*processor, presetFile(), &counts);
    ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_EQ (counts.references, 3);
    EXPECT_EQ (counts.encodes, 3);

    // Taken while the first engine is alive, since it is destroyed before the restore. The second
    // one is the reference of slot 2's audio after stretchAndPitch, the third that of the audio it
    // was made from.
    const auto sharedReference = processor->getSlotSoundHash (0, 0);
    const auto reversedReference = processor->getSlotSoundHash (2, 0);
    const auto unprocessedReference = processor->getSlotOriginalSoundHash (2, 0);
    EXPECT_EQ (unprocessedReference, QLSamplerSound::hashOf (*other));
    // A sound that was never processed has no second reference, which is why its stored entry
    // leaves unprocessed_audio_hash unset further down.
    EXPECT_TRUE (processor->getSlotOriginalSoundHash (0, 0).isEmpty());

    {
        auto db = inspect (presetFile());
        auto references = column (*db, "SELECT reference FROM ferritedata ORDER BY reference");
        juce::StringArray expected { sharedReference, reversedReference, unprocessedReference };
        // A case-sensitive sort, to match the byte order that SQLite's ORDER BY uses by default.
        expected.sort (false);
        EXPECT_EQ (references, expected);
        // The nullable columns are tested with IS NULL because joining a NULL with || would turn
        // the whole text into NULL. The row reads: name, encrypted 0, then 1 and 1 for two columns
        // that are NULL.
        EXPECT_EQ (column (*db, "SELECT preset_name || '|' || encrypted || '|' || (security_hash IS NULL) || '|' || (tags IS NULL)"
                                " FROM ferritepresets"),
                   juce::StringArray ("Test Preset|0|1|1"));
    }

    const auto preset = storedPreset (presetFile());
    // Indexing a repeated field beyond its size is not allowed, so the test stops here if slot 2
    // is absent.
    ASSERT_GE (preset.slots_size(), 3);
    EXPECT_EQ (juce::String (preset.slots (1).sound_list (0).audio_hash()), sharedReference);
    EXPECT_FALSE (preset.slots (0).sound_list (0).has_unprocessed_audio_hash());
    EXPECT_EQ (juce::String (preset.slots (2).sound_list (0).unprocessed_audio_hash()), unprocessedReference);

    // Saved again: one preset row under a new id, the sample rows replaced in place.
    const auto firstId = column (*inspect (presetFile()), "SELECT id FROM ferritepresets");
    // The second save goes over the existing file, so it has to replace the old preset row.
    // Leaving it would give two ids, and adding samples instead of replacing them would give six
    // rows instead of three.
    ASSERT_TRUE (QLSamplerStateFiles::writePresetFile (*processor, presetFile()).wasOk());
    const auto secondId = column (*inspect (presetFile()), "SELECT id FROM ferritepresets");
    ASSERT_EQ (secondId.size(), 1);
    EXPECT_NE (firstId, secondId);
    EXPECT_EQ (column (*inspect (presetFile()), "SELECT count(*) FROM ferritedata"), juce::StringArray ("3"));

    // A fresh engine restores everything from the file alone, decoding each reference once.
    processor.reset();
    // Runs what is still queued from the first engine's lifetime, so that none of it arrives while
    // the new engine restores.
    qltest::deliverPostedMessages();
    QLSamplerAudioProcessor fresh;
    QLSamplerStateFiles::Counts read;
    ASSERT_TRUE (QLSamplerStateFiles::readPresetFile (fresh, presetFile(), &read));
    EXPECT_EQ (read.decodes, 3);
    // The provider that looks up audio by reference is set just for the read. Left in place, it
    // would tie the engine to this one file.
    EXPECT_FALSE (fresh.referenceProvider);
    EXPECT_EQ (fresh.getNumSlots(), 8);
    EXPECT_DOUBLE_EQ ((double) fresh.getSlot (1)->getHolder().effectTree["layer_gain"], 0.25);
    EXPECT_EQ (fresh.getSlot (1)->getHolder().modSettings.getChild (0)["dest"].toString(), "layer_gain");

    // One step of signed 24-bit audio, about 0.00000012. Samples stored as integers come back
    // rounded, so exact equality with the floats would be too strict.
    const float tolerance = 1.0f / (float) (1 << 23);
    for (int slot : { 0, 1 })
    {
        auto audio = fresh.getSlot (slot)->getSoundAudio (0);
        ASSERT_NE (audio, nullptr) << slot;
        EXPECT_LE (largestDifference (*audio, *shared), tolerance) << slot;
    }
    // Slot 2 is compared through its unprocessed audio, because the audio it plays was pitched and
    // no longer equals the source.
    auto original = fresh.getSlot (2)->getSamplerSound (0);
    ASSERT_NE (original, nullptr);
    ASSERT_NE (original->getOriginalAudio(), nullptr);
    EXPECT_LE (largestDifference (*original->getOriginalAudio(), *other), tolerance);
    EXPECT_FALSE (fresh.getSlot (3)->hasSound());
}

TEST_F (SamplerStateFilesTest, AReferenceIsLowercaseHexWithoutLeadingZeros)
{
    // 16384 silent samples: Adler-32 of 65536 zero bytes is 0x000f0001.
    addSound (*processor, 0, std::make_shared<juce::AudioBuffer<float>> (1, 16384));
    // A new AudioBuffer holds undefined samples, so it must be cleared before the save takes the
    // checksum.
    processor->getSlot (0)->getSoundAudio (0)->clear();
    ASSERT_TRUE (QLSamplerStateFiles::writePresetFile (*processor, presetFile()).wasOk());
    // 16384 floats are 65536 bytes. With zero bytes the low half of the sum stays 1, and the high
    // half is 65536 mod 65521 = 15, or f, which gives 000f0001 and, without its zeros, f0001.
    EXPECT_EQ (juce::String (storedPreset (presetFile()).slots (0).sound_list (0).audio_hash()), "f0001");
    EXPECT_EQ (column (*inspect (presetFile()), "SELECT reference FROM ferritedata"), juce::StringArray ("f0001"));
}

TEST_F (SamplerStateFilesTest, APatchHoldsExactlyTheStateBytes)
{
    addSound (*processor, 0, noiseAudio (2, 480, 3));
    // Fixed before the write, so the file and the state asked for afterwards carry the same
    // identifier and can be compared byte for byte.
    processor->setPresetUuid ("0123456789abcdef0123456789abcdef");
    ASSERT_TRUE (QLSamplerStateFiles::writePatchFile (*processor, patchFile()).wasOk());

    juce::MemoryBlock state, written;
    processor->getStateInformation (state);
    ASSERT_TRUE (patchFile().loadFileAsData (written));
    EXPECT_EQ (written, state);
    // The save must not leave a temporary file beside the finished patch.
    EXPECT_FALSE (library.get().findChildFiles (juce::File::findFiles, false, "*.tmp").size() > 0);

    // Read back, the slot comes from its source file (the fixture's converter reads it).
    QLSamplerAudioProcessor restored;
    ASSERT_TRUE (QLSamplerStateFiles::readPatchFile (restored, patchFile()));
    EXPECT_TRUE (restored.getSlot (0)->hasSound());
}

// Makes one step of the save fail at a time: write, fsync, close or rename, and once a rename
// together with a write. Whichever step it is, the save has to report failure, name the file and
// leave the earlier patch whole.
TEST_F (SamplerStateFilesTest, APatchSaveTheDiskRefusesReportsItAndKeepsTheOldPatch)
{
    addSound (*processor, 0, noiseAudio (2, 480, 3));
    processor->setPresetUuid ("0123456789abcdef0123456789abcdef");
    const juce::MemoryBlock good ("good patch", 10);
    const auto folder = library.get().getFullPathName().toStdString();
    using qlfault::Call;
    struct Case { const char* what; std::vector<qlfault::Rule> rules; };
    const Case cases[] = {
        // The framework's replacement deleted the patch when its rename failed, then copied the
        // new one over through a stream whose last flush nobody checked: a 0-byte patch, reported saved.
        { "the rename fails, then the disk is full", { { Call::rename, EIO, folder, 0, -1 }, { Call::write, ENOSPC, folder, 1, -1 } } },
        { "write EIO", { { Call::write, EIO, folder, 0, -1 } } },
        { "write ENOSPC", { { Call::write, ENOSPC, folder, 0, -1 } } },
        { "fsync EIO", { { Call::fsync, EIO, folder, 0, -1 } } },
        { "close EIO", { { Call::close, EIO, folder, 0, -1 } } },
        { "rename ENOSPC", { { Call::rename, ENOSPC, folder, 0, -1 } } },
    };
    for (const auto& c : cases)
    {
        // Each case starts from the same ten good bytes, so nothing left by the case before can
        // hide a loss.
        ASSERT_TRUE (patchFile().replaceWithData (good.getData(), good.getSize()));
        // Counted with the good patch in place. Comparing the number of entries afterwards finds a
        // leftover temporary file whatever it is called.
        const auto entries = library.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
        juce::Result saved = juce::Result::ok();
        {
            // The faults last just for this block. They must be gone before the checks below read
            // the file back, which is also why the result is declared outside.
            const qlfault::Armed armed (c.rules);
            saved = QLSamplerStateFiles::writePatchFile (*processor, patchFile());
        }
        EXPECT_TRUE (saved.failed()) << c.what;
        EXPECT_TRUE (saved.getErrorMessage().contains ("kit.fe88")) << c.what;
        juce::MemoryBlock kept;
        ASSERT_TRUE (patchFile().loadFileAsData (kept));
        EXPECT_EQ (kept, good) << c.what;
        EXPECT_EQ (library.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), entries) << c.what;
    }

    // The disk works again: the next save writes the whole state.
    ASSERT_TRUE (QLSamplerStateFiles::writePatchFile (*processor, patchFile()).wasOk());
    // Shows that the earlier failures left nothing behind that blocks or shortens a later save.
    juce::MemoryBlock state, written;
    processor->getStateInformation (state);
    ASSERT_TRUE (patchFile().loadFileAsData (written));
    EXPECT_EQ (written, state);
}

TEST_F (SamplerStateFilesTest, SavesThatCannotWriteReportItAndKeepTheOldFile)
{
    const juce::MemoryBlock good ("good patch", 10);
    ASSERT_TRUE (patchFile().replaceWithData (good.getData(), good.getSize()));

    // An engine that gives no state never empties a good patch.
    SilentStateEngine silent;
    const auto empty = QLSamplerStateFiles::writePatchFile (silent, patchFile());
    EXPECT_TRUE (empty.failed());
    juce::MemoryBlock kept;
    ASSERT_TRUE (patchFile().loadFileAsData (kept));
    EXPECT_EQ (kept, good);
    // The preset save has to notice the missing state before it creates the database, otherwise a
    // new file without a preset would be left behind.
    EXPECT_TRUE (QLSamplerStateFiles::writePresetFile (silent, presetFile()).failed());
    EXPECT_FALSE (presetFile().exists());

    // A folder that is not there.
    const auto nowhere = library.child ("gone").getChildFile ("kit.fe88");
    const auto missing = QLSamplerStateFiles::writePatchFile (*processor, nowhere);
    EXPECT_TRUE (missing.failed());
    // A patch failure names the file, while the preset failure further down is a fixed text
    // without a name.
    EXPECT_TRUE (missing.getErrorMessage().contains ("kit.fe88"));
    EXPECT_FALSE (nowhere.exists());

    // A target that is no SQLite file: nothing is stored and its bytes stay.
    const juce::MemoryBlock notSqlite ("this is not a database at all, only some text", 46);
    ASSERT_TRUE (presetFile().replaceWithData (notSqlite.getData(), notSqlite.getSize()));
    addSound (*processor, 0, noiseAudio (1, 480, 4));
    const auto noDatabase = QLSamplerStateFiles::writePresetFile (*processor, presetFile());
    EXPECT_TRUE (noDatabase.failed());
    EXPECT_EQ (noDatabase.getErrorMessage(), "unable to store preset");
    // loadFileAsData appends to what the block already holds, so without this reset the earlier
    // patch bytes would still be in front.
    kept.reset();
    ASSERT_TRUE (presetFile().loadFileAsData (kept));
    EXPECT_EQ (kept, notSqlite);
}

TEST_F (SamplerStateFilesTest, FilesThatHoldNoStateRestoreNothing)
{
    addSound (*processor, 0, noiseAudio (1, 480, 5));
    // Kept as a witness: if a failed read had replaced or cleared slot 0, its reference would no
    // longer match.
    const auto hash = processor->getSlotSoundHash (0, 0);

    struct Case { const char* name; const char* bytes; bool preset; };
    const Case cases[] = {
        { "broken.fe88",     "\x0a\xff\xff garbage", false },
        { "empty.fe88",      "",                     false },
        { "text.ferrite",    "no sqlite here",       true },
    };

    for (auto& c : cases)
    {
        const auto file = library.child (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes, std::strlen (c.bytes)));
        // All cases go to the engine that already has a sound. A read that fails must find that
        // out before it touches the slots, and must also leave no reference provider set.
        const bool read = c.preset ? QLSamplerStateFiles::readPresetFile (*processor, file)
                                   : QLSamplerStateFiles::readPatchFile (*processor, file);
        EXPECT_FALSE (read) << c.name;
        EXPECT_EQ (processor->getNumSlots(), 8) << c.name;
        EXPECT_EQ (processor->getSlotSoundHash (0, 0), hash) << c.name;
        EXPECT_FALSE (processor->referenceProvider) << c.name;
    }

    // An SQLite file without the preset row loads nothing either.
    const auto other = library.child ("other.ferrite");
    {
        // The store lives in its own block so that it is closed before the file is read. The file
        // is a valid database, but its one preset has another name than presetRowName, so the
        // lookup finds nothing.
        QLFerriteDatabase store (other.getParentDirectory(), other.getFileName());
        store.storePreset ("Another Preset", boost::make_shared<juce::MemoryBlock> ("x", 1));
    }
    EXPECT_FALSE (QLSamplerStateFiles::readPresetFile (*processor, other));
    EXPECT_FALSE (QLSamplerStateFiles::readPresetFile (*processor, library.child ("missing.ferrite")));
    // SQLite can create a missing file when it opens one, so this checks that a mere read does not
    // leave an empty database.
    EXPECT_FALSE (library.child ("missing.ferrite").exists());
}

TEST_F (SamplerStateFilesTest, AReferenceWithQuotesReadsOnlyItsOwnRow)
{
    addSound (*processor, 0, noiseAudio (1, 480, 6));
    ASSERT_TRUE (QLSamplerStateFiles::writePresetFile (*processor, presetFile()).wasOk());

    // A foreign file whose sound names its audio with quotes, beside a row such a text would
    // also match if it were spliced into the query.
    auto preset = storedPreset (presetFile());
    // Placed between single quotes in a query, this text would become 'x' OR reference <> '"', a
    // condition that is true for the row named a as well. It must be compared as one plain value.
    const juce::String quoted ("x' OR reference <> '\"");
    preset.mutable_slots (0)->mutable_sound_list (0)->set_audio_hash (quoted.toStdString());
    // Different seeds, so the audio that comes back shows which of the two rows was read.
    const auto own = noiseAudio (1, 480, 7), otherRow = noiseAudio (1, 480, 8);
    {
        QLFerriteDatabase store (presetFile().getParentDirectory(), presetFile().getFileName());
        // Encodes at the same rate addSound uses and returns a block the store can take. An empty
        // text from writeFlac means success.
        auto flac = [] (const juce::AudioBuffer<float>& audio)
        {
            auto block = boost::make_shared<juce::MemoryBlock>();
            EXPECT_EQ (QLSamplerSoundArchiver::writeFlac (audio, 48000.0, *block), "");
            return block;
        };
        // The edited preset is stored under the usual row name, and the id returned is what its
        // sample rows are filed under. An id of 0 or less means it was not stored, so the test
        // stops before adding samples.
        const int id = store.storePreset (QLFerriteDatabase::presetRowName, QLProtoCodec::serialize (preset));
        ASSERT_GT (id, 0);
        ASSERT_TRUE (store.storeSampleData (id, "a", flac (*otherRow)).wasOk());
        ASSERT_TRUE (store.storeSampleData (id, quoted, flac (*own)).wasOk());
    }

    QLSamplerAudioProcessor fresh;
    ASSERT_TRUE (QLSamplerStateFiles::readPresetFile (fresh, presetFile()));
    auto audio = fresh.getSlot (0)->getSoundAudio (0);
    ASSERT_NE (audio, nullptr);
    EXPECT_LE (largestDifference (*audio, *own), 1.0f / (float) (1 << 23));
}

TEST_F (SamplerStateFilesTest, StateInASoundsMetadataIsSignedWithTheInstallationKey)
{
    addSound (*processor, 0, noiseAudio (1, 480, 9));
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    auto metadata = boost::make_shared<QLCFDictionary>();
    // The state has to be in the dictionary before signing, since the signature is made over these
    // bytes.
    metadata->setData (state, "_ferriteProps");
    QLPlugInRecall::signSamplerState (metadata);
    const auto signature = metadata->getString ("_ferriteSignature");
    // HMAC-SHA256 gives 32 bytes, and base64 turns each group of three, the last one padded, into
    // four characters: 11 x 4 = 44.
    EXPECT_EQ (signature.length(), 44);
    EXPECT_EQ (signature, hmacSha256Base64 (state, app->getShortName()));
    EXPECT_TRUE (QLPlugInRecall::compareSamplerState (metadata, {}, {}));

    // The same state signed with any other key is refused by the recall check.
    metadata->setString (hmacSha256Base64 (state, "another installation's key"), "_ferriteSignature");
    bool mismatched = false;
    // Besides returning false, the check calls its third argument on a mismatch, and the flag
    // proves that it did.
    EXPECT_FALSE (QLPlugInRecall::compareSamplerState (metadata, {}, [&] { mismatched = true; }));
    EXPECT_TRUE (mismatched);
}
TEST_F (SamplerStateFilesTest, AFileSavedOverKeepsTheIdentityAndTagsTheBrowserKnows)
{
    const juce::String uuid ("00112233445566778899aabbccddeeff");
    ASSERT_TRUE (qlpresettest::writePatch (patchFile(), qlpresettest::presetBytes ("{\"Category\": \"BELLS\"}", uuid)));
    qlpresettest::BrowserCommands commands;
    QLSamplerPresetsComponent browser (app->ferritePrefs, &commands.manager);
    // The browser builds its index in the background, so it knows nothing of the patch until the
    // first rebuild has finished.
    ASSERT_TRUE (qltest::waitUntil ([&] { return browser.getIndexRebuildCount() >= 1; }));
    ASSERT_EQ (browser.getPresetInfo (patchFile()).uuid, uuid);

    addSound (*processor, 0, noiseAudio (1, 480, 10));
    ASSERT_TRUE (QLSamplerStateFiles::writePresetFile (*processor, presetFile()).wasOk());
    // Copies the identifier and tags the browser has for this path into the engine. It has to come
    // before the write, because the patch is made from the engine's state.
    QLSamplerStateFiles::carryOverIdentity (*processor, &browser, patchFile());
    ASSERT_TRUE (QLSamplerStateFiles::writePatchFile (*processor, patchFile()).wasOk());

    juce::String written;
    // One call gives both results: the tags are returned and the identifier is put into written,
    // which the next line checks.
    EXPECT_EQ (QLSamplerTagUtils::readTagsFromPresetFile (patchFile(), written)["Category"].toString(), "BELLS");
    EXPECT_EQ (written, uuid);

    // A file the browser has not scanned: an empty identifier and the tags text "null".
    QLSamplerStateFiles::carryOverIdentity (*processor, &browser, presetFile());
    // The engine still held the BELLS tags and identifier from the patch. Carrying over from an
    // unknown file has to overwrite them, or two files would end up with the same identity.
    ASSERT_TRUE (QLSamplerStateFiles::writePresetFile (*processor, presetFile()).wasOk());
    const auto preset = storedPreset (presetFile());
    EXPECT_EQ (preset.uuid(), "");
    EXPECT_EQ (preset.tags_json(), "null");
}
}
