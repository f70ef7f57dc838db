/*
 * Exercises playback from a listed library: selecting and playing rows, pitch, in and out points,
 * skipping, transport commands, the end of a sound and path lookup. The fixture writes real WAV
 * files, lists their records in the table and attaches a content and a player that record what the
 * controller sends them. Row loads started by a selection arrive through the message loop, so
 * tests wait for a condition and then run the loop briefly to show that nothing further follows.
 * Recorded lists are cleared just before the step under test, because earlier loads may have added
 * to them.
 */
#include "../ControllerTestSupport.h"

#include "app/hooks/TrellisContentHooks.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "spotting/views/QLTreeView.h"

namespace qltest
{
namespace
{
/** The content with the read-outs the controller sets while it plays. */
class ReadoutContent : public TestContent
{
public:
    void setSelectionText (const juce::String& text) override  { selectionText = text; }
    // Stored as formatted text, so the tests compare what a user would read, including how
    // fractions are cut.
    void setDurationLabel (double seconds) override             { duration = formatTimeReadout (seconds); }
    void setPlayPositionLabel (double seconds) override         { position = seconds; }
    void showArtworkOrLyrics (boost::shared_ptr<QLCFDictionary> metadata) override
    {
        // A null dictionary is recorded as an empty name, so the call still leaves an entry.
        artworkFilenames.add (metadata != nullptr ? metadata->getString ("Filename") : juce::String());
    }
    void selectResultRow (int row) override
    {
        selectedRows.add (row);
        TestContent::selectResultRow (row);
    }

    juce::String selectionText, duration;
    juce::StringArray artworkFilenames;
    double position = -1.0;
    juce::Array<int> selectedRows;
};

/** A player that records what the controller asks of it. */
class RecordingPlayer : public TestPlayer
{
public:
    // Counts as ready at once, without opening the source, so a test can play straight after a
    // load.
    void loadSource (const juce::String& source) override  { sources.add (source); ready = true; }
    void play() override                                     { ++plays; playing = true; }
    // Starting through a position sets playing but does not add to plays, which counts calls of
    // play() alone.
    void setCurrentPlayPosition (float fraction, bool start) override
    {
        positions.add (fraction);
        if (start)
            playing = true;
    }
    // Time and end of sound are plain values set by the test; nothing here advances them.
    double getTotalTime() override         { return totalTime; }
    double getRealTimePosition() override  { return realTime; }
    bool isFinishedPlaying() override      { return finished; }

    juce::StringArray sources;
    juce::Array<float> positions;
    int plays = 0;
    double totalTime = 0.0, realTime = 0.0;
    bool finished = false;
};

/** A spot-list tree holding one item for every record id. */
class ItemTree : public QLTreeView
{
public:
    // The id is ignored, so whichever record is current, its edits land in this one item.
    juce::ValueTree findItemByRecId (int) override  { return item; }
    juce::ValueTree item { "item" };
};

struct CountingListener : public juce::ValueTree::Listener
{
    // A ValueTree reports a property only when its value changes, so the tests use a different in
    // point for each store they count. Looking at one property makes a store that also writes
    // "outpoint" and "pitch" count once.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == juce::Identifier ("inpoint"))
            ++writes;
    }
    int writes = 0;
};

/** A library of four records whose files exist (short silent WAV files), open and listed, with
    the read-out content and the recording player attached. */
struct Playback : public ControllerFixture
{
    ReadoutContent readouts;
    RecordingPlayer player;
    boost::shared_ptr<QLSQLiteController> library;
    int ids[4] = {};

    ~Playback() override
    {
        // The controller points to the player and the content, which are members of this fixture.
        // Members are destroyed after this body has run, so deleting the controller here means it
        // goes first.
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
    }

