/*
 * Follows a file's waveform overview from the audio, or from the local cache, into the shared
 * `ql_waveforms` store and on to the _WaveformLink of the records that name the file.
 * buildWaveform writes the waveform row, its picture and its channels, keyed by the SHA-1 of the
 * path, and returns the row's id, or 0 when it fails. The pool and the builder thread run such
 * builds in the background and write the links. The tests compare the stored rows with a fresh
 * decode, count the statements sent, and check locking, shutdown, a missing store and a store in
 * an older character set.
 */
#include "MySQLRecordTestSupport.h"

#include "audition/cache/QLSpectroDBase.h"
#include "mysql/controller/QLMySQLWaveformPool.h"
#include "mysql/controller/QLMySQLWaveformThread.h"
#include "waveform/builder/QLWaveformBuilder.h"
#include "waveform/archiver/QLWaveformArchiver.h"

#include <zlib.h>

#include <future>

namespace qltest
{
namespace
{
using Blocks = QLMySQLController::Blocks;

/** A Records library beside a new, empty `ql_waveforms` store as the program makes it on a
    server without one; the store is dropped at the end. */
struct MySQLWaveformStoreFixedNames : public MySQLRecordsFixture
{
    TempFolder files;

    MySQLWaveformStoreFixedNames()
    {
        // After a failed setup there may be no usable connection. The tests stop at their own
        // check of problem.
        if (problem.isNotEmpty())
            return;
        // The store's name is fixed for the whole server, so rows left by an earlier run would
        // spoil the counts.
        connection->execute ("DROP DATABASE IF EXISTS `ql_waveforms`");
        controller->ensureWaveformStore();
        // The statements that made the store must not show up in what a test counts later.
        sent.clear();
    }

    ~MySQLWaveformStoreFixedNames() override
    {
        // The connection is null when the base fixture could not connect, and the destructor runs
        // even then.
        if (connection != nullptr)
            connection->execute ("DROP DATABASE IF EXISTS `ql_waveforms`");
    }

    juce::String mono (const juce::String& name, int frames = 48000)
    {
        const auto file = files.child (name);
        EXPECT_TRUE (writeSineWav (file, frames));
        return file.getFullPathName();
    }

    // The two channels differ in level and pitch, so a swapped or doubled channel would show in a
    // comparison.
    juce::String stereo (const juce::String& name, int frames)
    {
        const auto file = files.child (name);
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
            buffer.setSample (1, i, 0.1f * std::sin ((float) i * 0.01f));
        }
        // A JUCE output stream on an existing file appends to it, so an old file has to go first.
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), 48000.0, 2, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
        {
            // The writer owns the stream once it exists, so the pointer lets go to avoid deleting
            // it twice. If no writer was made, the pointer still frees the stream.
            out.release();
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        }
        return file.getFullPathName();
    }

    // Returns -1 when the query gives no row, which keeps a missing table apart from an empty one.
    int storeCount (const juce::String& table)
    {
        const auto found = rows ("select count(*) from `ql_waveforms`.`" + table + "`");
        return found.isEmpty() ? -1 : found[0].getIntValue();
    }

    // Leaving out the path hash lets a second record of the same path go in beside the first, as
    // the hash has a unique key in metadata.
    int addFile (const juce::String& path, bool withPathHash = true)
    {
        auto made = fileRecord (path);
        if (! withPathHash)
            made->removeValue ("_FilePathHash");
        return controller->addRecord (made, false, 3, false);
    }

    /** The stored row's columns by name. */
    boost::shared_ptr<QLCFDictionary> waveformRow (int id)
    {
        auto statement = connection->prepare ("select * from `ql_waveforms`.`waveform` where RecID=?");
        statement->bind (1, id);
        statement->execute();
        return statement->fetchRowDictionary();
    }

    // Makes a channel block with a known pattern of alternating signs: bytes (10, 5) starts 5, -4,
    // 3, -2, 1, 0, -1, -5. The same arguments give the same bytes, so a test can build the
    // expected block again instead of keeping it.
    static QLWaveformBuilder::Block bytes (int size, juce::int8 value)
    {
        QLWaveformBuilder::Block block (new juce::MemoryBlock ((size_t) size));
        auto* data = static_cast<juce::int8*> (block->getData());
        for (int i = 0; i < size; ++i)
            data[i] = (juce::int8) ((i % 2 == 0 ? 1 : -1) * (value - (i % 7)));
        return block;
    }
};

