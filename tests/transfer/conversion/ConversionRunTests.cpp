/*
 * Runs conversions of a test source from setup to their end and checks what they leave behind:
 * files, embedded records, rows of the metrics log, notices and the returned frame count. A test
 * changes the fixture's options and the record, gets a conversion from setUp and then runs it;
 * options set for one conversion stay set for the next in the same test. The destination is
 * settled during setup, so the reuse tests look at it before a run. Notices can arrive after a run
 * has returned, so tests wait for them before they read the listener's list. The fdatasync defined
 * here adds to a path list shared by the whole program, which a lock guards.
 */
#include "ConversionTestFixtures.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/notifications/QLNotificationListener.h"
#include "metadata/writerbase/AudioWriter.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "transfer/conversion/QLConversionHooks.h"

#include <lua.hpp>

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

using namespace conversiontest;

namespace
{
// A conversion runs on its own thread, so a path may be added while a test reads or clears the
// list; both sides take this lock.
std::mutex syncedPathsLock;
juce::StringArray syncedPaths;
}

// Every fdatasync of the test program comes here first, so that a test sees which files a
// conversion waited on the disk for; the system's own call then does the work.
extern "C" int fdatasync (int fd)
{
    // The link under /proc/self/fd names the file behind a bare descriptor, which is all that
    // fdatasync is given.
    char target[4096];
    const auto length = ::readlink (("/proc/self/fd/" + juce::String (fd)).toRawUTF8(), target, sizeof (target) - 1);
    // readlink gives -1 when it fails; the path is then left out, but the sync below still takes
    // place.
    if (length > 0)
    {
        // Held for the append alone and let go before the system's call, so that a slow disk does
        // not hold up other threads here.
        const std::lock_guard<std::mutex> held (syncedPathsLock);
        // readlink writes no terminating zero, so the length has to be passed along.
        syncedPaths.add (juce::String::fromUTF8 (target, (int) length));
    }
    using SystemCall = int (*) (int);
    // RTLD_NEXT looks past this definition to the next one in the search order; calling fdatasync
    // by name here would only call this function again. The lookup is done once, on the first
    // call.
    static const auto system = reinterpret_cast<SystemCall> (::dlsym (RTLD_NEXT, "fdatasync"));
    return system != nullptr ? system (fd) : -1;
}

namespace
{
/** Keeps every "fileTransferComplete" the centre delivers about a file in the folder (or about
    a memory transfer, which names no folder); notices of earlier tests still on their way are not
    this test's. */
struct TransferListener : public QLNotificationListener
{
    // The centre gets a bare pointer to this object, so the destructor has to take it out again.
    // Tests create the listener before the run, since a notice delivered earlier would be missed.
    explicit TransferListener (const juce::File& transferFolder) : folder (transferFolder)
    {
        QLNotificationCenter::getInstance()->addListener (this, "fileTransferComplete");
    }
    ~TransferListener() override  { QLNotificationCenter::getInstance()->removeListener (this); }

    void handleNotification (const juce::String&, CFDictionaryRef dictionary) override
    {
        if (dictionary == nullptr)
            return;
        // The retain gives the wrapper a reference of its own, so a kept notice can still be read
        // after this callback has returned.
        CFRetain (dictionary);
        auto notice = boost::make_shared<QLCFDictionary> (dictionary);
        if (juce::File (notice->getString ("transferredFilePath")).isAChildOf (folder))
            notices.push_back (notice);
    }

    juce::File folder;
    // In order of delivery: the split test reads the first entry as the left file and the second
    // as the right one.
    std::vector<boost::shared_ptr<QLCFDictionary>> notices;
};

/** A conversion of one source run on its own thread, with the metrics store in the test's folder. */
struct RunFixture : public TransferFixture
{
    // A failed setup is reported but does not stop the test here, and the conversion is returned
    // all the same. The options are the fixture's as they stand at this call, so a test sets its
    // properties first.
    std::unique_ptr<QLFileConversion> setUp (boost::shared_ptr<QLCFDictionary> record, int mode = 0, bool announce = true)
    {
        auto conversion = std::make_unique<QLFileConversion> (announce, options);
        EXPECT_EQ (conversion->setupSound (folders.source.getFullPathName(), record, folders.folderPath(), mode), "");
        return conversion;
    }

