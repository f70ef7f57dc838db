/*
 * Checks what QLFileConversion settles before audio is converted: the source check, the range with
 * its handles, the name budget and the destination name. The fixtures give each test a temporary
 * folder with a small WAV, an options tree and a record dictionary; a test edits options or
 * record, hands both to setupSound and reads the conversion's fields. An empty string from
 * setupSound means success, other text is the failure. A name taken at set-up belongs to the
 * conversion object, so how long a test keeps that object decides which names later set-ups get.
 */
#include "ConversionTestFixtures.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"

using namespace conversiontest;

namespace
{
/** A conversion of a 480000-frame 48 kHz mono source with the default options. */
struct SetupFixture : public ::testing::Test
{
    ConversionFolders folders;
    juce::ValueTree options = defaultOptions();

    // The file lasts ten seconds, so a point given as a fraction of the length converts easily:
    // 0.1 is 48000 frames, or one second. The fatal assertion keeps a test from running without
    // its source.
    void SetUp() override  { ASSERT_TRUE (writeWav (folders.source, 1, 480000)); }

    // Hands back the conversion even when set-up failed, with the reason in outcome, so callers
    // check outcome before going on. Options are read from the fixture at the time of the call,
    // which is why tests change them first.
    std::unique_ptr<QLFileConversion> setUp (boost::shared_ptr<QLCFDictionary> record, juce::String& outcome, int mode = 0)
    {
        auto conversion = std::make_unique<QLFileConversion> (true, options);
        outcome = conversion->setupSound (folders.source.getFullPathName(), record, folders.folderPath(), mode);
        return conversion;
    }
};

TEST_F (SetupFixture, TheRangeTakesTheHandlesThatExistAndTheSyncPointOnlyInsideTheRange)
{
    // The handle is in seconds: 2 at 48 kHz asks for 96000 frames before the in point.
    options.setProperty ("handleSize", 2, nullptr);

    struct Case { double in, out, sync; juce::int64 start; double handleIn; bool modified; float syncOffset; };
    // In the first row the in point is frame 240000, so the start is 240000 - 96000 = 144000. With
    // the in point at frame 48000 only one second exists before it, so the start stops at 0 and
    // handleIn shrinks to 1.0. That second row covers the whole file, hence not modified; an out
    // point at 0.5 makes it so. The last row's sync point is 48000 frames past the in point, which
    // gives an offset of 1.0 second.
    const Case cases[] = {
        { 0.5, 0.0, 0.0, 144000, 2.0, true, 0.0f },
        { 0.1, 0.0, 0.0, 0, 1.0, false, 0.0f },     // 48000 - 96000 + 96000 frames of handle exist
        { 0.1, 0.5, 0.9, 0, 1.0, true, 0.0f },      // the sync point lies after the out point
        { 0.5, 0.8, 0.6, 144000, 2.0, true, 1.0f }, // 288000 - 96000 - 144000 frames into the file
    };

    for (const auto& c : cases)
    {
        qltest::LogCapture log;
        auto record = recordOf (folders.source);
        record->setDouble (c.in, "InPoint");
        // A zero in the table leaves the out point unset, and the range then runs to the end of
        // the file.
        if (c.out > 0.0)
            record->setDouble (c.out, "OutPoint");
        record->setString (juce::String (c.sync), "SyncPoint");

        juce::String outcome;
        auto conversion = setUp (record, outcome);
        // Stops the test on a failed set-up, because the next two calls need a conversion that was
        // set up.
        ASSERT_EQ (outcome, "");
        conversion->openSource();
        conversion->computeTransferRange();

        EXPECT_TRUE (log.contains ("Transferring from StartPoint:" + juce::String (c.start))) << c.in;
        EXPECT_DOUBLE_EQ (conversion->handleIn, c.handleIn) << c.in;
        EXPECT_EQ (conversion->modified, c.modified) << c.in;
        EXPECT_FLOAT_EQ (conversion->syncOffset, c.syncOffset) << c.in;
        // The shortened handle, not the requested one, must also reach the metadata.
        EXPECT_DOUBLE_EQ (conversion->getMetadata()->getDouble ("_XferHandleIn"), c.handleIn);
    }
}

// The budget is what remains of 31 characters for the base name once ".wav" and the room for a
// suffix are taken off. For one channel with the mono extension that is 31 - 4 - 2 = 25. Split
// files share one base name, so the room reserved depends on the channel count and not on the
// first suffix: six channels leave 31 - 4 - 5 = 22 although the first suffix is only ".L".
TEST_F (SetupFixture, TheNameBudgetKeepsRoomForTheExtensionAndTheChannelSuffixes)
{
    struct Case { int channels; bool interleaved; bool mono; int budget; juce::String suffix; };
    const Case cases[] = {
        { 1, true, true, 31 - 4 - 2, ".M" },
        { 2, true, false, 31 - 4, "" },
        { 2, true, true, 31 - 4, "" },     // ".M" is for mono results only
        { 6, true, true, 31 - 4, "" },
        { 2, false, false, 31 - 4 - 3, ".L" },
        { 3, false, false, 31 - 4 - 3, ".L" },
        { 4, false, false, 31 - 4 - 4, ".L" },
        { 5, false, false, 31 - 4 - 4, ".L" },
        { 6, false, false, 31 - 4 - 5, ".L" },
        { 7, false, false, 31 - 4 - 4, ".L" },
        { 10, false, false, 31 - 4 - 4, ".L" },
    };

    for (const auto& c : cases)
    {
        options.setProperty ("interleaved", c.interleaved, nullptr);
        options.setProperty ("useMonoExtension", c.mono, nullptr);
        auto record = recordOf (folders.source);
        // The file on disk stays mono. Set-up takes the channel count from the record, so large
        // counts can be tried without writing such files.
        record->setInt (c.channels, "Channels");

        juce::String outcome;
        auto conversion = setUp (record, outcome);
        ASSERT_EQ (outcome, "");
        EXPECT_EQ (conversion->filenameLimit, c.budget) << c.channels;
        EXPECT_EQ (conversion->firstChannelSuffix, c.suffix) << c.channels;
        // Interleaved output is one file whatever the channel count; split output is one file per
        // channel.
        EXPECT_EQ (conversion->filesToWrite, c.interleaved ? 1 : c.channels);
    }
}

TEST_F (SetupFixture, SetUpReadsDepthPitchAndLayoutsAsTheOptionsAndRecordSay)
{
    // The option holds 4, yet the conversion must end up with a depth of 8.
    options.setProperty ("bitDepth", 4, nullptr);
    auto record = recordOf (folders.source);
    // A pitch of 0 counts as no pitch change: it becomes 1.0 and does not mark the result as
    // altered.
    record->setDouble (0.0, "Pitch");
    record->setString ("L/R", "ChannelLayout");

    juce::String outcome;
    auto conversion = setUp (record, outcome);
    ASSERT_EQ (outcome, "");
    EXPECT_EQ (conversion->bitDepth, 8);
    EXPECT_EQ (conversion->pitch, 1.0);
    EXPECT_FALSE (conversion->altered);
    // A plain L/R layout is dropped from the conversion's metadata, while the record that was
    // passed in keeps its entries.
    EXPECT_FALSE (conversion->getMetadata()->hasKey ("ChannelLayout"));
    EXPECT_FALSE (record->getValue ("_XferPitch") != nullptr) << "the caller's record is never changed";

    // Decoding mid/side turns the channels into left and right, so the M/S label would be false
    // afterwards and has to go. Without decoding it still describes the audio and stays.
    for (const bool decode : { true, false })
    {
        options.setProperty ("decodeMS", decode, nullptr);
        record->setString ("M/S", "ChannelLayout");
        auto midSide = setUp (record, outcome);
        EXPECT_EQ (midSide->getMetadata()->hasKey ("ChannelLayout"), ! decode);
    }

    // A source rate the engine cannot use keeps the configured rate and depth, and the ratio stays finite.
    options.setProperty ("useSourceRateDepth", true, nullptr);
    // Zero would otherwise become the target rate and one side of the rate ratio. The expected
    // fallback is 48000 with a ratio of exactly 1.0.
    record->setInt (0, "SampleRate");
    auto unknownRate = setUp (record, outcome);
    EXPECT_EQ (unknownRate->sampleRate, 48000.0f);
    EXPECT_EQ (unknownRate->getMetadata()->getDouble ("_XferSRDiff"), 1.0);
}

// There is no file to read properties from, so the record supplies channels, rate and file name
// itself. The buffer name is matched without regard to case, and the web address passes set-up
// although it names no file on disk.
TEST_F (SetupFixture, SourcesInMemoryOrOnTheWebSkipTheFileCheck)
{
    for (const juce::String source : { "SampleBuffer", "samplebuffer", "http://127.0.0.1:1/none.wav" })
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setInt (2, "Channels");
        record->setInt (48000, "SampleRate");
        record->setString ("Door Slam.wav", "Filename");
        QLFileConversion conversion (true, options);
        EXPECT_EQ (conversion.setupSound (source, record, folders.folderPath(), 0), "") << source;
    }
}