TEST_F (MySQLWaveformStoreFixedNames, ANewPathIsStoredOnceWithItsPictureAndChannelsAndFoundAgainByTheLookupAlone)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto path = mono ("door.wav");
    // Taken before the build, so that the row's creation time can be checked against it.
    const auto before = juce::Time::getCurrentTime();

    const int id = controller->buildWaveform (path, 800, 50, juce::Colours::darkgrey);
    ASSERT_GT (id, 0);

    auto row = waveformRow (id);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getString ("FilePath"), path);
    EXPECT_EQ (row->getString ("hash"), sha1OfString (path));
    EXPECT_EQ (row->getString ("UMID").length(), 32);
    EXPECT_TRUE (row->getString ("UMID").containsOnly ("0123456789abcdef"));
    EXPECT_EQ (row->getString ("created_at"), row->getString ("updated_at"));
    const auto created = row->getString ("created_at");
    // With the digits removed only the separators remain, which together with the length of 19
    // fixes the form as 2000-01-31 10:15:42.
    EXPECT_EQ (created.removeCharacters ("0123456789"), "-- ::") << created;
    EXPECT_EQ (created.length(), 19) << created;
    // Compares as text, down to the minute. With a start at 10:15:42 the bound ends in 10:15, and
    // a row stamped 10:15:42 passes because it is the longer string.
    EXPECT_GE (created, before.formatted ("%Y-%m-%d %H:%M:%S").substring (0, 16));

    // The stored data inflates to the first channel of the file's reduced overview.
    const auto expected = QLWaveformBuilder::buildFromFile (path)->getChannelBlocks();
    ASSERT_EQ (expected.size(), 1);
    const auto compressed = row->getData ("WaveformData");
    ASSERT_NE (compressed, nullptr);
    // WaveformLength is the size before compression. It has to be stored because zlib's uncompress
    // needs a large enough buffer from its caller.
    EXPECT_EQ (row->getInt ("WaveformLength"), (int) expected[0]->getSize());
    juce::MemoryBlock inflated ((size_t) row->getInt ("WaveformLength"));
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    auto inflatedSize = (uLongf) inflated.getSize();
    ASSERT_EQ (uncompress (static_cast<Bytef*> (inflated.getData()), &inflatedSize, static_cast<const Bytef*> (compressed->getData()),
                           (uLong) compressed->getSize()), Z_OK);
    EXPECT_EQ (inflated, *expected[0]);
    // The hash covers the uncompressed bytes, so it does not depend on how they were compressed.
    EXPECT_EQ (row->getString ("WaveformHash"), sha1OfMemoryBlock (*expected[0]));

    // An 800 x 50 picture in the waveform colour.
    const auto pictures = rows ("select count(*) from `ql_waveforms`.`waveformreps` where RecID=" + juce::String (id));
    EXPECT_EQ (pictures, juce::StringArray ("1"));
    auto picture = connection->prepare ("select WaveformRep from `ql_waveforms`.`waveformreps` where RecID=?");
    picture->bind (1, id);
    picture->execute();
    const auto png = picture->fetchRowDictionary()->getData ("WaveformRep");
    ASSERT_NE (png, nullptr);
    const auto image = juce::ImageFileFormat::loadFrom (png->getData(), png->getSize());
    EXPECT_EQ (image.getWidth(), 800);
    EXPECT_EQ (image.getHeight(), 50);
    // Opaque pixels are the colour, give or take the rounding of the edges.
    int exact = 0, other = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Partly transparent pixels on the edges can lose colour precision in the PNG, so they
            // are not judged.
            if (pixel.getAlpha() < 255)
                continue;
            if (pixel.getARGB() == 0xff555555)
                ++exact;
            else if (std::abs ((int) pixel.getRed() - 0x55) > 1 || pixel.getRed() != pixel.getGreen() || pixel.getRed() != pixel.getBlue())
                ++other;
        }
    // Without this a fully transparent picture would pass, since it has no opaque pixel that could
    // be wrong.
    EXPECT_GT (exact, 0);
    EXPECT_EQ (other, 0);

    // The channels come back from the server.
    const auto channels = controller->getMultiOverviews (path);
    ASSERT_EQ (channels.size(), 1);
    EXPECT_EQ (*channels[0], *expected[0]);

    // Stored once per path: the lookup, prepared by the first build, answers alone.
    auto serverCount = [this] (const char* name)
    {
        // A row arrives with its columns joined by a bar, so Com_stmt_execute|12 gives 12. The
        // counters belong to the session, and other clients of the server do not move them.
        return rows ("SHOW SESSION STATUS LIKE '" + juce::String (name) + "'")[0].fromFirstOccurrenceOf ("|", false, false).getIntValue();
    };
    const auto executed = serverCount ("Com_stmt_execute");
    const auto prepared = serverCount ("Com_stmt_prepare");
    sent.clear();
    EXPECT_EQ (controller->buildWaveform (path, 800, 50, juce::Colours::darkgrey), id);
    // Running a statement that is already prepared leaves nothing in sent, so the server's own
    // counters have to show that one lookup took place.
    EXPECT_TRUE (sent.isEmpty()) << sent.joinIntoString ("\n");
    EXPECT_EQ (serverCount ("Com_stmt_execute") - executed, 1);
    // No new prepare means that the statement of the first build was kept and used again.
    EXPECT_EQ (serverCount ("Com_stmt_prepare") - prepared, 0);
    EXPECT_EQ (countSent ("ql_waveforms"), 0);

    // A missing file stores nothing anywhere; an unknown path has no channels.
    EXPECT_EQ (controller->buildWaveform (files.child ("gone.wav").getFullPathName(), 800, 50, juce::Colours::darkgrey), 0);
    EXPECT_EQ (controller->buildWaveform ({}, 800, 50, juce::Colours::darkgrey), 0);
    // One row in each table shows that neither the repeated build nor the two failed ones added
    // anything.
    EXPECT_EQ (storeCount ("waveform"), 1);
    EXPECT_EQ (storeCount ("waveformreps"), 1);
    EXPECT_EQ (storeCount ("multioverviews"), 1);
    EXPECT_TRUE (controller->getMultiOverviews (files.child ("gone.wav").getFullPathName()).isEmpty());

    // Asked to skip a stored hash, the channels are left as they were.
    EXPECT_EQ (controller->storeMultiOverviews (path, { bytes (10, 5) }, true), 1);
    EXPECT_EQ (*controller->getMultiOverviews (path)[0], *expected[0]);
    EXPECT_GE (controller->storeMultiOverviews (path, { bytes (10, 5) }, false), 0);
    EXPECT_EQ (*controller->getMultiOverviews (path)[0], *bytes (10, 5));
    EXPECT_EQ (storeCount ("multioverviews"), 1);
    // An empty list of channels is refused with -1, so it cannot wipe what is stored.
    EXPECT_EQ (controller->storeMultiOverviews (path, {}, false), -1);
}