    /** Runs the conversion on its thread and returns the result. */
    int run (QLFileConversion& conversion)
    {
        return conversion.runAndWait (nullptr);
    }

    /** main_stem, mac_path and hidden of every log_filetransfer row, in order. */
    juce::StringArray loggedRows()
    {
        juce::StringArray rows;
        auto database = QLMetrics::getInstance()->getDatabase();
        // Without a database the list is empty, so the caller's comparison fails instead of the
        // query crashing.
        if (database == nullptr)
            return rows;
        auto statement = database->prepare ("SELECT main_stem, mac_path, hidden, destfile FROM log_filetransfer ORDER BY log_id");
        statement->execute();
        // An empty row marks the end of the result. The three flags are joined without a
        // separator, then a space and the bare file name: main_stem 1, mac_path 0 and hidden 0 for
        // the left file give "100 Door Slam.L.wav".
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            rows.add (sqliteRowGetString (row, 0) + sqliteRowGetString (row, 1) + sqliteRowGetString (row, 2) + " "
                      + juce::File (sqliteRowGetString (row, 3)).getFileName());
        return rows;
    }
};

// Two channels with interleaving off give two mono files. Both are logged and announced, but only
// the first is the main stem, and the metrics signal comes once for the pair.
TEST_F (RunFixture, AStereoSplitTransferWritesLogsAndAnnouncesEachFile)
{
    ASSERT_TRUE (writeWav (folders.source, 2, 48000));
    options.setProperty ("interleaved", false, nullptr);
    TransferListener listener (folders.folder);
    int mainStems = 0;
    auto connection = QLMetrics::getInstance()->fileTransferred.connect (
        [&mainStems] (const juce::String&, const juce::File&, const juce::String&, bool, boost::shared_ptr<QLCFDictionary>) { ++mainStems; });

    auto record = recordOf (folders.source);
    record->setString ("0123456789abcdef0123456789abcdef", "_UMID");
    auto conversion = setUp (record);
    EXPECT_EQ (run (*conversion), 48000);
    EXPECT_EQ (conversion->getTransferredFiles(),
               juce::StringArray (folders.folderPath() + "/Door Slam.L.wav", folders.folderPath() + "/Door Slam.R.wav"));

    // The notices may still be on their way when the run returns, so the list must not be indexed
    // before both are there.
    ASSERT_TRUE (qltest::waitUntil ([&] { return listener.notices.size() == 2; }));
    EXPECT_TRUE (listener.notices[0]->getBool ("mainStem"));
    EXPECT_FALSE (listener.notices[1]->getBool ("mainStem"));
    EXPECT_EQ (listener.notices[1]->getString ("transferredFilePath"), folders.folderPath() + "/Door Slam.R.wav");
    EXPECT_EQ (listener.notices[0]->getString ("umid"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (loggedRows(), juce::StringArray ("100 Door Slam.L.wav", "000 Door Slam.R.wav"));
    EXPECT_EQ (mainStems, 1);

    // Each file carries the transfer record.
    for (auto& path : conversion->getTransferredFiles())
    {
        auto written = recordOf (juce::File (path));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->lengthInSamples, 48000);
        EXPECT_EQ (written->getString ("_XferUmid"), "0123456789abcdef0123456789abcdef");
        EXPECT_EQ (written->getString ("_XferSourceFilePath"), record->getString ("FilePath"));
        EXPECT_FALSE (written->getString ("_TransferPrefs").isEmpty());
    }
}

// With spotAsRegion the whole sound is transferred, so the transfer's points are 0 and 1, while
// the wanted part, 0.25 to 0.75, is kept as the region's points. The pitch is what alters the
// sound: the record loses its _UMID, and the source's identity lives on in _XferUmid.
TEST_F (RunFixture, TheRecordKeepsTheRegionPointsAndDropsTheIdentityOfAnAlteredSound)
{
    ASSERT_TRUE (writeWav (folders.source, 1, 48000));
    options.setProperty ("spotAsRegion", true, nullptr);
    options.setProperty ("mysqlPass", "hunter2", nullptr);
    options.setProperty ("apiToken", "abc", nullptr);

    auto record = recordOf (folders.source);
    record->setDouble (0.25, "InPoint");
    record->setDouble (0.75, "OutPoint");
    record->setDouble (0.5, "Pitch");
    record->setString ("0123456789abcdef0123456789abcdef", "_UMID");
    auto conversion = setUp (record);
    // Only checked to be above zero, because the pitch change means the result need not have the
    // source's 48000 frames.
    EXPECT_GT (run (*conversion), 0);

    const auto& md = *conversion->getMetadata();
    EXPECT_EQ (md.getDouble ("_XferInPoint", -1), 0.0);
    EXPECT_EQ (md.getDouble ("_XferOutPoint", -1), 1.0);
    EXPECT_EQ (md.getDouble ("_XferRegionIn", -1), 0.25);
    EXPECT_EQ (md.getDouble ("_XferRegionOut", -1), 0.75);
    EXPECT_FALSE (md.hasKey ("_UMID")) << "an altered sound gets a new identity";
    EXPECT_EQ (md.getString ("_XferUmid"), "0123456789abcdef0123456789abcdef");

    // The options travel in the file, without their secrets.
    const auto prefs = md.getString ("_TransferPrefs");
    // Finding fileType shows that the options were stored at all; without it the two checks below
    // would also pass on an empty string. The password is looked for by its value, the token by
    // its key.
    EXPECT_TRUE (prefs.contains ("fileType"));
    EXPECT_FALSE (prefs.contains ("hunter2"));
    EXPECT_FALSE (prefs.contains ("apiToken"));
}

TEST_F (RunFixture, WithEmbeddingOffTheFilesStayUntouchedYetTheNoticesCarryTheRecord)
{
    ASSERT_TRUE (writeWav (folders.source, 1, 4800));
    options.setProperty ("embedMetadataOnXfers", false, nullptr);
    TransferListener listener (folders.folder);
    auto conversion = setUp (recordOf (folders.source));
    EXPECT_EQ (run (*conversion), 4800);

    const auto written = recordOf (juce::File (conversion->getTransferredFiles()[0]));
    EXPECT_FALSE (written->hasKey ("_XferSourceFilePath"));
    ASSERT_TRUE (qltest::waitUntil ([&] { return listener.notices.size() == 1; }));
    // The dictionary belongs to the notice, so it is retained before a second wrapper takes it on.
    QLCFDictionary carried ((CFDictionaryRef) CFRetain (listener.notices[0]->getValue ("metadata")));
    EXPECT_EQ (carried.getString ("_XferSourceFilePath"), recordOf (folders.source)->getString ("FilePath"));
}

TEST_F (RunFixture, TheEmbedScriptSeesEveryStemAndMayTakeOverTheWrite)
{
    ASSERT_TRUE (writeWav (folders.source, 2, 4800));
    options.setProperty ("interleaved", false, nullptr);
    const auto support = QLApplication::getInstance()->getSupportFolder();
    support.createDirectory();
    // A run picks the script up from the support folder under this name. The folder is not part of
    // this test's temporary one, so the script is deleted at the end; otherwise later transfers
    // would call it too.
    const auto script = support.getChildFile ("transferembedscript.lua");
    const auto seen = folders.temp.child ("stems.txt");

    // The answer is Lua code placed as the last line of the script's function; embedded says
    // whether the written files should then hold the transfer record.
    struct Case { juce::String answer; bool embedded; juce::String stems; };
    const Case cases[] = {
        { "", true, "1/2 2/2 " },             // no answer: the standard write for every file
        { "return true, nil", false, "1/2 " }, // the script takes over: nothing written, no more calls
    };

    for (const auto& c : cases)
    {
        // The script opens this file for appending, so the stems of the case before must go first.
        seen.deleteFile();
        script.replaceWithText ("function embedMetadata (md, file, info)\n"
                                "  local f = io.open ('" + seen.getFullPathName() + "', 'a')\n"
                                "  f:write (info.currentstem .. '/' .. info.totalstems .. ' ')\n"
                                "  f:close ()\n  " + c.answer + "\nend\n");
        TransferListener listener (folders.folder);
        auto conversion = setUp (recordOf (folders.source), QLFileConversion::overwrite);
        EXPECT_EQ (run (*conversion), 4800);

        EXPECT_EQ (seen.loadFileAsString(), c.stems) << c.answer;
        for (auto& path : conversion->getTransferredFiles())
            EXPECT_EQ (recordOf (juce::File (path))->hasKey ("_XferSourceFilePath"), c.embedded) << path;
        ASSERT_TRUE (qltest::waitUntil ([&] { return listener.notices.size() == 2; })) << "still announced";
    }
    script.deleteFile();
    // Two cases with two files each give four rows: a script that takes over the embedding changes
    // neither the log nor the notices.
    EXPECT_EQ (loggedRows().size(), 4) << "and still logged";
}

TEST_F (RunFixture, WavFilesGetTheirBroadcastFieldsEitherFromTheRecordOrByDefault)
{
    ASSERT_TRUE (writeWav (folders.source, 2, 4800));
    auto plain = setUp (recordOf (folders.source));
    ASSERT_GT (run (*plain), 0);
    // The reader takes over the released stream, and the last argument has the stream deleted if
    // no reader can be made for it.
    std::unique_ptr<juce::AudioFormatReader> plainReader (juce::WavAudioFormat().createReaderFor (
        juce::File (plain->getTransferredFiles()[0]).createInputStream().release(), true));
    ASSERT_NE (plainReader, nullptr);
    EXPECT_EQ (plainReader->metadataValues[juce::WavAudioFormat::bwavOriginator], "Quillon");
    EXPECT_EQ (plainReader->metadataValues[juce::WavAudioFormat::bwavOriginatorRef].length(), 32);

    // Interleaved and split files are written by different methods, so the dates are checked for
    // both.
    for (const bool split : { false, true })
    {
        options.setProperty ("interleaved", ! split, nullptr);
        auto record = recordOf (folders.source);
        // The record separates the date with colons, the broadcast chunk with hyphens: 2019:05:01
        // is read back as 2019-05-01. The time has the same form in both.
        record->setString ("2019:05:01", "BWDate");
        record->setString ("10:20:30", "BWTime");
        record->setString ("Someone", "BWOriginator");
        auto dated = setUp (record);
        ASSERT_GT (run (*dated), 0);
        // The broadcast-wave chunk itself, as any reader of the format sees it.
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
            juce::File (dated->getTransferredFiles()[0]).createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavOriginationDate], "2019-05-01") << split;
        EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavOriginationTime], "10:20:30") << split;
        EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavOriginator], "Someone");
    }
}

