/*
 * Calls QLFileConversion::spotTransferredFiles without running a transfer and checks what reaches
 * the connector, the log and the log_spotting table. writeSet puts WAV paths straight into
 * transferredFiles, setOption changes the option tree the conversion holds, and a SpotRecorder
 * takes the connector's place. The tests then compare the recorded spots, the returned frame count
 * and the database rows.
 */
#include "ConversionTestFixtures.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "network/metrics/QLMetrics.h"
#include "spotting/connectors/QLDAWSpot.h"

namespace
{
/** A spotter that keeps each spot's arguments and the file it was set to. */
struct SpotRecorder : public QLDAWSpot
{
    struct Spot { juce::String file, name; int start, stop, stream, track, time; };
    std::vector<Spot> spots;

    int spot (const juce::String& name, int start, int stop, int stream, int track, int time) override
    {
        // The source file is read at the moment of the call, because the spotter is set to one
        // file after another; read later, it would name the last one.
        spots.push_back ({ getSourceFile().getFileName(), name, start, stop, stream, track, time });
        return 0;
    }
};

struct SpottingFilesTest : public ::testing::Test
{
    qltest::TempFolder temp;
    qltest::LogCapture log;
    QLFileConversion conversion { false, conversiontest::defaultOptions() };

    /** Split files of the set, in the order given, of frames each at 48 kHz. */
    void writeSet (const juce::StringArray& names, int frames)
    {
        conversion.transferredFiles.clear();
        for (const auto& name : names)
        {
            const auto file = temp.child (name);
            // A failed assertion leaves this helper but not the test that called it, as gtest's
            // ASSERT macros return from the current function.
            ASSERT_TRUE (conversiontest::writeWav (file, 1, frames));
            conversion.transferredFiles.add (file.getFullPathName());
        }
        conversion.interleaved = false;
    }

    void setOption (const char* key, const juce::var& value)  { conversion.options.setProperty (key, value, nullptr); }

