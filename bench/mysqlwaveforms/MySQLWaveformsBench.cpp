// Builds the server overviews of generated WAV files through the MySQL controller's pool with
// 1, 2, 4 and twice the logical processors, printing files per second, how much of the run the
// mysql lock was held (sampled) beside the decoding work measured alone, and the bytes each file
// sends to the server. Then builds the browse store of a library of a million records over three
// fields, printing its time and the process's peak memory, beside the bare group-by statement on
// the same server.
//
// Starts a MariaDB server of its own in the run's folder (or uses the one QL_TEST_MARIADB_SOCKET
// names, root without a password):
//   build/bench/mysqlwaveforms/bench_mysqlwaveforms [files] [records]
// The pool's figures are ratios to its own one-thread run; the browse store's to the bare
// group-by statement, both measured in the same run.

#include "BenchSupport.h"

#include "MariaDBBenchServer.h"
#include "QLTestMariaDB.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/controller/QLMySQLController.h"
#include "mysql/controller/QLMySQLWaveformPool.h"
#include "waveform/builder/QLWaveformBuilder.h"
#include "waveform/image/QLWaveformImage.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"

#include <zlib.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace
{
using qlbench::nowMs;

bool run (MySQLConnection& connection, const juce::String& sql)
{
    if (connection.execute (sql) == 0)
        return true;
    std::printf ("failed: %s\n  %s\n", sql.substring (0, 200).toRawUTF8(), connection.getErrorText().toRawUTF8());
    return false;
}

juce::int64 sessionStatus (MySQLConnection& connection, const char* name)
{
    juce::int64 value = 0;
    if (auto result = connection.query ("SHOW SESSION STATUS LIKE '" + juce::String (name) + "'"))
        if (auto row = result->fetchRowDictionary())
            value = row->getString ("Value").getLargeIntValue();
    return value;
}

/** The process's peak resident memory in kB (VmHWM). */
long peakMemoryKB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::atol (line.c_str() + 6);
    return 0;
}

bool writeWav (const juce::File& file, int frames, int channels, int seed)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.4f * std::sin ((float) i * (0.01f + 0.001f * (float) ((seed + c) % 17))));
    file.deleteFile();
    auto out = file.createOutputStream();
    if (out == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), 48000.0, (unsigned int) channels, 16, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** Samples whether the mysql lock is held, every 50 microseconds, while it runs. */
struct LockSampler
{
    juce::CriticalSection& lock;
    std::atomic<bool> stop { false };
    std::atomic<long> samples { 0 }, held { 0 };
    std::thread thread;

    explicit LockSampler (juce::CriticalSection& l) : lock (l)
    {
        thread = std::thread ([this]
        {
            while (! stop)
            {
                if (lock.tryEnter())
                    lock.exit();
                else
                    ++held;
                ++samples;
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            }
        });
    }