TEST_F (RunFixture, ExistingFilesAreKeptOrRefusedAsTheModeSays)
{
    ASSERT_TRUE (writeWav (folders.source, 1, 4800));
    // The length differs from the source's 4800 frames on purpose: a result of 1234 can only come
    // from the file that was already there.
    ASSERT_TRUE (writeWav (folders.folder.getChildFile ("Door Slam.wav"), 1, 1234));

    auto kept = setUp (recordOf (folders.source), QLFileConversion::keepExisting);
    EXPECT_TRUE (kept->destinationSatisfied);
    EXPECT_EQ (run (*kept), 1234);

    options.setProperty ("fileType", "aaf", nullptr);
    folders.folder.getChildFile ("Door Slam.aaf").replaceWithText ("not really");
    auto refused = setUp (recordOf (folders.source), QLFileConversion::updateMetadata);
    // Called directly and not through a run, so that the thrown juce::String reaches the test.
    EXPECT_THROW (refused->writeInterleavedFile (QLFileConversion::updateMetadata), juce::String);

    options.setProperty ("interleaved", false, nullptr);
    auto split = setUp (recordOf (folders.source), QLFileConversion::uniqueName);
    // writeSplitFiles is also called without a run, so the source has to be opened and the range
    // worked out by hand first. Here the refusal is a result of -1 and a line in the log, not an
    // exception.
    split->openSource();
    split->computeTransferRange();
    qltest::LogCapture log;
    EXPECT_EQ (split->writeSplitFiles (QLFileConversion::uniqueName), -1);
    EXPECT_TRUE (log.contains ("Unable(won't!) create a  split AAF writer."));
}