    static int spottingRows()
    {
        auto* metrics = QLMetrics::getInstance();
        auto database = metrics != nullptr ? metrics->getDatabase() : nullptr;
        // -1 stands for no store, no statement or no row, so a count that could not be taken
        // differs from the 0 of an empty table.
        if (database == nullptr)
            return -1;
        auto statement = database->prepare ("SELECT count(*) FROM log_spotting");
        if (statement == nullptr)
            return -1;
        statement->execute();
        auto row = statement->fetchRow();
        return row.empty() ? -1 : sqliteRowGetString (row, 0).getIntValue();
    }
};

TEST_F (SpottingFilesTest, ASplitProToolsSetIsSpottedLeftThenRightInStreamsTracksOrTheBin)
{
    // In streams the pair shares track 0 as streams 0 and 1. Without streams both use stream 0, on
    // tracks 0 and 1. Off the track both get stream -1, whatever spotIntoStreams says.
    struct Case { bool streams, onTrack; int stream0, stream1, track0, track1; };
    for (const auto& c : { Case { true, true, 0, 1, 0, 0 }, Case { false, true, 0, 0, 0, 1 }, Case { true, false, -1, -1, 0, 0 } })
    {
        // The right side is listed first, so the left-first order expected below has to come from
        // the call and not from the list.
        writeSet ({ "Door Slam.R.wav", "Door Slam.L.wav" }, 4800);
        setOption ("spotIntoStreams", c.streams);
        setOption ("spotOntoTrack", c.onTrack);
        SpotRecorder spotter;
        // Rows are compared by difference, since the three cases add to the same table: two more
        // for each pair.
        const auto rowsBefore = spottingRows();

        EXPECT_EQ (conversion.spotTransferredFiles (0, &spotter), 4800);
        ASSERT_EQ (spotter.spots.size(), 2u);
        EXPECT_EQ (spotter.spots[0].file, "Door Slam.L.wav");
        EXPECT_EQ (spotter.spots[0].name, "Door Slam.L");
        EXPECT_EQ (spotter.spots[1].name, "Door Slam.R");
        EXPECT_EQ (spotter.spots[0].stream, c.stream0);
        EXPECT_EQ (spotter.spots[1].stream, c.stream1);
        EXPECT_EQ (spotter.spots[0].track, c.track0);
        EXPECT_EQ (spotter.spots[1].track, c.track1);
        EXPECT_EQ (spotter.spots[1].time, 0);
        EXPECT_EQ (spottingRows(), rowsBefore + 2);
        EXPECT_EQ (log.contains ("Spotting into Region Bin Only"), ! c.onTrack);
        log.clear();
    }
}

TEST_F (SpottingFilesTest, HandlesAreLeftOutAtBothEnds)
{
    writeSet ({ "Door Slam.L.wav" }, 192000);
    // At 48 kHz 1.5 s is 72,000 frames and 0.5 s is 24,000, so the spot runs from 72,000 to
    // 168,000 and 96,000 frames are returned. The handles move start and stop but not the spot
    // time.
    conversion.handleIn = 1.5;
    conversion.handleOut = 0.5;
    SpotRecorder spotter;
    EXPECT_EQ (conversion.spotTransferredFiles (96000, &spotter), 192000 - 72000 - 24000);
    ASSERT_EQ (spotter.spots.size(), 1u);
    EXPECT_EQ (spotter.spots[0].start, 72000);
    EXPECT_EQ (spotter.spots[0].stop, 192000 - 24000);
    EXPECT_EQ (spotter.spots[0].time, 96000);
}

TEST_F (SpottingFilesTest, ProToolsRegionNamesCarryNoLabelsThatBeginWithA)
{
    juce::StringArray names;
    for (int i = 1; i <= 8; ++i)
        names.add ("Rain.A" + juce::String (i) + ".wav");
    writeSet (names, 480);

    SpotRecorder spotter;
    conversion.spotTransferredFiles (0, &spotter);
    ASSERT_EQ (spotter.spots.size(), 8u);
    for (const auto& spot : spotter.spots)
        EXPECT_EQ (spot.name, "Rain") << spot.file;
    EXPECT_EQ (spotter.spots[7].file, "Rain.A8.wav");

    // With a destination base and an extension set, the region name must come out the same as
    // without them.
    conversion.destinationBase = temp.child ("Rain").getFullPathName();
    conversion.extension = ".wav";
    spotter.spots.clear();
    conversion.spotTransferredFiles (0, &spotter);
    EXPECT_EQ (spotter.spots[0].name, "Rain");
}

TEST_F (SpottingFilesTest, TheFrameCountQueryAndAnAafForMediaComposerSpotNothing)
{
    writeSet ({ "Door Slam.L.wav", "Door Slam.R.wav" }, 1234);
    SpotRecorder spotter;
    EXPECT_EQ (conversion.spotTransferredFiles (-1, &spotter), 1234);
    EXPECT_TRUE (spotter.spots.empty());

    conversion.transferredFiles = juce::StringArray ({ temp.child ("Film.aaf").getFullPathName() });
    setOption ("daw", "Avid Media Composer 2023");
    // Film.aaf is not on the disk, so the 1000 returned cannot be a length read from it.
    EXPECT_EQ (conversion.spotTransferredFiles (0, &spotter), 1000);
    EXPECT_TRUE (spotter.spots.empty());

    // A file that cannot be read is passed over.
    setOption ("daw", "Pro Tools");
    conversion.transferredFiles = juce::StringArray ({ temp.child ("missing.wav").getFullPathName() });
    EXPECT_EQ (conversion.spotTransferredFiles (0, &spotter), 0);
    EXPECT_TRUE (spotter.spots.empty());
}

TEST_F (SpottingFilesTest, TheSpottingRecordHoldsEveryValueOfTheSpot)
{
    writeSet ({ "Door Slam.L.wav" }, 48000);
    setOption ("spotIntoStreams", true);
    SpotRecorder spotter;
    conversion.spotTransferredFiles (0, &spotter);

    auto database = QLMetrics::getInstance()->getDatabase();
    ASSERT_NE (database, nullptr);
    // One joined string checks eleven values at once. In SQLite a NULL operand makes the whole
    // concatenation NULL, so a column left unset fails the comparison too. The time stamp varies,
    // so its length of 19 is compared instead.
    auto statement = database->prepare ("SELECT daw || '|' || spot_as_region || '|' || region_name || '|' || total_frames || '|'"
                                        " || sample_rate || '|' || start_sample || '|' || stop_sample || '|' || spot_in_time"
                                        " || '|' || spot_onto_track || '|' || spot_into_streams || '|' || length(timestamp)"
                                        " FROM log_spotting ORDER BY log_id DESC LIMIT 1");
    ASSERT_NE (statement, nullptr);
    statement->execute();
    auto row = statement->fetchRow();
    ASSERT_FALSE (row.empty());
    EXPECT_EQ (sqliteRowGetString (row, 0), "Pro Tools|0|Door Slam.L|48000|48000|0|48000|0|0|1|19");
}
}