TEST_F (MySQLWaveformStoreFixedNames, ShortChannelsAreStoredAsTheyAreLongOnesReducedAndACachedOverviewIsNotDecoded)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto path = stereo ("wind.wav", 48000 * 3);
    ASSERT_GT (controller->buildWaveform (path, 800, 50, juce::Colours::darkgrey), 0);
    const auto decoded = QLWaveformBuilder::buildFromFile (path)->getChannelBlocks();
    const auto stored = controller->getMultiOverviews (path);
    ASSERT_EQ (stored.size(), 2);
    EXPECT_LE (stored[0]->getSize(), 8000u);
    EXPECT_EQ (*stored[0], *decoded[0]);
    EXPECT_EQ (*stored[1], *decoded[1]);

    // The cache's overview of a file that does not decode: stored without reading the audio. A
    // channel above 8000 bytes is reduced to about 8000 pairs, a short one kept.
    const auto text = files.child ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    auto cache = QLSpectroDBase::getInstance();
    ASSERT_TRUE (cache->hasOverviewDatabase());
    // The first block is well over the 8000-byte limit and the second lies exactly on it.
    cache->storeOverviews ({ bytes (40000, 90), bytes (8000, 40) }, text.getFullPathName());

    const int id = controller->buildWaveform (text.getFullPathName(), 800, 50, juce::Colours::darkgrey);
    // The text file cannot be decoded, so an id above 0 shows that the cached blocks were used.
    ASSERT_GT (id, 0);
    const auto length = waveformRow (id)->getInt ("WaveformLength");
    // 40000 bytes are 20000 pairs of two bytes. Reduced to about 8000 pairs they take some 16000
    // bytes, with 100 either way for rounding.
    EXPECT_GE (length, 15900);
    EXPECT_LE (length, 16100);
    const auto reduced = controller->getMultiOverviews (text.getFullPathName());
    ASSERT_EQ (reduced.size(), 2);
    EXPECT_EQ ((int) reduced[0]->getSize(), length);
    EXPECT_EQ (*reduced[1], *bytes (8000, 40));

    // The cache alone is not enough: the file must exist.
    const auto gone = files.child ("gone.wav").getFullPathName();
    cache->storeOverviews ({ bytes (100, 20) }, gone);
    EXPECT_EQ (controller->buildWaveform (gone, 800, 50, juce::Colours::darkgrey), 0);
    // The two rows belong to wind.wav and notes.wav. The missing file added none.
    EXPECT_EQ (storeCount ("waveform"), 2);
}