    double share()
    {
        stop = true;
        thread.join();
        return samples > 0 ? (double) held / (double) samples : 0.0;
    }
};
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int fileCount = argc > 1 ? std::atoi (argv[1]) : 200;
    const int recordCount = argc > 2 ? std::atoi (argv[2]) : 1000000;

    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    folder.createDirectory();

    qlbench::MariaDBBenchServer mariadb (folder);
    const auto socket = mariadb.socket;
    if (socket.isEmpty())
        return 1;
    const auto support = folder.getChildFile ("support");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    // Held for the whole run, as the program holds it: the pool's threads reach it through the
    // local overview cache.
    auto application = QLApplication::getInstance();

    auto connection = MySQLConnection::getInstance();
    if (const auto error = connection->connect ("localhost", "root", "", socket); error.isNotEmpty())
    {
        std::printf ("connect: %s\n", error.toRawUTF8());
        return 1;
    }

    //==============================================================================================
    // Server overviews.
    std::printf ("writing %d WAV files (10 s, half mono, half stereo)...\n", fileCount);
    juce::StringArray paths;
    for (int i = 0; i < fileCount; ++i)
    {
        const auto file = folder.getChildFile ("sound" + juce::String (i) + ".wav");
        if (! writeWav (file, 48000 * 10, 1 + i % 2, i))
            return 1;
        paths.add (file.getFullPathName());
    }

    const auto database = "qlbench_waveforms_" + juce::String ((int) getpid());
    run (*connection, "DROP DATABASE IF EXISTS `" + database + "`");
    if (! run (*connection, "CREATE DATABASE `" + database + "`") || ! connection->selectDatabase (database)
        || ! run (*connection, "CREATE TABLE `metadata` (`RecID` int(10) unsigned NOT NULL auto_increment, `FilePath` text NOT NULL,"
                               " `_WaveformLink` int(10) unsigned NOT NULL default '0', PRIMARY KEY (`RecID`)) ENGINE=MyISAM"))
        return 1;
    for (int i = 0; i < fileCount; ++i)
        run (*connection, "INSERT INTO `metadata` (`FilePath`) VALUES ('" + connection->escapeString (paths[i]) + "')");

    auto controller = std::make_unique<QLMySQLController> (connection);
    controller->selectDatabase (database);

    // The decoding work alone: read, reduce, compress and draw each file once, on one thread.
    double decodeMs = 0;
    {
        const auto started = nowMs();
        for (const auto& path : paths)
        {
            const auto blocks = QLWaveformBuilder::buildFromFile (path)->getChannelBlocks();
            std::vector<Bytef> packed (compressBound ((uLong) blocks[0]->getSize()));
            auto size = (uLongf) packed.size();
            compress (packed.data(), &size, static_cast<const Bytef*> (blocks[0]->getData()), (uLong) blocks[0]->getSize());
            imageToPNGData (QLWaveformImage::createImage (static_cast<const juce::int8*> (blocks[0]->getData()), (int) blocks[0]->getSize(),
                                                          800, 50, QLMySQLWaveformPool::waveformColour(), 1.0f));
        }
        decodeMs = (nowMs() - started) / fileCount;
    }
    std::printf ("decoding alone (one thread): %.1f ms per file\n\n", decodeMs);
    std::printf ("%8s %12s %14s %14s %16s %16s\n", "threads", "files/s", "x 1 thread", "lock held", "decode share", "bytes sent/file");

    const int cpus = juce::SystemStats::getNumCpus();
    double oneThread = 0;
    for (const int threads : { 1, 2, 4, 8, juce::jmax (2, 2 * cpus) })
    {
        run (*connection, "DROP DATABASE IF EXISTS `ql_waveforms`");
        run (*connection, "CREATE DATABASE `ql_waveforms`");
        run (*connection, "CREATE TABLE `ql_waveforms`.`waveform` (`RecID` int unsigned NOT NULL AUTO_INCREMENT PRIMARY KEY, `FilePath` text,"
                          " `WaveformData` mediumblob, `WaveformLength` int, `UMID` varchar(64), `hash` varchar(64), `WaveformHash` varchar(64),"
                          " `created_at` varchar(32), `updated_at` varchar(32), INDEX (`hash`))");
        run (*connection, "CREATE TABLE `ql_waveforms`.`waveformreps` (`RecID` int unsigned NOT NULL, `WaveformRep` mediumblob, UNIQUE (`RecID`))");
        run (*connection, "CREATE TABLE `ql_waveforms`.`multioverviews` (`filepath` text, `filepathhash` varchar(64), `timestamp` datetime,"
                          " `overviews` mediumblob, UNIQUE (`filepathhash`))");
        run (*connection, "UPDATE `metadata` SET `_WaveformLink`=0");

        const auto bytesBefore = sessionStatus (*connection, "Bytes_received");
        const auto started = nowMs();
        double lockShare = 0;
        {
            LockSampler sampler (connection->lock);
            {
                QLMySQLWaveformPool pool (*controller, threads);
                for (int i = 0; i < fileCount; ++i)
                    pool.addFile (i + 1, juce::File (paths[i]));
                while (pool.getNumPendingJobs() > 0)
                    juce::Thread::sleep (2);
            }
            lockShare = sampler.share();
        }
        const auto elapsed = (nowMs() - started) / 1000.0;
        const auto bytes = sessionStatus (*connection, "Bytes_received") - bytesBefore;

        const auto threadSeconds = elapsed * juce::jmin (threads, fileCount);
        if (threads == 1)
            oneThread = fileCount / elapsed;
        std::printf ("%8d %12.1f %13.2fx %13.1f%% %15.1f%% %16.0f\n", threads, fileCount / elapsed, (fileCount / elapsed) / oneThread, 100.0 * lockShare,
                     100.0 * (decodeMs * fileCount / 1000.0) / threadSeconds, (double) bytes / fileCount);
    }

    run (*connection, "DROP DATABASE IF EXISTS `ql_waveforms`");
    run (*connection, "DROP DATABASE IF EXISTS `" + database + "`");

    //==============================================================================================
    // The browse store of a large library.
    std::printf ("\nbuilding a library of %d records...\n", recordCount);
    const auto big = "qlbench_browse_" + juce::String ((int) getpid());
    run (*connection, "DROP DATABASE IF EXISTS `" + big + "`");
    run (*connection, "CREATE DATABASE `" + big + "`");
    connection->selectDatabase (big);

    const char* facets[] = { "Library", "Category", "Volume" };
    const int cardinality[] = { 40, 250, 4000 };
    juce::String columns ("`RecID` int(10) unsigned NOT NULL auto_increment, `FilePath` text NOT NULL, `_PictureLink` int(10) unsigned NOT NULL default '0'");
    juce::String insert ("INSERT INTO `metadata` (`RecID`, `FilePath`"), select ("SELECT seq, CONCAT('/lib/', seq, '.wav')");
    for (int f = 0; f < 3; ++f)
    {
        const juce::String name (facets[f]);
        columns << ", `" << name << "` varchar(255), `_" << name << "Link` INT UNSIGNED NOT NULL DEFAULT 0, INDEX (`_" << name << "Link`)";
        run (*connection, "CREATE TABLE `rdb_" + name + "` (`RecID` int(10) unsigned NOT NULL AUTO_INCREMENT, `" + name
                              + "` varchar(255) DEFAULT NULL, `weighting` int(10) unsigned NOT NULL default '0', PRIMARY KEY (`RecID`)) ENGINE=MyISAM");
        run (*connection, "INSERT INTO `rdb_" + name + "` (`RecID`, `" + name + "`) SELECT seq, CONCAT('" + name + " ', seq) FROM seq_1_to_"
                              + juce::String (cardinality[f]));
        insert << ", `_" << name << "Link`";
        select << ", 1 + (seq * " << juce::String (7919 + f * 104729) << ") % " << juce::String (cardinality[f]);
    }
    if (! run (*connection, "CREATE TABLE `metadata` (" + columns + ", PRIMARY KEY (`RecID`)) ENGINE=MyISAM")
        || ! run (*connection, insert + ") " + select + " FROM seq_1_to_" + juce::String (recordCount)))
        return 1;

    controller = std::make_unique<QLMySQLController> (connection);
    controller->selectDatabase (big);
    controller->whereAll();

    const auto memoryBefore = peakMemoryKB();
    auto started = nowMs();
    auto store = controller->buildBrowseTable (true, { "Library", "Category", "Volume" });
    const auto storeMs = nowMs() - started;
    const auto memoryAfter = peakMemoryKB();

    int rowsStored = 0;
    if (store != nullptr)
        if (auto count = store->prepare ("select count(*) from browse"))
            if (count->execute().isEmpty())
                rowsStored = (int) count->fetchRowAsDictionary()->getInt ("count(*)", 0);

    started = nowMs();
    juce::String bare ("select min(`metadata`.`RecID`) as minRec, group_concat(`metadata`.RecID) as ids, count(`metadata`.RecID) as RecCount");
    juce::String joins, groups;
    for (int f = 0; f < 3; ++f)
    {
        const juce::String name (facets[f]);
        bare << ", `rdb_" << name << "`.`" << name << "` as value" << f;
        joins << " left join `rdb_" << name << "` on `_" << name << "Link` = `rdb_" << name << "`.RecID";
        groups << (f > 0 ? "," : "") << " `rdb_" << name << "`.`" << name << "`";
    }
    int bareRows = 0;
    if (auto result = connection->query (bare + " from `metadata`" + joins + " group by" + groups))
        bareRows = (int) result->getNumRows();
    const auto bareMs = nowMs() - started;

    std::printf ("browse store over 3 fields: %.0f ms, %d groups, peak memory %ld kB (was %ld kB)\n", storeMs, rowsStored, memoryAfter, memoryBefore);
    std::printf ("bare group-by statement:     %.0f ms, %d groups\n", bareMs, bareRows);
    std::printf ("browse store / bare statement: %.2fx\n", storeMs / bareMs);

    run (*connection, "DROP DATABASE IF EXISTS `" + big + "`");
    controller.reset();
    connection->close();
    application = nullptr;
    QLApplication::setSupportFolderOverride ({});
    return 0;
}