    juce::File writeWav (const juce::String& name)
    {
        auto file = support.child (name);
        juce::WavAudioFormat wav;
        // The writer takes over the output stream. Both are destroyed when the function returns,
        // which completes the WAV header, so the file is readable by the time a caller uses it.
        // The 480 samples at 48 kHz last 10 ms.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> silence (1, 480);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
        return file;
    }

    QLAppController& open()
    {
        auto& c = controller();
        // The player is attached before initialise() and the content after it; the library is
        // listed last, when both are in place to receive what it causes.
        c.setPlayer (&player);
        c.initialise();
        c.setContent (&readouts);

        library = boost::make_shared<QLSQLiteController>();
        EXPECT_TRUE (library->createDatabase ("Effects", "Music and FX", false).wasOk());

        // Two neighbouring rows per library let SelectNextLibrary pass over row 1 on its way from
        // row 0 to row 2, and find nothing after row 2.
        const char* libraries[] = { "A", "A", "B", "B" };
        for (int i = 0; i < 4; ++i)
        {
            auto file = writeWav ("sound" + juce::String (i) + ".wav");
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString (file.getFullPathName(), "FilePath");
            record->setString (file.getFileName(), "Filename");
            record->setString (libraries[i], "Library");
            // Row i, the file "sound<i>.wav" and ids[i] belong together, which the tests use to
            // tell which row was loaded.
            ids[i] = library->addRecord (record, true, 0, false);
            EXPECT_GT (ids[i], 0);
        }

        EXPECT_TRUE (listWhole (library, &c));
        // Makes the table pick up the new row count before a test selects ranges in it.
        readouts.table.updateContent();
        EXPECT_EQ (readouts.table.getNumRows(), 4);
        return c;
    }

