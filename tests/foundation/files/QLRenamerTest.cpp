/*
 * Checks QLRenamer::rename against real WAV files in a temporary folder, with a record that
 * carries the channel layout in and the new path fields out. The tests write their files, build a
 * record, rename, then look at the names left in the folder, at the record, or at the log.
 * Table-driven tests take a fresh folder and record for each row, so one row cannot influence the
 * next. The volume table and cantarMode outlive a single test, so whoever changes them puts them
 * back before an assertion can end the test.
 */
#include "QLTestSupport.h"
#include "SoundFileFixtures.h"

#include "app/preferences/CantarMode.h"
#include "foundation/files/QLRenamer.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/volumes/QLVolumeTable.h"
#include "waveform/pathhash/QLPathHash.h"

namespace
{
// An empty layout leaves ChannelLayout out of the record altogether instead of storing an empty
// string, so those cases run against a record without the key.
boost::shared_ptr<QLCFDictionary> recordWithLayout (const juce::String& layout)
{
    auto record = boost::make_shared<QLCFDictionary>();
    if (layout.isNotEmpty())
        record->setString (layout, "ChannelLayout");
    return record;
}

// The order of the names is kept, and it matters: the record's path fields are expected to follow
// the first path in the list.
juce::StringArray pathsIn (const juce::File& folder, const juce::StringArray& names)
{
    juce::StringArray paths;
    for (const auto& name : names)
        paths.add (folder.getChildFile (name).getFullPathName());
    return paths;
}
} // namespace

TEST (QLRenamer, SingleFileTakesTheTypedNameAndAFreeNumber)
{
    // The number is the first free one: with Gate.wav and Gate-1.wav on disk, typing "Gate" must
    // pass over both and end at Gate-2.wav. A colon turns into a space, while a slash, a leading
    // dot and the characters ?*<> are dropped.
    const struct { const char* typed; juce::StringArray existing; const char* expected; } cases[] =
    {
        { "Gate",      {},                          "Gate.wav" },
        { "Gate.WAV",  {},                          "Gate.wav" },    // the file's extension, in lower case
        { "Gate.aif",  {},                          "Gate.aif" },    // a typed audio extension wins
        { "Gate",      { "Gate.wav" },              "Gate-1.wav" },
        { "Gate",      { "Gate.wav", "Gate-1.wav" }, "Gate-2.wav" },
        { "a:b",       {},                          "a b.wav" },
        { "x/y",       {},                          "xy.wav" },
        { ".hidden",   {},                          "hidden.wav" },
        { "why?*<>",   {},                          "why.wav" },
        { "door",      {},                          "door.wav" },    // its own name: nothing to do
    };

    for (const auto& c : cases)
    {
        qltest::TempFolder folder;
        qltest::writeMonoWavs (folder.get(), c.existing);
        qltest::writeMonoWav (folder.child ("door.wav"), 480);
        auto record = recordWithLayout ({});

        const auto result = QLRenamer::rename (pathsIn (folder.get(), { "door.wav" }), c.typed, record);

        ASSERT_TRUE (result.wasOk()) << c.typed << ": " << result.getErrorMessage();
        EXPECT_TRUE (folder.child (c.expected).existsAsFile()) << c.typed << " -> " << qltest::fileNamesIn (folder.get()).joinIntoString (",");
        // One file more than the row's existing ones means that door.wav was moved and not copied,
        // and that no existing file was overwritten on the way.
        EXPECT_EQ (qltest::fileNamesIn (folder.get()).size(), c.existing.size() + 1) << c.typed;
    }
}

// Typing the file's present name succeeds early. The missing "Rename Old Name:" line shows that no
// move was started, and the absent FilePath shows that the record was left untouched.
TEST (QLRenamer, OwnNameIsTakenAsAChangeOfCaseAndMovesNothing)
{
    qltest::TempFolder folder;
    qltest::writeMonoWav (folder.child ("door.wav"), 480);
    auto record = recordWithLayout ({});
    // The capture has to exist before rename runs, since the checks below read what was logged
    // during the call.
    qltest::LogCapture log;

    EXPECT_TRUE (QLRenamer::rename (pathsIn (folder.get(), { "door.wav" }), "door", record).wasOk());
    EXPECT_TRUE (log.contains ("Renaming - just changing case..."));
    EXPECT_FALSE (log.contains ("Rename Old Name:"));
    EXPECT_FALSE (record->hasKey ("FilePath"));
}