// The returned text and lastError are compared separately because they differ in where the path
// goes. For a missing folder or source the path is added only to lastError; for an unreadable
// source it leads the returned text and is absent from lastError.
TEST_F (SetupFixture, EachSetUpFailureSaysWhatWentWrong)
{
    struct Case { juce::String source, folder, returned, lastError; juce::String matrix; };
    const auto missingFolder = folders.temp.child ("nowhere").getFullPathName();
    const auto missingSource = folders.temp.child ("none.wav").getFullPathName();
    const auto notSound = folders.temp.child ("notes.txt");
    notSound.replaceWithText ("no sound");
    // Both legs have volume 0, so the matrix routes nothing and no channel is left to transfer.
    const juce::String silentMatrix = "<monitormatrix><element leg=\"0\" volume=\"0\"/><element leg=\"1\" volume=\"0\"/></monitormatrix>";

    const Case cases[] = {
        { folders.source.getFullPathName(), missingFolder, "The transfer directory was not found.",
          "The transfer directory was not found. " + missingFolder, {} },
        { missingSource, folders.folderPath(), "File not found.  Source File not found.",
          "File not found.  Source File not found." + missingSource, {} },
        { notSound.getFullPathName(), folders.folderPath(), notSound.getFullPathName() + " - MetadataDictionary is NULL",
          "MetadataDictionary is NULL", {} },
        { folders.source.getFullPathName(), folders.folderPath(), "Monitor Matrix returned Zero channels to transfer.",
          "Monitor Matrix returned Zero channels to transfer.", silentMatrix },
    };

    for (const auto& c : cases)
    {
        // The record stays null unless the case has a matrix. The text file therefore has neither
        // a supplied record nor sound properties to build one from, which produces the NULL
        // dictionary message.
        boost::shared_ptr<QLCFDictionary> record;
        if (c.matrix.isNotEmpty())
        {
            record = recordOf (folders.source);
            record->setString (c.matrix, "_monitormatrix");
        }
        QLFileConversion conversion (true, options);
        EXPECT_EQ (conversion.setupSound (c.source, record, c.folder, 0), c.returned);
        EXPECT_EQ (conversion.lastError, c.lastError);
    }
    EXPECT_EQ (folders.folder.getNumberOfChildFiles (juce::File::findFiles), 0) << "a failed set-up reserves no name";
}