    /** A sound of the given source type with its own metadata, made current. */
    boost::shared_ptr<QLCFDictionary> loadSound (int type, int recID = 9)
    {
        playerAttributes sound;
        sound.sourceType = type;
        sound.currentRecID = recID;
        sound.metadata = boost::make_shared<QLCFDictionary>();
        controller().setPlayerAttributes (sound);
        // The controller's copy of the attributes points to the same dictionary, so a caller can
        // set fields after the load and read back what the controller writes.
        return sound.metadata;
    }
};

TEST_F (Playback, ABurstOfSelectionChangesLoadsTheReportedRowOnceAndShowsTheCount)
{
    auto& c = open();
    readouts.table.selectRangeOfRows (0, 2);

    // The reported row is 1 although rows 0 to 2 are selected: the load follows the argument,
    // while the count of 3 comes from the selection.
    for (int i = 0; i < 10; ++i)
        c.selectionChanged (1);

    ASSERT_TRUE (waitUntil ([&] { return ! player.sources.isEmpty(); }));
    // A second load would follow on the same message cycle: a short run shows none comes.
    runMessageLoopFor (50);
    EXPECT_EQ (player.sources.size(), 1);
    EXPECT_EQ (player.sources[0], support.child ("sound1.wav").getFullPathName());
    EXPECT_EQ (app->temp.getProperty ("audiorecid"), juce::var (ids[1]));
    EXPECT_EQ (app->temp.getProperty ("dbselectedcount"), juce::var (3));
    EXPECT_EQ (readouts.selectionText, "Selected:3");
    EXPECT_EQ (c.getPlayerAttributes().sourceType, 0);
}

TEST_F (Playback, WithoutTheSelectionLinkASelectionShowsOnlyItsArtwork)
{
    auto& c = open();
    app->setBoolPreference ("selectionLink", false);

    c.selectionChanged (2);
    ASSERT_TRUE (waitUntil ([&] { return ! readouts.artworkFilenames.isEmpty(); }));
    EXPECT_TRUE (player.sources.isEmpty());
    // No record became current, so the attributes still hold the blank id.
    EXPECT_EQ (c.getPlayerAttributes().currentRecID, -1);
    EXPECT_EQ (readouts.artworkFilenames, juce::StringArray ("sound2.wav"));
}

TEST_F (Playback, PlayingARowFromAPositionPlaysOnceEvenWithAutoPlay)
{
    auto& c = open();
    // With auto-play on, two paths could start the sound: the explicit request and the load caused
    // by selecting the row.
    app->v5Prefs.setProperty ("autoPlay", true, nullptr);

    c.playRowFrom (1, 0.5);
    ASSERT_TRUE (waitUntil ([&] { return player.plays > 0; }));
    // Auto-play would start it a second time from the selection's own load: a short run shows it does not.
    runMessageLoopFor (50);
    EXPECT_EQ (player.plays, 1);
    EXPECT_EQ (player.sources.size(), 1);
    // Looks for the value anywhere in the list, since the load may set positions of its own.
    EXPECT_TRUE (player.positions.contains (0.5f));
    EXPECT_EQ (readouts.selectedRows, juce::Array<int> ({ 1 }));
    EXPECT_EQ (c.getPlayerAttributes().currentRecID, ids[1]);
}

TEST_F (Playback, ARecordWithoutPitchGetsOneOnlyWhenPitchIsReset)
{
    auto& c = open();
    const auto file = writeWav ("pitched.wav");

    // Both rounds begin with a current sound at pitch 0.5 and then load row 1, whose record has no
    // "Pitch". Without the reset the player stays at 0.5; with it the pitch returns to 1.
    for (bool reset : { false, true })
    {
        app->v5Prefs.setProperty ("resetPitch", reset, nullptr);

        playerAttributes pitched;
        pitched.sourceType = 0;
        pitched.sourceFile = file;
        pitched.metadata = boost::make_shared<QLCFDictionary>();
        pitched.metadata->setFloat (0.5f, "Pitch");
        c.setPlayerAttributes (pitched);
        EXPECT_FLOAT_EQ (player.getPitch(), 0.5f) << reset;

        c.loadRowAndPlay (1);
        EXPECT_FLOAT_EQ (player.getPitch(), reset ? 1.0f : 0.5f) << reset;
    }
}

TEST_F (Playback, PitchIsKeptBetweenAHundredthAndFive)
{
    open();
    auto metadata = loadSound (0);

    // 10 is cut to 5 and 0 is raised to 0.01, while 2 passes unchanged. The limited value, not the
    // one asked for, must also be what the record stores.
    for (auto [asked, stored] : { std::pair<float, float> { 10.0f, 5.0f }, { 0.0f, 0.01f }, { 2.0f, 2.0f } })
    {
        controller().setPitch (asked);
        EXPECT_FLOAT_EQ (player.getPitch(), stored) << asked;
        EXPECT_FLOAT_EQ (metadata->getFloat ("Pitch"), stored) << asked;
    }
}

TEST_F (Playback, SpotListEditsAreStoredOnceAfterTheLastOrAtOnceByTheNextSound)
{
    auto& c = open();
    ItemTree tree;
    CountingListener listener;
    tree.item.addListener (&listener);
    c.setSpotTreeView (&tree);

    // Source type 1 is the case whose edits go to the spot-list item, after a delay that restarts
    // with each edit.
    loadSound (1);
    for (float in : { 0.1f, 0.2f, 0.3f })
        c.setInOutPoints (in, 0.8f, false);
    // The message loop has not run since the edits, so the delayed store cannot have happened yet.
    EXPECT_EQ (listener.writes, 0);

    ASSERT_TRUE (waitUntil ([&] { return listener.writes > 0; }));
    // Shows that no further store follows the one of the last edit.
    runMessageLoopFor (50);
    EXPECT_EQ (listener.writes, 1);
    // The point travels as a float and is stored widened to double, so the expected value is 0.3f
    // widened in the same way; the literal 0.3 would differ.
    EXPECT_DOUBLE_EQ ((double) tree.item.getProperty ("inpoint"), (double) 0.3f);
    EXPECT_DOUBLE_EQ ((double) tree.item.getProperty ("outpoint"), (double) 0.8f);
    // The store writes a pitch of 1 although the sound's record has none.
    EXPECT_DOUBLE_EQ ((double) tree.item.getProperty ("pitch"), 1.0);
    EXPECT_TRUE (tree.item.getProperty ("inpoint").isDouble());

    c.setInOutPoints (0.4f, 0.9f, false);
    // Replacing the sound must store the waiting edit first. The count reaches 2 without the
    // message loop running, so this store is immediate and goes to the item of the old sound.
    c.setPlayerAttributes ({});
    EXPECT_EQ (listener.writes, 2);
    EXPECT_DOUBLE_EQ ((double) tree.item.getProperty ("inpoint"), (double) 0.4f);

    // For source type 0 the point goes straight into the record's dictionary and no timer is
    // started.
    auto record = loadSound (0);
    c.setInOutPoints (0.25f, 0.5f, false);
    EXPECT_FALSE (c.isTimerRunning());
    EXPECT_FLOAT_EQ (record->getFloat ("InPoint"), 0.25f);

    // The tree and the listener are locals: the controller outlives the tree, and the listener is
    // destroyed before the item it is registered with.
    c.setSpotTreeView (nullptr);
    tree.item.removeListener (&listener);
}

TEST_F (Playback, TheDurationReadOutFollowsRegionPitchAndRate)
{
    struct Case { int rate; juce::int64 frames; float pitch, in, out; const char* shown; };
    // The length is frames / rate, times the region's share, divided by the pitch. First case:
    // 5760000 / 96000 = 60 s at half pitch gives 120 s, with in and out both 0 meaning the whole
    // sound. Second: a quarter of 60 s is 15 s. Third: 10 s, times 0.5, divided by 2, is 2.5 s.
    const Case cases[] = {
        { 96000, 5760000, 0.5f, 0.0f, 0.0f, "02:00.00" },
        { 96000, 5760000, 1.0f, 0.25f, 0.5f, "00:15.00" },
        { 48000, 480000, 2.0f, 0.25f, 0.75f, "00:02.50" },
    };

    auto& c = open();
    for (auto& test : cases)
    {
        auto metadata = loadSound (0);
        metadata->setInt (test.rate, "SampleRate");
        metadata->setInt64 (test.frames, "TotalFrames");
        metadata->setFloat (test.pitch, "Pitch");
        c.setInOutPoints (test.in, test.out, false);
        EXPECT_EQ (readouts.duration, test.shown);
    }

    // The next sound has a rate but no frame count, so no length can be worked out and the label
    // must be left as it is.
    readouts.duration = "unchanged";
    loadSound (0)->setInt (48000, "SampleRate");
    c.refreshDurationLabel();
    EXPECT_EQ (readouts.duration, "unchanged");

    // Hundredths are cut off, not rounded: 59.999 must not become a full minute.
    EXPECT_EQ (TrellisContent::formatTimeReadout (59.999), "00:59.99");
    EXPECT_EQ (TrellisContent::formatTimeReadout (61.5), "01:01.50");
    EXPECT_EQ (TrellisContent::formatTimeReadout (57600.0 / 48000), "00:01.20");
    // In binary 0.29 * 100 comes out just below 29, so plainly cutting it off would show 28.
    // Truncation has to tolerate that tiny error and still cut 59.999 to 59.99.
    EXPECT_EQ (TrellisContent::formatTimeReadout (0.29), "00:00.29");
}

TEST_F (Playback, SkippingStaysWithinTheFileAndStartsAStoppedSoundWhereItIs)
{
    auto& c = open();
    c.loadRowAndPlay (0);
    player.totalTime = 10.0;

    struct Case { double at; float by, expected; };
    // With a length of 10 s, 9 + 3 passes the end and gives 1, 1 - 3 falls before the start and
    // gives 0, and 5 + 3 lands at 8 s, which is 0.8.
    for (auto test : { Case { 9.0, 3.0f, 1.0f }, Case { 1.0, -3.0f, 0.0f }, Case { 5.0, 3.0f, 0.8f } })
    {
        player.playing = true;
        player.positions.clear();
        player.realTime = test.at;
        c.skip (test.by);
        ASSERT_EQ (player.positions.size(), 1);
        EXPECT_FLOAT_EQ (player.positions[0], test.expected) << test.at << " " << test.by;
    }

    // When stopped, a skip acts as play: one more start and no change of position.
    player.playing = false;
    player.positions.clear();
    const int plays = player.plays;
    c.skip (3.0f);
    EXPECT_TRUE (player.positions.isEmpty());
    EXPECT_EQ (player.plays, plays + 1);
}

TEST_F (Playback, TheTransportCommandsPlayStopAndSkip)
{
    auto& c = open();
    c.loadRowAndPlay (0);
    player.totalTime = 10.0;
    const auto run = [&c] (int id)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (id);
        return c.perform (info);
    };