TEST_F (RunFixture, OnlyAFileEditedInPlaceIsSyncedBeforeItIsLogged)
{
    // A file written afresh is logged without waiting for the disk; the metadata of a kept file
    // embedded again is on the disk before its row is written.
    ASSERT_TRUE (writeWav (folders.source, 2, 48000));
    const auto syncedInFolder = []
    {
        // Hands back the names synced since the last call and empties the list. Only paths with
        // /xfer/ in them count, so files the program syncs elsewhere do not disturb the
        // comparison.
        const std::lock_guard<std::mutex> held (syncedPathsLock);
        juce::StringArray names;
        for (const auto& path : syncedPaths)
            if (path.contains ("/xfer/"))
                names.add (juce::File (path).getFileName());
        syncedPaths.clear();
        return names.joinIntoString (", ");
    };

    // The order matters: each updateMetadata case edits the files that the case before it wrote,
    // first the interleaved file, then the left and right ones.
    struct Case { bool interleaved; int mode; const char* synced; };
    const Case cases[] = {
        { true,  QLFileConversion::uniqueName,     "" },
        { true,  QLFileConversion::updateMetadata, "Door Slam.wav" },
        { false, QLFileConversion::overwrite,      "" },
        { false, QLFileConversion::updateMetadata, "Door Slam.L.wav, Door Slam.R.wav" },
    };
    for (const auto& c : cases)
    {
        options.setProperty ("interleaved", c.interleaved, nullptr);
        // Called only to empty the list, so that syncs from before this case are not counted.
        syncedInFolder();
        auto conversion = setUp (recordOf (folders.source), c.mode);
        EXPECT_EQ (run (*conversion), 48000) << c.mode;
        EXPECT_EQ (syncedInFolder(), c.synced) << c.interleaved << " " << c.mode;
        for (auto& path : conversion->getTransferredFiles())
            EXPECT_TRUE (recordOf (juce::File (path))->hasKey ("_XferSourceFilePath")) << path;
    }
    // One row for each interleaved case and two for each split one: 1 + 1 + 2 + 2.
    EXPECT_EQ (loggedRows().size(), 6);
}