TEST_F (SetupFixture, ReferenceOriginalRefusesWhatItCannotReferenceInItsOwnWords)
{
    QLRecordingAlertPresenter presenter;
    // The recording presenter answers alerts in place of a user and keeps their text. It is a
    // local object installed by address, so it is uninstalled at the end of the test.
    QLAlertPresenter::install (&presenter);
    options.setProperty ("referenceOriginal", true, nullptr);
    QLApplication::getInstance()->setIntPreference ("showReferenceWarning", 1);

    // Calls checkSource directly on metadata set by hand, so the bare reason can be compared
    // without the alert that setupSound puts around it. A null edit leaves the record as it came
    // from the source.
    auto reasonFor = [this] (const juce::String& path, std::function<void (QLCFDictionary&)> edit)
    {
        QLFileConversion conversion (true, options);
        conversion.metadata = recordOf (folders.source);
        if (edit != nullptr)
            edit (*conversion.metadata);
        juce::String reason;
        return conversion.checkSource (path, reason) ? juce::String ("pass") : reason;
    };

    const auto flac = folders.temp.child ("Door Slam.flac");
    // The content is a single letter and not FLAC data, so the refusal cannot depend on decoding
    // the file.
    flac.replaceWithText ("x");
    EXPECT_EQ (reasonFor (folders.temp.child ("none.wav").getFullPathName(), {}), "Source Path Invalid - File Not Found");
    EXPECT_EQ (reasonFor (flac.getFullPathName(), {}), "ProTools doesn't support FLAC.");
    EXPECT_EQ (reasonFor (folders.source.getFullPathName(), [] (QLCFDictionary& r) { r.setDouble (0.5, "Pitch"); }), "Pitch Enabled");
    options.setProperty ("sumToMono", true, nullptr);
    EXPECT_EQ (reasonFor (folders.source.getFullPathName(), [] (QLCFDictionary& r) { r.setInt (2, "Channels"); }), "Sum to Mono enabled");
    // Summing has to be off again before the passing case and the set-ups below, since they share
    // these options.
    options.setProperty ("sumToMono", false, nullptr);
    EXPECT_EQ (reasonFor (folders.source.getFullPathName(), {}), "pass");

    // A routed stereo file without split companions is referenced whole: its matrix goes.
    {
        QLFileConversion conversion (true, options);
        conversion.metadata = recordOf (folders.source);
        conversion.metadata->setInt (2, "Channels");
        conversion.metadata->setString ("<monitormatrix><element leg=\"0\" volume=\"1\">2</element></monitormatrix>",
                                        "_monitormatrix");
        juce::String reason;
        EXPECT_TRUE (conversion.checkSource (folders.source.getFullPathName(), reason));
        EXPECT_FALSE (conversion.metadata->hasKey ("_monitormatrix"));
    }

    // Not eligible: the user is asked, and "Abort" fails the set-up.
    auto record = recordOf (folders.source);
    record->setDouble (0.5, "Pitch");
    // Answer 0 stands for "Abort" and 1 for "Continue". The pitch of 0.5 makes the source
    // ineligible, so the alert must name it as the reason.
    presenter.setAnswer (0);
    juce::String outcome;
    auto aborted = setUp (record, outcome);
    EXPECT_EQ (outcome, "Reference Original Incompatibility");
    ASSERT_EQ (presenter.count(), 1);
    EXPECT_EQ (presenter.alerts()[0].title, "Reference Original Incompatibility");
    EXPECT_TRUE (presenter.alerts()[0].text.contains ("Reason:Pitch Enabled"));

    // "Continue" turns it into an ordinary conversion.
    presenter.setAnswer (1);
    auto converted = setUp (record, outcome);
    EXPECT_EQ (outcome, "");
    // Only the conversion drops the reference mode. The option itself stays on, which the last
    // case in this test relies on.
    EXPECT_FALSE (converted->referenceOriginal);

    // Eligible, but with no frames between the points.
    auto empty = recordOf (folders.source);
    empty->setDouble (0.5, "InPoint");
    // Both points fall on frame 240000, so the length is zero. The source passes the eligibility
    // check, but set-up still has to fail.
    empty->setDouble (0.5, "OutPoint");
    setUp (empty, outcome);
    EXPECT_EQ (outcome, "reference original error");

    QLAlertPresenter::install (nullptr);
}