    player.playing = false;
    // Loading the row already played it, so later starts are measured against this count.
    const int plays = player.plays;
    EXPECT_TRUE (run (8214));
    EXPECT_EQ (player.plays, plays + 1);
    EXPECT_TRUE (player.playing);

    player.positions.clear();
    player.realTime = 5.0;
    EXPECT_TRUE (run (8217));
    ASSERT_EQ (player.positions.size(), 1);
    // The command skips forward by three seconds: from 5 s to 8 s of 10.
    EXPECT_FLOAT_EQ (player.positions[0], 0.8f);

    EXPECT_TRUE (run (8387));
    EXPECT_FALSE (player.playing);
}

TEST_F (Playback, TheEndOfASoundAdvancesOnlyInContinuousPlayWithoutARegion)
{
    auto& c = open();
    app->setBoolPreference ("continuousPlay", true);

    // The highest selected row holds the sound: the next row is selected and played.
    readouts.table.selectRangeOfRows (0, 1);
    c.loadRowAndPlay (1);
    player.finished = true;
    // Cleared so that the tick alone accounts for the row recorded next.
    readouts.selectedRows.clear();
    c.playbackTick();
    EXPECT_FALSE (player.playing);
    EXPECT_EQ (readouts.selectedRows, juce::Array<int> ({ 2 }));
    // The next sound, played from the message loop, has not finished (else its own ticks would
    // go on down the rows).
    player.finished = false;
    // The tick selects the row, but its sound is loaded later from the message loop; the region
    // below must be set on that new sound.
    EXPECT_TRUE (waitUntil ([&] { return c.getPlayerAttributes().currentRecID == ids[2]; }));

    // With a region the sound stays stopped where it is.
    player.finished = true;
    readouts.selectedRows.clear();
    // Continuous play is still on here, so the region alone is what keeps the table from
    // advancing.
    c.setInOutPoints (0.2f, 0.6f, false);
    player.positions.clear();
    c.playbackTick();
    EXPECT_TRUE (readouts.selectedRows.isEmpty());
    EXPECT_TRUE (player.positions.isEmpty());

    // Without continuous play it returns to the in point.
    app->setBoolPreference ("continuousPlay", false);
    c.playbackTick();
    EXPECT_TRUE (readouts.selectedRows.isEmpty());
    EXPECT_EQ (player.positions, juce::Array<float> ({ 0.2f }));
}