TEST (QLRenamer, RecordPathFieldsFollowTheFirstFile)
{
    qltest::TempFolder folder;
    qltest::writeMonoWav (folder.child ("door.wav"), 480);
    auto record = recordWithLayout ({});
    // The folder stands for a removable drive, which records name by its label.
    const auto root = folder.get().getFullPathName().toStdString();
    // With this entry, a path below the temporary folder is expected in the record as /Volumes/SFX
    // Drive/..., while the file itself stays in the temporary folder.
    QLVolumeTable::setOverride (root, "SFX Drive", 1);

    const auto renamed = QLRenamer::rename (pathsIn (folder.get(), { "door.wav" }), "Gate", record);
    // Removed before the assertion below, because a failing ASSERT_TRUE returns from the test at
    // once and would leave the entry behind for later tests.
    QLVolumeTable::removeOverride (root);
    ASSERT_TRUE (renamed.wasOk());

    const juce::String path ("/Volumes/SFX Drive/Gate.wav");
    EXPECT_TRUE (folder.child ("Gate.wav").existsAsFile());
    EXPECT_EQ (record->getString ("FilePath", ""), path);
    EXPECT_EQ (record->getString ("Pathname", ""), juce::String ("/Volumes/SFX Drive"));
    EXPECT_EQ (record->getString ("Filename", ""), juce::String ("Gate.wav"));
    // The hash is taken over the volume-style path stored in FilePath, not over the file's real
    // location in the temporary folder.
    EXPECT_EQ (record->getString ("_FilePathHash", ""), sha1OfString (path));
}

TEST (QLRenamer, SplitSetKeepsChannelSuffixesAndNumbersTogether)
{
    // In the "left/right taken" row only Gate.L.wav exists, yet both members get the -1, so that
    // the pair still shares one base name. The number goes before the channel suffix:
    // Gate-1.L.wav, not Gate.L-1.wav. A channel token typed by the user is not doubled, so
    // "Gate.L.wav" gives the same pair as "Gate".
    const struct { const char* name; juce::StringArray members; const char* layout; const char* typed; bool cantar;
                   juce::StringArray existing; juce::StringArray expected; } cases[] =
    {
        { "left/right",       { "door.L.wav", "door.R.wav" }, "L/R", "Gate", false, {},
          { "Gate.L.wav", "Gate.R.wav" } },
        { "left/right taken", { "door.L.wav", "door.R.wav" }, "L/R", "Gate", false, { "Gate.L.wav" },
          { "Gate-1.L.wav", "Gate-1.R.wav" } },
        { "typed with token", { "door.L.wav", "door.R.wav" }, "L/R", "Gate.L.wav", false, {},
          { "Gate.L.wav", "Gate.R.wav" } },
        { "a-channels",       { "Drum.A1.wav", "Drum.A2.wav", "Drum.A3.wav" }, "A1/A2/A3", "Kick", false, {},
          { "Kick.A1.wav", "Kick.A2.wav", "Kick.A3.wav" } },
        { "numbered",         { "Take_1.wav", "Take_2.wav" }, "_1/_2", "Gate", true, {},
          { "Gate_1.wav", "Gate_2.wav" } },
    };

    for (const auto& c : cases)
    {
        qltest::TempFolder folder;
        qltest::writeMonoWavs (folder.get(), c.members);
        qltest::writeMonoWavs (folder.get(), c.existing);
        // cantarMode is shared by the whole program, so its value is saved here and restored
        // straight after the rename, ahead of the first assertion that could leave the loop.
        const auto previous = cantarMode.load();
        cantarMode = c.cantar;

        auto record = recordWithLayout (c.layout);
        const auto result = QLRenamer::rename (pathsIn (folder.get(), c.members), c.typed, record);
        cantarMode = previous;

        ASSERT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
        // The existing files must survive beside the renamed ones. The combined list is sorted
        // with the same case-sensitive order as fileNamesIn, since the two arrays are compared
        // element by element.
        auto expectedNames = c.expected;
        expectedNames.addArray (c.existing);
        expectedNames.sort (false);
        EXPECT_EQ (qltest::fileNamesIn (folder.get()), expectedNames) << c.name;
        // The record names one file only, the first member, so the first entry of expected must be
        // the new name of the first entry of members.
        EXPECT_EQ (record->getString ("Filename", ""), c.expected[0]) << c.name;
    }
}

