/*
 * Checks how tags and the uuid are read from and written to presets in three forms: bytes in
 * memory, `.fe88` patch files and `.ferrite` SQLite stores. A test usually builds a preset with
 * the shared fixtures, writes tags through the utilities, then reads the result back or parses the
 * stored message itself. An empty uuid from a write is the sign of failure, so the refusal tests
 * look for that and for unchanged file contents. Where the code under test could agree with its
 * own mistakes, protoc and sqlite3 serve as outside witnesses.
 */
#include "../PresetFileFixtures.h"
#include "ExternalTool.h"
#include "QLScopedFileSizeLimit.h"
#include "../../SamplerTestSupport.h"

#include "platform/text/QLUTF8Text.h"
#include "sampler/presets/tags/QLSamplerTagUtils.h"

#include <regex>
#include <set>
#include <string>

namespace
{
using namespace qlpresettest;

struct TagUtilsFixture : ::testing::Test
{
    qltest::TempFolder folder;

    // Passes the caller's uuid through, so a test can preset it and see whether the read
    // overwrites it.
    static juce::var read (const juce::File& file, juce::String& uuid)
    {
        return QLSamplerTagUtils::readTagsFromPresetFile (file, uuid);
    }
    // The uuid starts empty, so a non-empty result can only come from the write itself.
    static juce::String write (const juce::File& file, const juce::var& tags)
    {
        juce::String uuid;
        QLSamplerTagUtils::writeTagsToPresetFile (file, tags, uuid);
        return uuid;
    }
    // The load result is ignored: a missing file gives an empty block, just as an empty file does.
    static juce::MemoryBlock contents (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
    // Shape check for uuids made during a write, whose value no test can know beforehand: 32
    // lower-case hex digits without dashes.
    static bool isUuidText (const juce::String& text)
    {
        return text.length() == 32 && text.containsOnly ("0123456789abcdef");
    }
};

/** A field of a number this schema does not declare, length-delimited. */
std::string unknownTextField (int number, const std::string& text)
{
    std::string bytes;
    // Writes the tag as a varint, low seven bits first, with the high bit set while more follow.
    // Field 50 gives 50 << 3 | 2 = 402: the first byte is 0x12 | 0x80 = 0x92, then 402 >> 7 = 3
    // ends it with 0x03. Field 10 gives 82, which fits in one byte.
    for (auto tag = (unsigned) (number << 3 | 2); ; tag >>= 7)
    {
        bytes += (char) ((tag & 0x7f) | (tag > 0x7f ? 0x80 : 0));
        if (tag <= 0x7f)
            break;
    }
    // The length is a single byte, so the text must stay below 128 bytes; a longer one would need
    // a varint here too.
    return bytes + (char) text.size() + text;
}

/** The bytes as protoc itself reads them (protoc --decode_raw): one line a field, by number. */
juce::String decodedByProtoc (const juce::File& folder, const juce::MemoryBlock& bytes)
{
    // Each call overwrites the same file, so one folder serves one decode at a time.
    const auto file = folder.getChildFile ("decode.bin");
    file.replaceWithData (bytes.getData(), bytes.getSize());
    juce::ChildProcess protoc;
    // protoc takes the message on its standard input; the path goes in as an argument, not as text of the command.
    if (! protoc.start (juce::StringArray { "/bin/sh", "-c", "exec protoc --decode_raw < \"$0\"", file.getFullPathName() }))
        return "<protoc did not start>";
    // The output is drained before the wait, since a child that fills its pipe would block and
    // never exit.
    const auto text = protoc.readAllProcessOutput();
    return protoc.waitForProcessToFinish (qltest::waitMilliseconds) && protoc.getExitCode() == 0 ? text : "<protoc failed: " + text + ">";
}

/** The field numbers protoc lists, at any depth. */
std::set<int> fieldNumbers (const juce::String& decoded)
{
    std::set<int> numbers;
    const std::string text = decoded.toStdString();
    // Takes both forms protoc prints, `50: "stranger"` for a value and `10 {` for a nested
    // message. The leading `\s*` admits indented lines, which is how nested fields are found.
    const std::regex field (R"(^\s*(\d+)[: ])", std::regex::multiline);
    for (std::sregex_iterator it (text.begin(), text.end(), field), end; it != end; ++it)
        numbers.insert (std::stoi ((*it)[1]));
    // Being a set, it tells whether a number occurs and not how often or how deep: field 1 of the
    // message and field 1 of a slot are one entry. Counts are therefore 0 or 1.
    return numbers;
}

TEST_F (TagUtilsFixture, TaggingDropsTheFieldsTheSchemaDoesNotKnowAtEveryDepth)
{
    // A preset written by some other version: unknown fields 50 and 99 beside the known ones, and
    // a second slot whose container carries an unknown field 77.
    const auto known = presetBytes ("{\"Category\": \"BELLS\"}", "0123456789abcdef0123456789abcdef");
    // The bytes 08 01 are field 1 as a varint of value 1. Field 77 follows within the same
    // container, so it ends up nested inside field 10.
    const std::string container = std::string ("\x08\x01", 2) + unknownTextField (77, "inner stranger");
    std::string foreign (static_cast<const char*> (known.getData()), known.getSize());
    // Appending encoded fields to a serialized message gives another valid message, because
    // protobuf accepts fields in any order. Field 10 lands between the two unknown ones, so
    // strangers stand both before and after a known field.
    foreign += unknownTextField (50, "stranger") + unknownTextField (10, container) + unknownTextField (99, "late");
    const juce::MemoryBlock input (foreign.data(), foreign.size());

    // Confirms that protoc sees all three strangers in the input; without this their absence from
    // the output would prove nothing.
    const auto seen = fieldNumbers (decodedByProtoc (folder.get(), input));
    for (int number : { 50, 77, 99 })
        ASSERT_EQ (seen.count (number), 1u) << "the fixture holds field " << number;

    const auto patch = folder.child ("foreign.fe88");
    ASSERT_TRUE (writePatch (patch, input));
    const auto preset = folder.child ("foreign.ferrite");
    ASSERT_TRUE (writeFerrite (preset, input));

    const auto tags = tagObject ({ { "Category", "DOORS" } });
    juce::String uuid;
    // The same input goes through each of the three write paths, so a path that kept the unknown
    // fields would stand out by name below.
    const auto inMemory = QLSamplerTagUtils::writeTagsIntoPresetData (input.getData(), input.getSize(), tags, uuid);
    ASSERT_NE (inMemory, nullptr);
    EXPECT_EQ (write (patch, tags), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (write (preset, tags), "0123456789abcdef0123456789abcdef");

    // Reads the row straight from the store, so the check does not depend on the tag reader.
    QLFerriteDatabase store (preset.getParentDirectory(), preset.getFileName());
    const auto stored = store.loadPreset (QLFerriteDatabase::presetRowName);
    ASSERT_NE (stored, nullptr);

    struct Written { const char* name; juce::MemoryBlock bytes; };
    for (const auto& w : { Written { "in memory", *inMemory }, Written { ".fe88", contents (patch) }, Written { ".ferrite", *stored } })
    {
        const auto decoded = decodedByProtoc (folder.get(), w.bytes);
        const auto numbers = fieldNumbers (decoded);
        for (int number : { 50, 77, 99 })
            EXPECT_EQ (numbers.count (number), 0u) << w.name << " keeps field " << number << ":\n" << decoded;
        // The known fields must survive the same rewrite that drops the strangers. 11 and 12 are
        // the two that tagging itself writes.
        for (int number : { 1, 2, 4, 8, 10, 11, 12 })
            EXPECT_EQ (numbers.count (number), 1u) << w.name << " lost field " << number << ":\n" << decoded;
        EXPECT_TRUE (decoded.contains ("DOORS")) << w.name;
    }
}

TEST_F (TagUtilsFixture, AUuidThatReadsAsNoTextIsReplaced)
{
    // Found by fuzzing: a uuid whose first byte is zero gave the caller an empty uuid, the sign of a
    // failed write, for a write that had worked.
    struct Case { const char* name; std::string uuid; bool kept; };
    // The first uuid needs its explicit length of 8: built from a plain character pointer, the
    // string would stop at the leading zero and be empty. The last case shows that bytes which are
    // not UTF-8 are no reason for replacement as long as they convert to some text.
    const Case cases[] = {
        { "zero first",      std::string ("\0\0`0\0\x03Y\x94", 8), false },
        { "well formed",     "0123456789abcdef0123456789abcdef", true },
        { "not UTF-8",       "\xc0\xaf-old-id", true },
    };
    for (const auto& c : cases)
    {
        SamplerPreset message;
        message.set_version (1);
        message.set_uuid (c.uuid);
        const auto bytes = message.SerializeAsString();

        juce::String uuid;
        const auto written = QLSamplerTagUtils::writeTagsIntoPresetData (bytes.data(), bytes.size(), tagObject ({ { "Mood", "dark" } }), uuid);
        ASSERT_NE (written, nullptr) << c.name;
        // A kept uuid is compared after the same text conversion, because its raw bytes need not
        // be valid UTF-8.
        if (c.kept)
            EXPECT_EQ (uuid, QLUTF8Text::toString (c.uuid.data(), (int) c.uuid.size())) << c.name;
        else
            EXPECT_TRUE (isUuidText (uuid)) << c.name << ": " << uuid;

        juce::String back;
        // The uuid handed to the caller must also be the one stored, so it is read back from the
        // written bytes and not just checked for its form.
        EXPECT_EQ (QLSamplerTagUtils::readTagsFromPresetData (written->getData(), written->getSize(), back)["Mood"].toString(), "dark") << c.name;
        EXPECT_EQ (back, uuid) << c.name;
        EXPECT_TRUE (back.isNotEmpty()) << c.name;
    }
}

TEST_F (TagUtilsFixture, VoidTagsRemoveTheFieldAndKeepOrCreateTheUuid)
{
    struct Case { const char* name; juce::String storedUuid; };
    // One preset has tags and a uuid, the other has neither, so both the keeping and the making of
    // a uuid are covered.
    for (const auto& c : { Case { "tagged.fe88", "0123456789abcdef0123456789abcdef" }, Case { "bare.fe88", {} } })
    {
        const auto file = folder.child (c.name);
        ASSERT_TRUE (writePatch (file, presetBytes (c.storedUuid.isNotEmpty() ? "{\"Category\": \"BELLS\"}" : "", c.storedUuid)));

        // A void var asks for the tags to be removed. The write still counts as a success and so
        // still returns a uuid.
        const auto uuid = write (file, juce::var());
        if (c.storedUuid.isNotEmpty())
            EXPECT_EQ (uuid, c.storedUuid);
        else
            EXPECT_TRUE (isUuidText (uuid)) << uuid;

        const auto stored = parsePreset (contents (file));
        EXPECT_FALSE (stored.has_tags_json()) << c.name;
        EXPECT_EQ (juce::String (stored.uuid()), uuid);

        // The starting text shows that the read really clears the uuid. The file does hold one, as
        // the parse above proved, but a preset without tags reports an empty uuid, so reading is
        // no way to learn the uuid of an untagged preset.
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
    // Different tags must not produce a new uuid: only the first write makes one, and the two
    // later ones return it.
    const auto second = write (file, tagObject ({ { "Category", "BELLS" } }));
    EXPECT_EQ (second, first);
    EXPECT_EQ (write (file, tags), first);

    juce::String uuid;
    const auto back = read (file, uuid);
    EXPECT_EQ (uuid, first);
    // Compared as JSON text because juce::var compares two objects by pointer, which would differ
    // even for equal tags.
    EXPECT_EQ (juce::JSON::toString (back, true), juce::JSON::toString (tags, true));

    // Every field but 11 and 12 is what it was.
    auto before = parsePreset (original);
    // Only the new message has its tags and uuid cleared. This relies on presetBytes() without
    // arguments setting neither; a default that set one would make the comparison fail.
    auto after = parsePreset (contents (file));
    after.clear_tags_json();
    after.clear_uuid();
    EXPECT_EQ (after.SerializeAsString(), before.SerializeAsString());
    // Fixed values from the fixture, so that two equally empty messages could not pass the
    // comparison above.
    EXPECT_FLOAT_EQ (after.output_gain(), 0.5f);
    EXPECT_EQ (after.slots (0).sound_list (0).audio_hash(), "1a2b3c");
}

TEST_F (TagUtilsFixture, ExtensionsInCapitalsAreReadAndWritten)
{
    const auto patch = folder.child ("Drum.FE88");
    const auto preset = folder.child ("Kit.FERRITE");
    ASSERT_TRUE (writePatch (patch, presetBytes()));
    ASSERT_TRUE (writeFerrite (preset, presetBytes()));

    // Both file kinds take the same steps, since each extension leads to a different storage
    // format.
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
    // The row is stored under "Other Preset", while the utilities look for the name in
    // presetRowName.
    ASSERT_TRUE (writeFerrite (file, bytes, "Other Preset"));

    qltest::LogCapture log;
    juce::String uuid;
    EXPECT_TRUE (read (file, uuid).isVoid());
    EXPECT_EQ (write (file, tagObject ({ { "Category", "DOORS" } })), "");

    // Looks in both places: no row was added under the expected name, and the row with the other
    // name still holds its exact bytes.
    QLFerriteDatabase store (folder.get(), "other.ferrite");
    EXPECT_EQ (store.loadPreset (QLFerriteDatabase::presetRowName), nullptr);
    EXPECT_TRUE (*store.loadPreset ("Other Preset") == bytes);
}

TEST_F (TagUtilsFixture, BadInputReadsAsNoTagsAndWritesNothing)
{
    const auto junk = folder.child ("junk.fe88");
    ASSERT_TRUE (junk.replaceWithText ("this is no preset message"));
    // A valid tagged preset under a `.txt` name: its content would read well, so only the
    // extension can cause the refusal.
    const auto text = folder.child ("notes.txt");
    ASSERT_TRUE (writePatch (text, presetBytes ("{\"Category\": \"BELLS\"}", "0123456789abcdef0123456789abcdef")));
    // Here the message itself is valid and only the tag text inside it fails to parse as JSON.
    const auto badJson = folder.child ("badjson.fe88");
    ASSERT_TRUE (writePatch (badJson, presetBytes ("{not json", "0123456789abcdef0123456789abcdef")));

    qltest::LogCapture log;
    for (const auto& file : { junk, text, folder.child ("missing.fe88") })
    {
        // Taken before the read as well as the write, so a change made by either would show.
        const auto before = contents (file);
        juce::String uuid;
        EXPECT_TRUE (read (file, uuid).isVoid()) << file.getFileName();
        EXPECT_EQ (write (file, tagObject ({ { "Category", "DOORS" } })), "") << file.getFileName();
        // As text: a missing file's two empty blocks would reach memcmp with null pointers.
        EXPECT_EQ (contents (file).toBase64Encoding(), before.toBase64Encoding()) << file.getFileName();
    }

    juce::String uuid;
    // Unreadable JSON costs only the tags: the result is void, yet the uuid beside them is still
    // reported, unlike for a preset with no tags at all.
    EXPECT_TRUE (read (badJson, uuid).isVoid());
    EXPECT_EQ (uuid, "0123456789abcdef0123456789abcdef");
    // The byte "x" is 0x78, the tag of field 15 as a varint, and the value it announces is
    // missing. It cannot be parsed as a message, and the answer is a null block.
    EXPECT_EQ (QLSamplerTagUtils::writeTagsIntoPresetData ("x", 1, juce::var(), uuid), nullptr);
}

TEST_F (TagUtilsFixture, AFerriteFileThatIsNoPresetStoreIsRefusedUnchangedAndTheLogSaysWhy)
{
    // Made at test time: an empty file, another program's SQLite database, an empty one, a text.
    const auto empty = folder.child ("empty.ferrite");
    ASSERT_TRUE (empty.create().wasOk());
    const auto foreign = folder.child ("foreign.ferrite");
    {
        // The inner scope destroys this connection before the refusal checks open the file and
        // compare its bytes.
        QLSQLite raw;
        ASSERT_TRUE (raw.open (foreign.getFullPathName(), false).isEmpty());
        raw.execute ("CREATE TABLE notes (text); INSERT INTO notes VALUES ('kept')");
    }
    const auto text = folder.child ("text.ferrite");
    // Close to a real SQLite header, which begins "SQLite format 3", so a look at the first few
    // letters is not enough to tell them apart.
    ASSERT_TRUE (text.replaceWithText ("SQLite format 2, or so it says, and nothing after it"));

    struct Case { juce::File file; const char* logSays; };
    for (const auto& c : { Case { empty, "is empty" }, Case { foreign, "no preset file" }, Case { text, "no preset file" } })
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        const auto before = contents (c.file);
        // Made anew for each file and before the first access, so a line logged for one case
        // cannot satisfy the next.
        qltest::LogCapture log;
        juce::String uuid;
        EXPECT_TRUE (read (c.file, uuid).isVoid());
        EXPECT_EQ (write (c.file, tagObject ({ { "Category", "DOORS" } })), "");
        // As text: the empty file's two empty blocks would reach memcmp with null pointers.
        EXPECT_EQ (contents (c.file).toBase64Encoding(), before.toBase64Encoding()) << "the refused file was changed";
        // Two separate checks: the log names the full path of the refused file, and it also gives
        // the reason that fits this case.
        EXPECT_TRUE (log.contains ("Unable to write tags: " + c.file.getFullPathName())) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.contains (c.logSays)) << log.lines().joinIntoString ("\n");
    }

    // The foreign database keeps only its own table: sqlite3, which no one here wrote, says so.
    const auto tool = qltest::runExternalTool ({ "sqlite3", foreign.getFullPathName(), "SELECT group_concat(name) FROM sqlite_master" });
    EXPECT_EQ (tool.output.trim(), "notes");
}

TEST_F (TagUtilsFixture, APatchWhoseTemporaryFileCannotBeWrittenStaysUnchanged)
{
    const auto file = folder.child ("kit.fe88");
    const auto original = presetBytes();
    ASSERT_TRUE (writePatch (file, original));

    // No file of this process may grow past a few bytes: the temporary copy cannot be written.
    auto limit = std::make_unique<qltest::ScopedFileSizeLimit> (8);
    // Without a working limit the write would simply succeed, so the test stops here if it could
    // not be set.
    ASSERT_TRUE (limit->isSet());
    const auto uuid = write (file, tagObject ({ { "Category", "DOORS" } }));
    // Lifted before any check, because the limit holds for the whole process and would also hit
    // files written later.
    limit.reset();

    EXPECT_EQ (uuid, "");
    EXPECT_TRUE (contents (file) == original);
    // The failed attempt must clear up after itself too, leaving no partial copy in the folder.
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
}

TEST_F (TagUtilsFixture, WritingAPatchDeletesNoOtherFileBesideIt)
{
    const auto file = folder.child ("kit.fe88");
    ASSERT_TRUE (writePatch (file, presetBytes()));

    // Files named after each of the coming milliseconds, as an earlier temporary name was; and,
    // however long the machine takes to reach the write, any other name beside it: none goes.
    const auto now = juce::Time::currentTimeMillis();
    // Covers 2000 milliseconds from now, so a writer that named its temporary file by the clock
    // would meet one of these if it ran within two seconds.
    for (juce::int64 t = now; t < now + 2000; ++t)
        ASSERT_TRUE (folder.child (juce::String (t) + ".tmp").replaceWithText ("someone's"));

    EXPECT_NE (write (file, tagObject ({ { "Category", "DOORS" } })), "");
    for (juce::int64 t = now; t < now + 2000; ++t)
        EXPECT_EQ (folder.child (juce::String (t) + ".tmp").loadFileAsString(), "someone's");
    // Exactly 2000: fewer would mean a neighbour was deleted, and 2001 that the writer left its
    // own `.tmp` file behind.
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 2000);
}
}