TEST_F (MySQLWaveformStoreFixedNames, ThePoolLinksRecordsOfOnePathToOneOverviewAndLeavesFailedOnesAlone)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto path = mono ("rain.wav");
    const int first = addFile (path);
    const int second = addFile (path, false);   // a second record of the same path
    const auto broken = files.child ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("no audio here"));
    const int failing = addFile (broken.getFullPathName());
    ASSERT_GT (first, 0);
    ASSERT_GT (second, first);
    ASSERT_GT (failing, 0);
    // The planted 77 tells a link that was left alone from one that was reset to 0.
    connection->execute ("update " + q + "metadata set _WaveformLink=77 where RecID=" + juce::String (failing));

    {
        // One thread: the two builds of one path run one after the other.
        QLMySQLWaveformPool pool (*controller, 1);
        pool.addFile (first, juce::File (path));
        pool.addFile (second, juce::File (path));
        pool.addFile (failing, broken);
        pool.addFile (0, juce::File (path));                 // no record
        pool.addFile (first, files.child ("missing.wav"));   // no file
        // Five calls leave three jobs, because the zero record id and the missing file are turned
        // away when they are added. The broken file exists, so it is queued and fails later.
        EXPECT_EQ (pool.getNumJobsQueued(), 3);
        // The wait has to end inside this scope, since the pool's destructor drops jobs that have
        // not started.
        EXPECT_TRUE (waitUntil ([&] { return pool.getNumPendingJobs() == 0; }, 60.0));
    }

    const auto link = column (first, "_WaveformLink");
    EXPECT_GT (link.getIntValue(), 0);
    EXPECT_EQ (column (second, "_WaveformLink"), link);
    EXPECT_EQ (column (failing, "_WaveformLink"), "77");
    // The two records of rain.wav share one row, and the broken file left none behind.
    EXPECT_EQ (storeCount ("waveform"), 1);

    // With the import's switch on, a new record is built and linked as it is written.
    controller->setUploadWaveforms (true);
    const int imported = addFile (mono ("thunder.wav"));
    ASSERT_GT (imported, 0);
    // A new row gets a higher id than the one stored earlier, so the link must be greater and not
    // merely set.
    EXPECT_GT (column (imported, "_WaveformLink").getIntValue(), link.getIntValue());
    EXPECT_EQ (storeCount ("waveform"), 2);
}