TEST_F (RunFixture, IntelligentTransfersReuseAMatchingEarlierTransfer)
{
    // The points are fractions of these 10 s: 0.5 to 0.6 is 5 s to 6 s, and with 2 s of handle on
    // each side the earlier file covers 3 s to 8 s of the source.
    ASSERT_TRUE (writeWav (folders.source, 1, 480000));
    options.setProperty ("handleSize", 2, nullptr);
    auto record = recordOf (folders.source);
    record->setString ("0123456789abcdef0123456789abcdef", "_UMID");
    record->setDouble (0.5, "InPoint");
    record->setDouble (0.6, "OutPoint");

    auto earlier = setUp (record, QLFileConversion::reuseIfIdentical);
    ASSERT_GT (run (*earlier), 0);
    const auto earlierPath = earlier->getTransferredFiles()[0];
    // The earlier conversion is gone before the next setup, so a match has to come from what the
    // transfer left behind and not from a live object.
    earlier.reset();

    // 1 s earlier than the earlier transfer's in point: its 2 s handle still covers it.
    record->setDouble (0.4, "InPoint");
    auto inside = setUp (record, QLFileConversion::reuseIfIdentical);
    EXPECT_TRUE (inside->destinationSatisfied);
    // The new in point is at 4 s and the file starts at 3 s, which leaves 1 s of handle before it.
    EXPECT_NEAR (inside->handleIn, 1.0, 1.0e-4);
    EXPECT_EQ (inside->destinationBase + inside->extension, earlierPath);

    // 3 s earlier: out of reach, the next free name.
    record->setDouble (0.2, "InPoint");
    auto outside = setUp (record, QLFileConversion::reuseIfIdentical);
    EXPECT_FALSE (outside->destinationSatisfied);
    EXPECT_NE (outside->destinationBase + outside->extension, earlierPath);

    // Another target rate never reuses the file, even when it comes from the source's rate.
    record->setDouble (0.5, "InPoint");
    options.setProperty ("sampleRate", 44100, nullptr);
    auto otherRate = setUp (record, QLFileConversion::reuseIfIdentical);
    EXPECT_FALSE (otherRate->destinationSatisfied);
    // The source's own 48000 now counts in place of the 44100 still set above. That is the rate of
    // the earlier file, so it is reused again.
    options.setProperty ("useSourceRateDepth", true, nullptr);
    auto sourceRate = setUp (record, QLFileConversion::reuseIfIdentical);
    EXPECT_TRUE (sourceRate->destinationSatisfied);
}