// A refused request must be free of side effects: the folder keeps its names and the record gains
// no FilePath. A taken first target leads to a number, as in the split set test, but here
// Gate.R.wav blocks just the second target, and that is an error.
TEST (QLRenamer, InvalidRequestsFailWithTheirMessageAndMoveNothing)
{
    // members is what the rename is asked for and onDisk is what gets written, so the "missing
    // member" row can ask for door.R.wav without creating it.
    const struct { const char* name; juce::StringArray members; juce::StringArray onDisk; const char* layout;
                   const char* typed; const char* error; } cases[] =
    {
        { "blank",           { "door.wav" }, { "door.wav" }, "", "/",    "Blank Filename Error" },
        { "only a dot",      { "door.wav" }, { "door.wav" }, "", ".",    "Blank Filename Error" },
        { "only extension",  { "door.wav" }, { "door.wav" }, "", "..WAV", "Blank Filename Error" },
        { "no channel token", { "a.wav", "b.wav" }, { "a.wav", "b.wav" }, "", "Gate",
          "The new filename needs to contain either a .L or .A1 for split files." },
        { "missing member",  { "door.L.wav", "door.R.wav" }, { "door.L.wav" }, "L/R", "Gate", "SourceFile not found." },
        { "second target taken", { "door.L.wav", "door.R.wav" }, { "door.L.wav", "door.R.wav", "Gate.R.wav" }, "L/R", "Gate",
          "Filename exists Error - That filename already exists, please choose a different name." },
        { "no channel names", { "door.L.wav", "door.R.wav" }, { "door.L.wav", "door.R.wav" }, "", "Gate",
          "Filename exists Error - That filename already exists, please choose a different name." },
    };

    for (const auto& c : cases)
    {
        qltest::TempFolder folder;
        qltest::writeMonoWavs (folder.get(), c.onDisk);
        auto record = recordWithLayout (c.layout);

        const auto result = QLRenamer::rename (pathsIn (folder.get(), c.members), c.typed, record);

        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_EQ (result.getErrorMessage(), juce::String (c.error)) << c.name;
        auto expected = c.onDisk;
        expected.sort (false);
        EXPECT_EQ (qltest::fileNamesIn (folder.get()), expected) << c.name;
        EXPECT_FALSE (record->hasKey ("FilePath")) << c.name;
    }
}

TEST (QLRenamer, FailedLaterMoveMovesEarlierMembersBack)
{
    qltest::TempFolder folder;
    qltest::writeMonoWavs (folder.get(), { "door.L.wav", "door.R.wav" });
    // A channel name too long for the file system makes the second move fail after the first.
    auto record = recordWithLayout ("L/" + juce::String::repeatedString ("R", 300));
    qltest::LogCapture log;

    const auto result = QLRenamer::rename (pathsIn (folder.get(), { "door.L.wav", "door.R.wav" }), "Gate", record);

    EXPECT_TRUE (result.failed());
    // Only the beginning of the message is compared; the text after the colon is left open.
    EXPECT_TRUE (result.getErrorMessage().startsWith ("Unable to rename file: Windows Error:")) << result.getErrorMessage();
    EXPECT_EQ (qltest::fileNamesIn (folder.get()), juce::StringArray ({ "door.L.wav", "door.R.wav" }));
    EXPECT_FALSE (record->hasKey ("FilePath"));
    // This line proves that the first move was begun. Without it, a rename that failed before
    // touching any file would pass the folder check too.
    EXPECT_TRUE (log.contains ("Rename Old Name:" + folder.child ("door.L.wav").getFullPathName()));
}