TEST_F (MySQLWaveformStoreFixedNames, ThePoolLooksUpQueuedPathsTogetherBuildsEachPathOnceAndLinksEveryRecordToItsPath)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // Twelve files, the first stored before, one with a second record of the same path.
    std::vector<std::pair<int, juce::String>> records;
    for (int i = 0; i < 12; ++i)
    {
        const auto path = mono ("sound" + juce::String (i) + ".wav", 4800 * (1 + i % 3));
        records.emplace_back (addFile (path), path);
        // This gives thirteen records for twelve paths, which lets the test tell one build per
        // path from one build per record.
        if (i == 3)
            records.emplace_back (addFile (path, false), path);
    }
    const int storedBefore = controller->buildWaveform (records[0].second, 800, 50, juce::Colours::darkgrey);
    ASSERT_GT (storedBefore, 0);
    // The early build did its own lookup, which must not count against the pool.
    sent.clear();

    {
        QLMySQLWaveformPool pool (*controller, 4);
        {
            // Holding the mysql lock while queueing: the first lookup waits for it, and the one
            // after it finds every other path queued.
            const juce::ScopedLock sl (connection->lock);
            for (const auto& [recID, path] : records)
                pool.addFile (recID, juce::File (path));
        }
        EXPECT_TRUE (waitUntil ([&] { return pool.getNumPendingJobs() == 0; }, 60.0));
        // Idle means written: no overview handed over is still waiting for its write.
        EXPECT_EQ (count ("metadata", "_WaveformLink > 0"), (int) records.size());
    }

    // One lookup takes whatever was queued when it began and a second takes all the rest, so
    // twelve paths need no more than two.
    EXPECT_LE (countSent ("SELECT min(`RecID`)"), 2);
    // The lookup of a single path by its hash must not run, as the batched one has already
    // answered for it.
    EXPECT_EQ (countSent ("`hash`= ?"), 0);
    EXPECT_EQ (storeCount ("waveform"), 12);
    EXPECT_EQ (storeCount ("waveformreps"), 12);
    for (const auto& [recID, path] : records)
    {
        const auto ids = rows ("select RecID from `ql_waveforms`.`waveform` where `hash`='" + sha1OfString (path) + "'");
        ASSERT_EQ (ids.size(), 1) << path;
        EXPECT_EQ (column (recID, "_WaveformLink"), ids[0]) << path;
    }
    // The path stored beforehand keeps its row, and the pool links the record to that row without
    // building a new one.
    EXPECT_EQ (column (records[0].first, "_WaveformLink"), juce::String (storedBefore));
}

TEST_F (MySQLWaveformStoreFixedNames, ACallerHoldingTheMysqlLockStoresItsOverviewWhileThePoolWaitsForTheLock)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto shortPath = mono ("short.wav", 4800);
    const auto longPath = mono ("long.wav", 48000 * 30);
    const int recID = addFile (shortPath);

    // Declared before the future, so the pool outlives the asynchronous build, which shares the
    // controller with it.
    QLMySQLWaveformPool pool (*controller, 1);
    pool.addFile (recID, juce::File (shortPath));
    // The list of sent statements is read under the connection's lock, because the pool's thread
    // may be adding to it. Once the lookup is seen, the job has passed its first use of the lock
    // and goes on to the build.
    ASSERT_TRUE (waitUntil ([&] { const juce::ScopedLock sl (connection->lock); return countSent ("SELECT min(`RecID`)") > 0; }));

    // The pool's job is ready to store its short file while this caller, holding the lock,
    // decodes the long one: the caller must store its own rather than wait for the job.
    auto built = std::async (std::launch::async, [&]
    {
        // JUCE's lock is re-entrant, so buildWaveform can take it again on this thread while the
        // pool's job has to wait.
        const juce::ScopedLock sl (connection->lock);
        return controller->buildWaveform (longPath, 800, 50, juce::Colours::darkgrey);
    });
    // If the caller waited for the job while the job waited for the lock, neither could go on. The
    // time limit turns that into a failed check.
    ASSERT_EQ (built.wait_for (std::chrono::seconds (60)), std::future_status::ready);
    EXPECT_GT (built.get(), 0);
    EXPECT_TRUE (waitUntil ([&] { return pool.getNumPendingJobs() == 0; }, 60.0));
    EXPECT_GT (column (recID, "_WaveformLink").getIntValue(), 0);
    EXPECT_EQ (storeCount ("waveform"), 2);
}

TEST_F (MySQLWaveformStoreFixedNames, DestroyingThePoolDropsTheJobsNotStartedAndFinishesTheRunningOnes)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    std::vector<std::pair<int, juce::String>> records;
    for (int i = 0; i < 24; ++i)
    {
        // At 960000 frames each, 24 files keep a single thread busy long enough for the pool to be
        // destroyed with jobs still waiting.
        const auto path = mono ("long" + juce::String (i) + ".wav", 48000 * 20);
        records.emplace_back (addFile (path), path);
    }

    {
        QLMySQLWaveformPool pool (*controller, 1);
        for (const auto& [recID, path] : records)
            pool.addFile (recID, juce::File (path));
        // Waits for the first sign of progress, so the destructor meets a pool that has begun its
        // work and still has jobs queued.
        EXPECT_TRUE (waitUntil ([&] { return storeCount ("waveform") > 0 || pool.getNumPendingJobs() < 24; }));
    }

    // No job runs on after the pool: whatever was built is complete, with its picture and link,
    // and nothing more comes.
    const int built = storeCount ("waveform");
    EXPECT_LT (built, 24);
    EXPECT_EQ (storeCount ("waveformreps"), built);
    // Each path here has one record, so the number of links must equal the number of overviews.
    EXPECT_EQ (count ("metadata", "_WaveformLink > 0"), built);
    EXPECT_EQ (storeCount ("waveform"), built);
}