TEST_F (Playback, AnOutOfRangeRowLoadsABlankSound)
{
    auto& c = open();
    c.loadRowAndPlay (0);
    const int closed = player.closed;

    // The table has four rows, so 40 names no record. The old sound must not stay current: its id
    // and type go back to -1 and the player is closed.
    c.loadRowAndPlay (40);
    EXPECT_EQ (c.getPlayerAttributes().currentRecID, -1);
    EXPECT_EQ (c.getPlayerAttributes().sourceType, -1);
    EXPECT_GT (player.closed, closed);
}

TEST_F (Playback, SelectNextLibraryPicksTheFirstLaterRowOfAnotherLibrary)
{
    auto& c = open();
    c.selectionChanged (0);
    c.selectNextLibrary();
    EXPECT_EQ (readouts.selectedRows, juce::Array<int> ({ 2 }));

    // Rows 2 and 3 share a library and nothing follows them, so the search ends without a
    // selection and does not wrap to row 0.
    readouts.selectedRows.clear();
    c.selectionChanged (2);
    c.selectNextLibrary();
    EXPECT_TRUE (readouts.selectedRows.isEmpty());
}

TEST_F (Playback, TheContentActsOnASoundFromOutsideTheTableOnlyWhenNothingIsSelected)
{
    auto& c = open();
    auto& hooks = TrellisContentHooks::get();
    // The hooks are global, and the replacement captures the controller by reference. The earlier
    // hook is put back at the end, before the controller is deleted.
    auto previous = hooks.currentSourceType;
    hooks.currentSourceType = [&c] { return c.getPlayerAttributes().sourceType; };

    struct Case { int type; bool acts; };
    for (auto test : { Case { -1, false }, Case { 0, false }, Case { 1, true }, Case { 4, false },
                       Case { 5, true }, Case { 6, true }, Case { 7, true } })
    {
        loadSound (test.type);
        EXPECT_EQ (readouts.canActOnSound(), test.acts) << test.type;
    }

    // Type 0 was refused above with nothing selected; one selected row is enough to allow it.
    loadSound (0);
    readouts.table.selectRow (0);
    EXPECT_TRUE (readouts.canActOnSound());
    EXPECT_TRUE (readouts.hasSingleSelection());

    hooks.currentSourceType = previous;
    EXPECT_TRUE (readouts.getSearchRequest().isVoid());
    EXPECT_FALSE (readouts.hasSearchRequest());
    EXPECT_EQ (readouts.getSearchBoxText(), "");
    readouts.setPreFilters ({ "Category" });
    readouts.clearPreFilters();
    EXPECT_TRUE (readouts.getPreFilters().isEmpty());
}