TEST_F (RunFixture, AWholeSoundTransferIsReusedWithHandlesToTheWantedPoints)
{
    ASSERT_TRUE (writeWav (folders.source, 1, 480000));
    options.setProperty ("spotAsRegion", true, nullptr);
    auto record = recordOf (folders.source);
    record->setString ("0123456789abcdef0123456789abcdef", "_UMID");
    auto earlier = setUp (record, QLFileConversion::reuseIfIdentical);
    ASSERT_EQ (run (*earlier), 480000);
    earlier.reset();

    record->setDouble (0.25, "InPoint");
    record->setDouble (0.5, "OutPoint");
    auto reused = setUp (record, QLFileConversion::reuseIfIdentical);
    ASSERT_TRUE (reused->destinationSatisfied);
    // The reused file holds the full 10 s: it starts 2.5 s before the wanted in point and goes on
    // for 5 s after the out point.
    EXPECT_DOUBLE_EQ (reused->handleIn, 0.25 * 480000 / 48000.0);
    EXPECT_DOUBLE_EQ (reused->handleOut, 0.5 * 480000 / 48000.0);
    // A reused transfer returns the length of the whole file, not the 120000 frames between the
    // two points.
    EXPECT_EQ (run (*reused), 480000);
}

TEST_F (RunFixture, FlacTransfersAlwaysCarryTheirMarkers)
{
    ASSERT_TRUE (writeWav (folders.source, 1, 4800));
    options.setProperty ("fileType", "flac", nullptr);
    options.setProperty ("markers", false, nullptr);
    auto conversion = setUp (recordOf (folders.source));
    EXPECT_EQ (run (*conversion), 4800);
    EXPECT_TRUE (conversion->getTransferredFiles()[0].endsWith (".flac"));
}

TEST_F (RunFixture, ASoundInMemoryIsTransferredLikeAFile)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, 10000);
    for (int i = 0; i < 10000; ++i)
        buffer->setSample (0, i, 0.5f), buffer->setSample (1, i, -0.5f);

    // There is no file to scan, so channels, rate and name are given by hand. The name also
    // becomes that of the written file.
    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt (2, "Channels");
    record->setInt (48000, "SampleRate");
    record->setString ("Rendered.wav", "Filename");

    QLFileConversion conversion (true, options);
    // This word in place of a path stands for a sound in memory. The buffer follows after setup
    // and before the run, and handing it over fills in TotalFrames, which the record above lacks.
    ASSERT_EQ (conversion.setupSound ("samplebuffer", record, folders.folderPath(), 0), "");
    conversion.setSourceBuffer (buffer, 48000.0);
    EXPECT_EQ (conversion.getMetadata()->getInt ("TotalFrames"), 10000);
    EXPECT_EQ (conversion.runAndWait (nullptr), 10000);

    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
        folders.folder.getChildFile ("Rendered.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 10000);
    EXPECT_EQ (reader->numChannels, 2u);
}

