#include "../PresetFileFixtures.h"
#include "QLScopedFileSizeLimit.h"
#include "../../SamplerTestSupport.h"

#include "sampler/presets/tags/QLSamplerTagUtils.h"


namespace
{
using namespace qlpresettest;

struct TagUtilsFixture : ::testing::Test
{
    qltest::TempFolder folder;

    static juce::var read (const juce::File& file, juce::String& uuid)
    {
        return QLSamplerTagUtils::readTagsFromPresetFile (file, uuid);
    }
    static juce::String write (const juce::File& file, const juce::var& tags)
    {
        juce::String uuid;
        QLSamplerTagUtils::writeTagsToPresetFile (file, tags, uuid);
        return uuid;
    }
    static juce::MemoryBlock contents (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
    static bool isUuidText (const juce::String& text)
    {
        return text.length() == 32 && text.containsOnly ("0123456789abcdef");
    }
};

TEST_F (TagUtilsFixture, VoidTagsRemoveTheFieldAndKeepOrCreateTheUuid)
{
    struct Case { const char* name; juce::String storedUuid; };
    for (const auto& c : { Case { "tagged.fe88", "0123456789abcdef0123456789abcdef" }, Case { "bare.fe88", {} } })
    {
        const auto file = folder.child (c.name);
        ASSERT_TRUE (writePatch (file, presetBytes (c.storedUuid.isNotEmpty() ? "{\"Category\": \"BELLS\"}" : "", c.storedUuid)));

        const auto uuid = write (file, juce::var());
        if (c.storedUuid.isNotEmpty())
            EXPECT_EQ (uuid, c.storedUuid);
        else
            EXPECT_TRUE (isUuidText (uuid)) << uuid;

        const auto stored = parsePreset (contents (file));
        EXPECT_FALSE (stored.has_tags_json()) << c.name;
        EXPECT_EQ (juce::String (stored.uuid()), uuid);

        juce::String readUuid ("unchanged");
        EXPECT_TRUE (read (file, readUuid).isVoid());
        EXPECT_EQ (readUuid, "");
    }
}

TEST_F (TagUtilsFixture, TagsRoundTripThroughAPatchWithTheUuidMadeOnceAndEveryOtherFieldKept)
{
    const auto file = folder.child ("kit.fe88");
    const auto original = presetBytes();
    ASSERT_TRUE (writePatch (file, original));

    const auto tags = tagObject ({ { "Category", "AIRCRAFT>JETS" }, { "Mood", "dark" } });
    const auto first = write (file, tags);
    EXPECT_TRUE (isUuidText (first));
    const auto second = write (file, tagObject ({ { "Category", "BELLS" } }));
    EXPECT_EQ (second, first);
    EXPECT_EQ (write (file, tags), first);

    juce::String uuid;
    const auto back = read (file, uuid);
    EXPECT_EQ (uuid, first);
    EXPECT_EQ (juce::JSON::toString (back, true), juce::JSON::toString (tags, true));

    // Every field but 11 and 12 is what it was.
    auto before = parsePreset (original);
    auto after = parsePreset (contents (file));
    after.clear_tags_json();
    after.clear_uuid();
    EXPECT_EQ (after.SerializeAsString(), before.SerializeAsString());
    EXPECT_FLOAT_EQ (after.output_gain(), 0.5f);
    EXPECT_EQ (after.slots (0).sound_list (0).audio_hash(), "1a2b3c");
}

TEST_F (TagUtilsFixture, ExtensionsInCapitalsAreReadAndWritten)
{
    const auto patch = folder.child ("Drum.FE88");
    const auto preset = folder.child ("Kit.FERRITE");
    ASSERT_TRUE (writePatch (patch, presetBytes()));
    ASSERT_TRUE (writeFerrite (preset, presetBytes()));

    for (const auto& file : { patch, preset })
    {
        const auto uuid = write (file, tagObject ({ { "Category", "DOORS" } }));
        EXPECT_TRUE (isUuidText (uuid)) << file.getFileName();
        juce::String readUuid;
        EXPECT_EQ (read (file, readUuid)["Category"].toString(), "DOORS") << file.getFileName();
        EXPECT_EQ (readUuid, uuid);
    }
}

TEST_F (TagUtilsFixture, APresetFileWhoseRowHasAnotherNameYieldsNoTagsAndIsNotWritten)
{
    const auto file = folder.child ("other.ferrite");
    const auto bytes = presetBytes ("{\"Category\": \"BELLS\"}", "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE (writeFerrite (file, bytes, "Other Preset"));

    qltest::LogCapture log;
    juce::String uuid;
    EXPECT_TRUE (read (file, uuid).isVoid());
    EXPECT_EQ (write (file, tagObject ({ { "Category", "DOORS" } })), "");

    QLFerriteDatabase store (folder.get(), "other.ferrite");
    EXPECT_EQ (store.loadPreset (QLFerriteDatabase::presetRowName), nullptr);
    EXPECT_TRUE (*store.loadPreset ("Other Preset") == bytes);
}

TEST_F (TagUtilsFixture, BadInputReadsAsNoTagsAndWritesNothing)
{
    const auto junk = folder.child ("junk.fe88");
    ASSERT_TRUE (junk.replaceWithText ("this is no preset message"));
    const auto text = folder.child ("notes.txt");
    ASSERT_TRUE (writePatch (text, presetBytes ("{\"Category\": \"BELLS\"}", "0123456789abcdef0123456789abcdef")));
    const auto badJson = folder.child ("badjson.fe88");
    ASSERT_TRUE (writePatch (badJson, presetBytes ("{not json", "0123456789abcdef0123456789abcdef")));

    qltest::LogCapture log;
    for (const auto& file : { junk, text, folder.child ("missing.fe88") })
    {
        const auto before = contents (file);
        juce::String uuid;
        EXPECT_TRUE (read (file, uuid).isVoid()) << file.getFileName();
        EXPECT_EQ (write (file, tagObject ({ { "Category", "DOORS" } })), "") << file.getFileName();
        // As text: a missing file's two empty blocks would reach memcmp with null pointers.
        EXPECT_EQ (contents (file).toBase64Encoding(), before.toBase64Encoding()) << file.getFileName();
    }

    juce::String uuid;
    EXPECT_TRUE (read (badJson, uuid).isVoid());
    EXPECT_EQ (uuid, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (QLSamplerTagUtils::writeTagsIntoPresetData ("x", 1, juce::var(), uuid), nullptr);
}

TEST_F (TagUtilsFixture, APatchWhoseTemporaryFileCannotBeWrittenStaysUnchanged)
{
    const auto file = folder.child ("kit.fe88");
    const auto original = presetBytes();
    ASSERT_TRUE (writePatch (file, original));

    // No file of this process may grow past a few bytes: the temporary copy cannot be written.
    auto limit = std::make_unique<qltest::ScopedFileSizeLimit> (8);
    ASSERT_TRUE (limit->isSet());
    const auto uuid = write (file, tagObject ({ { "Category", "DOORS" } }));
    limit.reset();

    EXPECT_EQ (uuid, "");
    EXPECT_TRUE (contents (file) == original);
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
}

TEST_F (TagUtilsFixture, WritingAPatchDeletesNoOtherFileBesideIt)
{
    const auto file = folder.child ("kit.fe88");
    ASSERT_TRUE (writePatch (file, presetBytes()));

    // Files named after each of the coming milliseconds, as an earlier temporary name was.
    const auto now = juce::Time::currentTimeMillis();
    for (juce::int64 t = now; t < now + 2000; ++t)
        ASSERT_TRUE (folder.child (juce::String (t) + ".tmp").replaceWithText ("someone's"));

    EXPECT_NE (write (file, tagObject ({ { "Category", "DOORS" } })), "");
    if (juce::Time::currentTimeMillis() >= now + 2000)
        GTEST_SKIP() << "the machine was too slow for the names to cover the write";
    for (juce::int64 t = now; t < now + 2000; ++t)
        EXPECT_EQ (folder.child (juce::String (t) + ".tmp").loadFileAsString(), "someone's");
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 2000);
}
}

#include "../../engine/processor/SamplerProcessorTestSupport.h"

namespace
{
using namespace qlpresettest;

TEST (TagUtilsStateWriter, APatchOfTheSamplersStateTakesTagsAndKeepsEverythingElse)
{
    qlsamplerprocessortest::SamplerFixture sampler;
    juce::MemoryBlock state;
    sampler.processor->getStateInformation (state);
    const auto written = parsePreset (state);
    ASSERT_TRUE (written.has_uuid());
    ASSERT_GT (written.slots_size(), 0);

    const auto file = sampler.library.child ("state.fe88");
    ASSERT_TRUE (writePatch (file, state));

    // The writer's uuid comes with no tags: it reads as none, and the first tags keep it.
    juce::String uuid ("unchanged");
    EXPECT_TRUE (QLSamplerTagUtils::readTagsFromPresetFile (file, uuid).isVoid());
    EXPECT_EQ (uuid, "");
    uuid = {};
    QLSamplerTagUtils::writeTagsToPresetFile (file, tagObject ({ { "Category", "WATER>DRIPS" } }), uuid);
    EXPECT_EQ (uuid, juce::String (written.uuid()));

    juce::MemoryBlock stored;
    file.loadFileAsData (stored);
    auto back = parsePreset (stored);
    EXPECT_EQ (juce::String (back.tags_json()), juce::JSON::toString (tagObject ({ { "Category", "WATER>DRIPS" } }), false));
    back.clear_tags_json();
    EXPECT_EQ (back.SerializeAsString(), written.SerializeAsString());
}
}