// Referencing needs no copy, so the result is known right after set-up. The points lie at frames
// 120000 and 360000, leaving 240000 frames between them. All audio outside them counts as handle:
// 120000 frames, or 2.5 seconds, on each side.
TEST_F (SetupFixture, ReferenceOriginalListsTheSourceWithItsPointsAsHandles)
{
    options.setProperty ("referenceOriginal", true, nullptr);
    auto record = recordOf (folders.source);
    record->setDouble (0.25, "InPoint");
    record->setDouble (0.75, "OutPoint");

    juce::String outcome;
    auto conversion = setUp (record, outcome);
    ASSERT_EQ (outcome, "");
    EXPECT_EQ (conversion->result.load(), 240000);
    EXPECT_DOUBLE_EQ (conversion->handleIn, 0.25 * 480000 / 48000.0);
    EXPECT_DOUBLE_EQ (conversion->handleOut, 0.25 * 480000 / 48000.0);
    EXPECT_EQ (conversion->getTransferredFiles(), juce::StringArray (folders.source.getFullPathName()));

    // Running the conversion must add no file, because the transferred file list already holds the
    // source's own path.
    conversion->runOnCallingThread();
    EXPECT_EQ (folders.folder.getNumberOfChildFiles (juce::File::findFiles), 0) << "nothing is converted";
}