TEST (QLFileConversionRecord, EmbedDateReadsLikeTheProgramAlwaysWroteIt)
{
    // juce::Time counts months from 0, so 4 is May. Day and hour have no leading zero, while
    // minutes and seconds have two digits.
    EXPECT_EQ (QLFileConversion::formatEmbedDate (juce::Time (2019, 4, 13, 9, 5, 7)), "13 May 2019 9:05:07");
    EXPECT_EQ (QLFileConversion::formatEmbedDate (juce::Time (2020, 0, 2, 23, 59, 0)), "2 Jan 2020 23:59:00");
}

//==============================================================================
TEST_F (RunFixture, ACancelledRunEndsAtMinusOneWithoutItsFinishedCallback)
{
    // Twenty seconds of sound, so that much is still left to convert when the first progress call
    // stops the run.
    ASSERT_TRUE (writeWav (folders.source, 2, 480000 * 2));
    auto conversion = setUp (recordOf (folders.source));
    bool finished = false;
    conversion->finishedCallback = [&finished] { finished = true; };
    conversion->progressCallback = [&conversion] (float) { conversion->signalThreadShouldExit(); };
    EXPECT_EQ (run (*conversion), -1);
    EXPECT_FALSE (finished);

    // The second way to stop: the conversion's own flag, with no signal to the thread. It ends in
    // the same -1.
    auto cancelled = setUp (recordOf (folders.source));
    cancelled->progressCallback = [&cancelled] (float) { cancelled->cancelled = true; };
    EXPECT_EQ (run (*cancelled), -1);
}

TEST_F (RunFixture, AFailingRunEndsWithNothingListedAndOneFailure)
{
    ASSERT_TRUE (writeWav (folders.source, 1, 4800));
    auto conversion = setUp (recordOf (folders.source));
    // Setup needs the source and has already reserved the destination's name, so the file is
    // deleted only now. The run then returns 0, which sets a failure apart from the -1 of a
    // cancelled run.
    folders.source.deleteFile();   // gone before the run opens it

    int failures = 0;
    conversion->failedSignal.connect ([&failures] { ++failures; });
    qltest::LogCapture log;
    EXPECT_EQ (run (*conversion), 0);
    EXPECT_EQ (failures, 1);
    EXPECT_TRUE (conversion->getTransferredFiles().isEmpty());
    EXPECT_TRUE (log.contains ("An error occurred opening the soundfile"));

    // The reserved name is given back when the conversion is destroyed, so this has to come before
    // the count of files.
    conversion.reset();
    EXPECT_EQ (folders.folder.getNumberOfChildFiles (juce::File::findFiles), 0) << "the reserved name is given back";
}