#include "../../engine/processor/SamplerProcessorTestSupport.h"

namespace
{
using namespace qlpresettest;

// Uses the state a real processor writes instead of the hand-made fixture, so the tag writer is
// tested against fields the sampler itself sets.
TEST (TagUtilsStateWriter, APatchOfTheSamplersStateTakesTagsAndKeepsEverythingElse)
{
    qlsamplerprocessortest::SamplerFixture sampler;
    juce::MemoryBlock state;
    sampler.processor->getStateInformation (state);
    const auto written = parsePreset (state);
    // Preconditions for the checks below: there must be a uuid to keep, and at least one slot so
    // that the final comparison covers more than a bare message.
    ASSERT_TRUE (written.has_uuid());
    ASSERT_GT (written.slots_size(), 0);

    const auto file = sampler.library.child ("state.fe88");
    ASSERT_TRUE (writePatch (file, state));

    // The writer's uuid comes with no tags: it reads as none, and the first tags keep it.
    juce::String uuid ("unchanged");
    EXPECT_TRUE (QLSamplerTagUtils::readTagsFromPresetFile (file, uuid).isVoid());
    EXPECT_EQ (uuid, "");
    // Emptied again so that the value compared next can only come from the write.
    uuid = {};
    QLSamplerTagUtils::writeTagsToPresetFile (file, tagObject ({ { "Category", "WATER>DRIPS" } }), uuid);
    EXPECT_EQ (uuid, juce::String (written.uuid()));

    juce::MemoryBlock stored;
    file.loadFileAsData (stored);
    auto back = parsePreset (stored);
    // Fixes the stored form as well: the JSON is kept in its multi-line layout, hence `false` for
    // the one-line argument.
    EXPECT_EQ (juce::String (back.tags_json()), juce::JSON::toString (tagObject ({ { "Category", "WATER>DRIPS" } }), false));
    // Only the tags are cleared. The uuid stays in the comparison because it was there before and
    // must not have changed.
    back.clear_tags_json();
    EXPECT_EQ (back.SerializeAsString(), written.SerializeAsString());
}
}