//==============================================================================
/** Naming of a stereo source named Door Slam.L.wav. */
struct NamingFixture : public ::testing::Test
{
    ConversionFolders folders;
    juce::ValueTree options = defaultOptions();

    // Replaces the default source path before writing, so records and set-ups in these tests use
    // the two-channel file with a channel suffix in its name.
    void SetUp() override
    {
        folders.source = folders.temp.child ("sources/Door Slam.L.wav");
        ASSERT_TRUE (writeWav (folders.source, 2, 4800));
    }

    // The edit runs after the stereo corrections and can override them. A failed set-up is
    // reported here, so callers need not look at an outcome.
    std::unique_ptr<QLFileConversion> setUp (std::function<void (QLCFDictionary&)> edit = {}, int mode = 0)
    {
        // The scanner reads a lone ".L" file as one channel of a set; this one is a stereo file.
        auto record = recordOf (folders.source);
        record->setInt (2, "Channels");
        record->removeValue ("ChannelLayout");
        if (edit != nullptr)
            edit (*record);
        auto conversion = std::make_unique<QLFileConversion> (true, options);
        EXPECT_EQ (conversion->setupSound (folders.source.getFullPathName(), record, folders.folderPath(), mode), "");
        return conversion;
    }

    juce::String pathOf (const juce::String& name) const  { return folders.folderPath() + "/" + name; }
};

// The ".L" of the source is dropped from the new name. Index 0 adds no number and index 2 adds
// "-2". An altered sound gets "MOD", whose three characters come off the budget as well.
TEST_F (NamingFixture, TheSchemeNamesTheFileAfterTheSourceWithTagIndexAndExtension)
{
    EXPECT_EQ (setUp()->generateDestinationPath (0), pathOf ("Door Slam.wav"));

    auto altered = setUp ([] (QLCFDictionary& r) { r.setDouble (0.5, "Pitch"); });
    EXPECT_EQ (altered->filenameLimit, 31 - 4 - 3);
    EXPECT_EQ (altered->generateDestinationPath (0), pathOf ("Door SlamMOD.wav"));

    // The index survives the cut to a short budget.
    options.setProperty ("filenameLimit", 4 + 6, nullptr);
    EXPECT_EQ (setUp()->generateDestinationPath (2), pathOf ("Door-2.wav"));
    options.setProperty ("filenameLimit", 31, nullptr);

    // A scheme whose fields are all empty falls back to the source's name.
    options.setProperty ("filenameScheme", "<NoSuchField:1>_<NorThis:2>", nullptr);
    EXPECT_EQ (setUp()->generateDestinationPath (0), pathOf ("Door Slam.wav"));

    options.setProperty ("fileType", "aac", nullptr);
    // The extension follows the container and not the option's text: "aac" is written as ".m4a".
    EXPECT_EQ (setUp()->generateDestinationPath (0), pathOf ("Door Slam.m4a"));
}