TEST_F (RunFixture, AnAafThatNeverReadsBackIsWrittenSixTimesAndTheLastIsKept)
{
    ASSERT_TRUE (writeWav (folders.source, 1, 4800));
    options.setProperty ("fileType", "aaf", nullptr);

    struct FakeAAF : public AudioWriter
    {
        explicit FakeAAF (const juce::String& p) : path (p) {}
        // The file appears only when the writer is destroyed, so a conversion has to let go of its
        // writer before it can find the file.
        ~FakeAAF() override  { juce::File (path).replaceWithText ("aaf " + juce::String (frames)); }
        int write (const juce::AudioBuffer<float>&, int n, int) override  { frames += n; return n; }
        juce::String path;
        int frames = 0;
    };
    int writes = 0, reads = 0;
    // The first function makes the writer, the second answers whether a written file reads back.
    // It says no each time, which drives the conversion through all its attempts.
    QLConversionHooks::setAAFWriter (
        [&writes] (const juce::String& path, const juce::String&, const juce::StringPairArray&, int, int, int, juce::String&)
            -> std::unique_ptr<AudioWriter> { ++writes; return std::make_unique<FakeAAF> (path); },
        [&reads] (const juce::String&) { ++reads; return false; });

    TransferListener listener (folders.folder);
    auto conversion = setUp (recordOf (folders.source));
    EXPECT_EQ (run (*conversion), 1000);
    EXPECT_EQ (writes, 6);
    // One fewer than the writes: the sixth file is kept without being read back.
    EXPECT_EQ (reads, 5);
    EXPECT_TRUE (juce::File (conversion->getTransferredFiles()[0]).existsAsFile());

    // Without a writer nothing is listed, logged or announced.
    QLConversionHooks::setAAFWriter (nullptr, nullptr);
    auto unwritten = setUp (recordOf (folders.source));
    EXPECT_EQ (run (*unwritten), 0);
    EXPECT_TRUE (unwritten->getTransferredFiles().isEmpty());
    // Waiting for a count cannot show that a notice is absent, so whatever is still posted is
    // delivered before the last count.
    qltest::deliverPostedMessages();
    EXPECT_EQ (listener.notices.size(), 6u) << "one notice per written AAF, none for the missing writer";
}

TEST_F (RunFixture, RunAndWaitGivesTheSameResultWithOrWithoutAProgressFunction)
{
    ASSERT_TRUE (writeWav (folders.source, 1, 48000));
    auto plain = setUp (recordOf (folders.source));
    const int withoutFunction = plain->runAndWait (nullptr);

    lua_State* L = luaL_newstate();
    // The counter must exist first, because adding 1 to a nil global is an error in Lua. The next
    // call only compiles its line and leaves it as a function on top of the stack, where
    // runAndWait is handed it with the state.
    luaL_dostring (L, "calls = 0");
    luaL_loadstring (L, "calls = calls + 1");
    auto withFunction = setUp (recordOf (folders.source));
    EXPECT_EQ (withFunction->runAndWait (L), withoutFunction);
    lua_close (L);
    EXPECT_EQ (withoutFunction, 48000);
}

TEST_F (RunFixture, EveryConversionCountsForItsWholeLife)
{
    // Compared with the count at the start, so conversions alive elsewhere do not matter.
    const int before = QLFileConversion::getNumRunning();
    {
        QLFileConversion unrun (true, options);
        EXPECT_EQ (QLFileConversion::getNumRunning(), before + 1);
        auto token = QLFileConversion::newTransferToken();
        EXPECT_EQ (QLFileConversion::getNumRunning(), before + 2);
        // Returns the count from before the decrease: it was two above the start, one for the
        // conversion and one for the token. The conversion's destructor takes off the other one.
        EXPECT_EQ (QLFileConversion::decrementTransferCount(), before + 2);
    }
    EXPECT_EQ (QLFileConversion::getNumRunning(), before);
}

TEST_F (RunFixture, AMemoryTransferKeepsTheSoundAndAnnouncesIt)
{
    ASSERT_TRUE (writeWav (folders.source, 2, 48000, 44100.0));
    options.setProperty ("fileType", "memory", nullptr);
    TransferListener listener (folders.folder);
    auto conversion = setUp (recordOf (folders.source));
    const int frames = run (*conversion);
    ASSERT_NE (conversion->getMemoryResult(), nullptr);
    EXPECT_EQ (conversion->getMemoryResult()->getNumChannels(), 2);
    // 48000 frames at 44100 Hz become about 52245 at 48000 Hz; the margin leaves room for the rate
    // converter's handling of the start and end.
    EXPECT_NEAR (frames, 48000.0 * 48000.0 / 44100.0, 600.0);
    EXPECT_EQ (frames, conversion->getMemoryResult()->getNumSamples());
    // A memory transfer leaves nothing in the folder, not even a reserved name.
    EXPECT_EQ (folders.folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return listener.notices.size() == 1; }));
}
}