TEST_F (MySQLWaveformStoreFixedNames, AServersFirstLibraryMakesTheStoreWhereAScanKeepsEachFilesOverviewForItsRecords)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    // Removes the store that the fixture made, so that creating the library has to make it again.
    connection->execute ("DROP DATABASE `ql_waveforms`");
    const auto storeTables = [this]
    {
        // Asks through the separate mysql client, so the answer does not depend on the connection
        // under test.
        return mysqlClient (socket, "select table_name from information_schema.tables where table_schema = 'ql_waveforms' order by 1");
    };
    const juce::StringArray allTables { "multioverviews", "waveform", "waveformreps" };

    // The first library on a server that has no store.
    const auto made = library ("first", "Records");
    EXPECT_EQ (storeTables(), allTables);

    // A scan's import builds each new record's overview as it writes it.
    controller->setUploadWaveforms (true);
    const auto path = stereo ("surf.wav", 48000);
    const int recID = addFile (path);
    ASSERT_GT (recID, 0);

    const auto hash = sha1OfString (path);
    // The row comes back as id, pictures and channel sets joined by bars, so a complete overview
    // reads like 1|1|1. The first part is then compared with the record's link.
    const auto stored = mysqlClient (socket, "select w.RecID, (select count(*) from ql_waveforms.waveformreps r where r.RecID = w.RecID),"
                                             " (select count(*) from ql_waveforms.multioverviews m where m.filepathhash = w.hash)"
                                             " from ql_waveforms.waveform w where w.hash = '" + hash + "'");
    ASSERT_EQ (stored.size(), 1) << stored.joinIntoString ("\n");
    const auto parts = juce::StringArray::fromTokens (stored[0], "|", "");
    EXPECT_EQ (parts[1], "1") << "the picture";
    EXPECT_EQ (parts[2], "1") << "the archived channels";
    EXPECT_EQ (mysqlClient (socket, "select _WaveformLink from `" + made + "`.metadata where RecID = " + juce::String (recID)),
               juce::StringArray (parts[0]));
    EXPECT_EQ (controller->getMultiOverviews (path).size(), 2);

    // A library selected on a server whose store has gone gets it again.
    connection->execute ("DROP DATABASE `ql_waveforms`");
    // A new controller has no memory of having seen the store, so selecting the library has to
    // look for it and make it.
    auto another = boost::make_shared<QLMySQLController> (connection);
    ASSERT_TRUE (another->selectDatabase (made).wasOk());
    EXPECT_EQ (storeTables(), allTables);
}

TEST_F (MySQLWaveformStoreFixedNames, AStoreAnOlderBuildMadeInUtf8mb3IsWidenedAndKeepsAPathBeyondTheBasicPlane)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto narrow = [this]
    {
        return mysqlClient (socket, "select count(*) from information_schema.columns where table_schema = 'ql_waveforms'"
                                    " and character_set_name = 'utf8mb3'");
    };
    // The store is the server's, shared with the suite's other tests: one of them selecting a
    // library at the same moment widens it too. The narrowing is made again until it is seen.
    const auto makeNarrow = [&]
    {
        // The client prints nothing when the statements succeed, so an empty answer means they
        // ran. The count then confirms that narrow columns are still there, as another test may
        // have widened them in between.
        return mysqlClient (socket, "ALTER DATABASE `ql_waveforms` CHARACTER SET utf8mb3;"
                                    " ALTER TABLE `ql_waveforms`.`waveform` CONVERT TO CHARACTER SET utf8mb3;"
                                    " ALTER TABLE `ql_waveforms`.`waveformreps` CONVERT TO CHARACTER SET utf8mb3;"
                                    " ALTER TABLE `ql_waveforms`.`multioverviews` CONVERT TO CHARACTER SET utf8mb3;").isEmpty()
            && narrow() != juce::StringArray ("0");
    };
    ASSERT_TRUE (qltest::waitUntil (makeNarrow)) << "the store could not be made utf8mb3";

    // A library selected afresh widens the store beside it.
    controller = boost::make_shared<QLMySQLController> (connection);
    ASSERT_TRUE (controller->selectDatabase (database).wasOk());
    EXPECT_EQ (narrow(), juce::StringArray ("0"));

    controller->setUploadWaveforms (true);
    // The name holds a bell emoji of four UTF-8 bytes, which utf8mb3 cannot store, and an
    // ideograph of three bytes, which it can.
    const auto path = mono (juce::String (juce::CharPointer_UTF8 ("Bell \xf0\x9f\x94\x94 \xe9\x90\x98.wav")));
    ASSERT_GT (addFile (path), 0);
    const auto bytes = juce::String::toHexString (path.toRawUTF8(), (int) path.getNumBytesAsUTF8(), 0).toUpperCase();
    // Comparing hex keeps the client's own character set out of the result. The join checks both
    // tables that store the path.
    EXPECT_EQ (mysqlClient (socket, "select hex(w.FilePath), hex(m.filepath) from ql_waveforms.waveform w join ql_waveforms.multioverviews m"
                                    " on m.filepathhash = w.hash where w.hash = '" + sha1OfString (path) + "'").joinIntoString ("\n"),
               bytes + "|" + bytes);
}