TEST_F (Playback, AStoredPathResolvesToAnExistingFileOrAnAddressOrNothing)
{
    // The controller is used without opening the library, as the lookup needs just the path and
    // the preferences.
    auto& c = controller();
    const auto file = writeWav ("here.wav");
    // A path found nowhere asks whether to look for it: "No".
    QLRecordingAlertPresenter alerts;
    alerts.setAnswer (1);
    QLScopedAlertPresenter alertScope (alerts);

    struct Case { juce::String stored, expected; bool remote; };
    // An existing file and an http address come back as they are; a lost file, an empty path and a
    // relative path give an empty string. The last two cases repeat a found and a lost file with
    // remote audio on, which does not change either answer.
    const Case cases[] = {
        { file.getFullPathName(), file.getFullPathName(), false },
        { "http://server/sound.wav", "http://server/sound.wav", false },
        { support.child ("gone.wav").getFullPathName(), "", false },
        { "", "", false },
        { "relative/sound.wav", "", false },
        { file.getFullPathName(), file.getFullPathName(), true },
        { support.child ("gone.wav").getFullPathName(), "", true },
    };

    for (auto& test : cases)
    {
        app->v5Prefs.setProperty ("useHTTP", test.remote, nullptr);
        EXPECT_EQ (c.isRemoteAudio(), test.remote);
        EXPECT_EQ (c.lookupSourcePath (test.stored, true), test.expected) << test.stored;
    }

    // Turned off first, so that the second preference has to make the audio remote by itself.
    app->v5Prefs.setProperty ("useHTTP", false, nullptr);
    app->v5Prefs.setProperty ("useS3", true, nullptr);
    EXPECT_TRUE (c.isRemoteAudio());
}
} // namespace
} // namespace qltest