TEST_F (NamingFixture, NamesNeverLeaveTheTransferFolder)
{
    // Stripping is switched off to show that the folder boundary does not depend on that option.
    options.setProperty ("stripIllegals", false, nullptr);
    for (const juce::String evil : { "../../escape", "..", "a/b\\c" })
    {
        auto conversion = setUp ([&evil] (QLCFDictionary& r) { r.setString ("'" + evil + "'", "OverrideScheme"); });
        const auto path = conversion->generateDestinationPath (0);
        EXPECT_EQ (juce::File (path).getParentDirectory(), folders.folder) << evil;
        // The parent check alone is not enough: what follows the folder must also be free of both
        // kinds of slash, so a backslash is refused on platforms where it is not a separator.
        EXPECT_FALSE (path.fromFirstOccurrenceOf (folders.folderPath() + "/", false, false).containsAnyOf ("/\\")) << evil;
    }
}

TEST_F (NamingFixture, SplitFilesTakeTheirSuffixesFromTheLayoutOrTheChannelCount)
{
    options.setProperty ("interleaved", false, nullptr);
    // One conversion serves every case, since channelNameForLayout takes the count and layout as
    // arguments.
    auto conversion = setUp();

    struct Case { int count; juce::String layout; juce::StringArray suffixes; };
    // A given layout is split at its slashes, and each part gets a leading dot unless it starts
    // with an underscore, as "_1" does. With no layout the count decides: four channels get left,
    // right and surround names, while ten get numbered ones.
    const Case cases[] = {
        { 2, {}, { ".L", ".R" } },
        { 6, "L/R/C/LFE/Ls/Rs", { ".L", ".R", ".C", ".LFE", ".Ls", ".Rs" } },
        { 2, "_1/_2", { "_1", "_2" } },
        { 10, {}, { ".A1", ".A2", ".A3", ".A4", ".A5", ".A6", ".A7", ".A8", ".A9", ".A10" } },
        { 4, {}, { ".L", ".R", ".Ls", ".Rs" } },
    };

    for (const auto& c : cases)
    {
        juce::StringArray got;
        for (int i = 0; i < c.count; ++i)
            got.add (conversion->channelNameForLayout (i, c.count, c.layout));
        EXPECT_EQ (got, c.suffixes) << c.count << " " << c.layout;
    }
}

// A scheme ending in ".lua" hands naming to the script's makeName function. Its text is used as
// returned, so "Door Slam.L.wav_1" keeps the inner extension and gets ".wav" added. A script
// without makeName falls back silently to the source's name; a script that raises an error or does
// not exist falls back too, but alerts the user.
TEST_F (NamingFixture, NamingScriptsNameTheFileAndTheirErrorsOnlyCostTheScriptName)
{
    QLRecordingAlertPresenter presenter;
    QLAlertPresenter::install (&presenter);
    const auto scripts = QLApplication::getInstance()->getSupportFolder().getChildFile ("FilenamingScripts");
    scripts.createDirectory();
    scripts.getChildFile ("goodname.lua").replaceWithText ("function makeName (md, opts) return md.Filename .. '_' .. tostring (opts.pitch) end");
    scripts.getChildFile ("nomakename.lua").replaceWithText ("x = 1");
    scripts.getChildFile ("badname.lua").replaceWithText ("function makeName () error ('no name today') end");
    scripts.getChildFile ("o'quote.lua").replaceWithText ("function makeName () return 'quoted' end");

    struct Case { juce::String scheme, name; bool alerted; };
    const Case cases[] = {
        { "goodname.lua", "Door Slam.L.wav_1.wav", false },
        { "nomakename.lua", "Door Slam.wav", false },
        { "badname.lua", "Door Slam.wav", true },
        { "o'quote.lua", "quoted.wav", false },   // the quote is part of the module's name
        { "missing.lua", "Door Slam.wav", true },
    };

    for (const auto& c : cases)
    {
        // Alerts are cleared for each case, because the check below asks only whether this script
        // caused one.
        presenter.clear();
        qltest::LogCapture log;
        options.setProperty ("filenameScheme", c.scheme, nullptr);
        EXPECT_EQ (juce::File (setUp ({}, 2)->generateDestinationPath (0)).getFileName(), c.name) << c.scheme;
        EXPECT_EQ (presenter.count() > 0, c.alerted) << c.scheme;
        if (c.alerted)
        {
            EXPECT_EQ (presenter.alerts()[0].title, "ERROR");
            EXPECT_TRUE (presenter.alerts()[0].text.startsWith ("[ ERROR ] ")) << presenter.alerts()[0].text;
            // The text shown to the user must also be in the log.
            EXPECT_TRUE (log.contains (presenter.alerts()[0].text));
        }
    }
    EXPECT_TRUE (presenter.count() == 0 || ! presenter.alerts()[0].text.isEmpty());
    QLAlertPresenter::install (nullptr);
}