TEST_F (MySQLWaveformStoreFixedNames, WithoutTheStoreEveryStatementFailsIsLoggedAndNoLinkIsSet)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    connection->execute ("DROP DATABASE `ql_waveforms`");

    const auto path = mono ("hail.wav");
    const int recID = addFile (path);
    // The capture starts after the record is added, so it holds the messages of the failing builds
    // and not those of the setup.
    LogCapture log;

    EXPECT_EQ (controller->buildWaveform (path, 800, 50, juce::Colours::darkgrey), 0);
    EXPECT_TRUE (log.contains ("MySQL Statement prepare failed"));
    // A failed write gives -1 here, while buildWaveform reports its failure as 0.
    EXPECT_EQ (controller->storeMultiOverviews (path, { bytes (10, 3) }, false), -1);
    EXPECT_TRUE (controller->getMultiOverviews (path).isEmpty());

    {
        QLMySQLWaveformPool pool (*controller, 2);
        pool.addFile (recID, juce::File (path));
        EXPECT_TRUE (waitUntil ([&] { return pool.getNumPendingJobs() == 0; }));
    }
    // The job ends although its build failed, and the link keeps its default of 0 rather than
    // pointing at a row that does not exist.
    EXPECT_EQ (column (recID, "_WaveformLink"), "0");
}

TEST_F (MySQLWaveformStoreFixedNames, TheBuilderThreadLinksTheRecordsQueuedOnItAndWaitsForMore)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const int first = addFile (mono ("a.wav"));
    const int second = addFile (mono ("b.wav", 24000));

    QLMySQLController::WaveformBuilder builder (*controller, 400, 30, juce::Colours::darkgrey);
    builder.startThread();
    builder.addRecord (first);
    builder.addRecord (0);   // no record: skipped
    // The link is read straight after this wait, so a record has to stay in the count until its
    // link is written.
    EXPECT_TRUE (waitUntil ([&] { return builder.getNumQueued() == 0; }, 60.0));
    EXPECT_GT (column (first, "_WaveformLink").getIntValue(), 0);

    // Woken again by the next record.
    builder.addRecord (second);
    // Waits on the link itself. The thread had emptied its queue by then, so a change from 0 shows
    // that it was sleeping and had not ended.
    EXPECT_TRUE (waitUntil ([&] { return column (second, "_WaveformLink") != "0"; }, 60.0));
    EXPECT_EQ (storeCount ("waveform"), 2);
}

TEST_F (MySQLWaveformStoreFixedNames, StartUpInstallsThePoolForServerLibrariesOnly)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    QLMySQLController::install();

    // The maker that install registers decides by the kind of handler: a QLMySQLController gets a
    // pool with the given number of threads, a plain MySQLHandler gets null.
    auto made = QLMySQLWaveformBuilder::create (*controller, 6);
    auto* pool = dynamic_cast<QLMySQLWaveformPool*> (made.get());
    ASSERT_NE (pool, nullptr);
    EXPECT_EQ (pool->getNumThreads(), 6);

    MySQLHandler plain (connection);
    EXPECT_EQ (QLMySQLWaveformBuilder::create (plain, 4), nullptr);

    // The makers are static and outlive this test, so they are cleared to keep later tests from
    // getting a pool or controller they did not ask for.
    QLMySQLWaveformBuilder::setMaker ({});
    MySQLHandler::setMaker ({});
}
}
}