//==============================================================================
TEST_F (NamingFixture, ModeZeroReservesTheNextFreeNameAtOnce)
{
    // A file on disk blocks the plain name, so numbering starts at "-1".
    folders.folder.getChildFile ("Door Slam.wav").replaceWithText ("taken");

    // The name is held for the conversion without an empty file under it, which would look
    // like a finished transfer to every other program (and stay so when the program is killed).
    auto first = setUp();
    EXPECT_EQ (first->destinationBase + first->channelSuffix + first->extension, pathOf ("Door Slam-1.wav"));
    EXPECT_FALSE (folders.folder.getChildFile ("Door Slam-1.wav").existsAsFile());

    // No file named "Door Slam-1.wav" exists yet, so only the first conversion's hold on that name
    // can push this one to "-2".
    auto second = setUp();
    EXPECT_EQ (second->destinationBase, pathOf ("Door Slam-2"));

    // Conversions that go give their names back.
    first.reset();
    second.reset();
    auto third = setUp();
    EXPECT_EQ (third->destinationBase, pathOf ("Door Slam-1"));
    third.reset();
    EXPECT_EQ (folders.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_TRUE (folders.folder.getChildFile ("Door Slam.wav").existsAsFile());
}

// The left file's name is free, but the files of a split transfer share one base. Moving only the
// right channel would separate the pair, so the whole set goes to "-1".
TEST_F (NamingFixture, ASplitTransferMovesOnWhenAnyOfItsFilesIsTaken)
{
    options.setProperty ("interleaved", false, nullptr);
    folders.folder.getChildFile ("Door Slam.R.wav").replaceWithText ("taken");
    auto conversion = setUp();
    EXPECT_EQ (conversion->destinationBase, pathOf ("Door Slam-1"));
}

// Reuse needs proof that the existing file matches. One that cannot be read gives none, so the
// destination is not satisfied and the transfer takes the next free name.
TEST_F (NamingFixture, AnExistingFileThatCannotBeReadIsNeverReused)
{
    folders.folder.getChildFile ("Door Slam.wav").replaceWithText ("no sound in here");
    auto conversion = setUp ({}, QLFileConversion::reuseIfIdentical);
    EXPECT_FALSE (conversion->destinationSatisfied);
    EXPECT_EQ (conversion->destinationBase, pathOf ("Door Slam-1"));
}

TEST_F (NamingFixture, OverwriteTakesTheFirstNameAndLeavesTheOldFileUntilANewOneReplacesIt)
{
    const auto taken = folders.folder.getChildFile ("Door Slam.wav");
    taken.replaceWithText ("taken");
    auto conversion = setUp ({}, QLFileConversion::overwrite);
    // Choosing the name must not touch the old content, so a conversion that ends before writing
    // leaves the earlier file intact.
    EXPECT_EQ (taken.loadFileAsString(), "taken");
    EXPECT_EQ (conversion->destinationBase, pathOf ("Door Slam"));
}
}
