// Times the multi-tag store over a synthetic library of 1,000,000 records and 10,000 tags:
//  - the build through the multitags virtual table (INSERT ... SELECT of every tag row, then
//    DROP, which drains the queue and writes the file) beside inserting the same rows into a
//    plain table;
//  - loadFile of the built file (10,005 tags) beside reading its blobs alone, and the resident
//    memory it adds beside the stored bytes (sets are inflated when first used);
//  - what needs every set at once (the first unfiltered tree) beside inflating every blob on four
//    threads with libdeflate and with zlib into sets, as loading did;
//  - loadFile of a 50,000-row tag file beside reading its blobs alone;
//  - a filtered buildFacetTree beside ANDing every tag's set with the filter once and counting
//    what is left (and beside ANDing alone);
//  - the unfiltered facet tree with ids built, then served as a deep copy from the cache;
//  - the peak resident memory (every tag's bitset is sized by its highest record id).
//
//   bench_multitags [records = 1000000]
//
// Records come in libraries of 1000 consecutive ids, each library with 10 tags of its own;
// every record carries two of its library's tags and one of five length bands.

#include "BenchSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "tags/multitags/MultiTagsModule.h"
#include "tags/multitags/QLMultiTagsDB.h"
#include "tags/multitags/TagSetInflater.h"
#include "foundation/compression/QLGZIPHelpers.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using qlbench::SilentBenchLogger;
using qlbench::procStatusKB;
using qlbench::nowMs;

/** Fills `source` (tag_name, tag_type, ids) with the synthetic library's tag rows. */
int fillSource (QLSQLite& db, int records, int tagsPerLibrary, int recordsPerLibrary)
{
    db.execute ("CREATE TABLE source (tag_name TEXT, tag_type TEXT, ids INTEGER)");
    db.beginTransaction();
    auto insert = db.prepare ("INSERT INTO source VALUES (?,?,?)");
    int rows = 0;
    for (int r = 0; r < records; ++r)
    {
        const int library = r / recordsPerLibrary;
        const int a = library * tagsPerLibrary + (r % tagsPerLibrary);
        const int b = library * tagsPerLibrary + ((r / 3 + 1) % tagsPerLibrary);
        for (int tag : { a, b })
        {
            insert->bindString (1, (tag % 4 == 0 ? "Ambience>Room " : "Tag ") + juce::String (tag));
            insert->bindString (2, "Family" + juce::String (tag % 9));
            insert->bindInt (3, r);
            insert->run();
            ++rows;
        }
        insert->bindString (1, "Band " + juce::String (r % 5));
        insert->bindString (2, "Time");
        insert->bindInt (3, r);
        insert->run();
        ++rows;
    }
    db.endTransaction();
    return rows;
}
}

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IONBF, 0);
    juce::ScopedJuceInitialiser_GUI juce;
    SilentBenchLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    const int records = argc > 1 ? std::atoi (argv[1]) : 1000000;
    auto folder = qlbench::runFolder ("multitagsbench");
    folder.createDirectory();

    //==========================================================================
    {
        QLSQLite db;
        db.open (folder.getChildFile ("source.sqlite").getFullPathName(), false);
        db.setBulkLoadPragmas();
        const int rows = fillSource (db, records, 10, 1000);
        registerMultiTagsModule (db.getHandle(), nullptr);

        auto start = nowMs();
        db.execute ("CREATE VIRTUAL TABLE temp.t USING multitags(path=\"" + folder.getFullPathName() + "\", big.sqlite)");
        db.execute ("INSERT INTO temp.t SELECT tag_name, tag_type, ids FROM source");
        const double inserted = nowMs() - start;
        db.execute ("DROP TABLE temp.t");
        const double virtualMs = nowMs() - start;

        start = nowMs();
        db.execute ("CREATE TEMP TABLE plain (tag_name TEXT, tag_type TEXT, ids INTEGER)");
        db.execute ("INSERT INTO temp.plain SELECT tag_name, tag_type, ids FROM source");
        const double plainMs = nowMs() - start;

        std::printf ("build of %d records (%d tag rows): virtual table %.0f ms (inserts %.0f ms, drain and save %.0f ms), "
                     "plain table %.0f ms (%.2fx)\n",
                     records, rows, virtualMs, inserted, virtualMs - inserted, plainMs, virtualMs / plainMs);
    }

    //==========================================================================
    QLMultiTagsDB store;
    {
        // The blobs of the built file read alone (the reference of a load), then inflated every
        // one as a load used to (zlib, into sets, on four threads) and with libdeflate.
        const auto path = folder.getChildFile ("MultiTags").getChildFile ("big.sqlite").getFullPathName();
        std::vector<boost::shared_ptr<juce::MemoryBlock>> blobs;
        double storedBytes = 0.0;
        const double blobsMs = qlbench::bestMs (3, [&]
        {
            QLSQLite raw;
            raw.open (path, false);
            blobs.clear();
            storedBytes = 0.0;
            for (const auto& table : raw.getTableNames())
                if (auto select = raw.prepare ("SELECT `id`, `key`, `value` FROM `" + table + "`"); select != nullptr && select->execute().isEmpty())
                    for (auto row = select->fetchRow(); ! row.empty(); row = select->fetchRow())
                        if (auto blob = sqliteRowGetBlob (row, 2))
                        {
                            storedBytes += (double) blob->getSize();
                            blobs.push_back (std::move (blob));
                        }
        });

        auto onFourThreads = [&] (auto&& work)
        {
            std::atomic<size_t> next { 0 };
            auto run = [&] { for (size_t i = next++; i < blobs.size(); i = next++) work (*blobs[i]); };
            std::vector<std::thread> threads;
            for (int t = 0; t < 3; ++t)
                threads.emplace_back (run);
            run();
            for (auto& thread : threads)
                thread.join();
        };
        std::atomic<double> inflatedBytes { 0.0 };
        const double zlibMs = qlbench::bestMs (3, [&]
        {
            onFourThreads ([] (const juce::MemoryBlock& blob)
            {
                if (auto bytes = zlibDecompressBytes (blob.getData(), blob.getSize()))
                {
                    juce::BigInteger set;
                    set.loadFromMemoryBlock (*bytes);
                }
            });
        });
        const double deflateMs = qlbench::bestMs (3, [&]
        {
            inflatedBytes = 0.0;
            onFourThreads ([&] (const juce::MemoryBlock& blob)
            {
                const auto bytes = TagSetInflater::inflate (blob.getData(), blob.getSize());
                double was = inflatedBytes.load();
                while (! inflatedBytes.compare_exchange_weak (was, was + (double) bytes.size)) {}
            });
        });
        blobs.clear();
        blobs.shrink_to_fit();

        // The peak is measured from here: the build above had its own.
        std::ofstream ("/proc/self/clear_refs") << "5";
        const double residentBefore = procStatusKB ("VmRSS:") / 1024.0;

        // Best of three, as the blob read is (each a whole load on a fresh connection).
        juce::Result loaded = juce::Result::ok();
        const double loadMs = qlbench::bestMs (3, [&] { loaded = store.loadFile (folder, "big.sqlite"); });
        const double resident = procStatusKB ("VmRSS:") / 1024.0, peak = procStatusKB ("VmHWM:") / 1024.0;

        int tags = 0;
        for (const auto& family : store.getFamilies())
            tags += (int) family.second->size();

        std::printf ("loadFile of the built file: %d tags in %.0f ms (%s) beside %.0f ms reading the blobs alone (%.2fx); "
                     "the blobs %.1f MB stored, %.0f MB inflated; resident %.0f MB more than before the load (%.2fx the stored blobs), "
                     "peak %.0f MB more\n",
                     tags, loadMs, loaded.wasOk() ? "ok" : loaded.getErrorMessage().toRawUTF8(), blobsMs, loadMs / blobsMs,
                     storedBytes / 1048576.0, inflatedBytes / 1048576.0, resident - residentBefore,
                     (resident - residentBefore) * 1048576.0 / storedBytes, peak - residentBefore);

        // What needs every set at once: the first unfiltered tree counts every tag.
        juce::var tree;
        auto start = nowMs();
        store.buildFacetTree (tree, {}, false);
        const double firstTreeMs = nowMs() - start;
        std::printf ("every set at once, on four threads: the first unfiltered tree %.0f ms; inflating every blob with libdeflate %.0f ms, "
                     "with zlib into sets (as loading did) %.0f ms (%.2fx libdeflate); blob read %.0f ms\n",
                     firstTreeMs, deflateMs, zlibMs, zlibMs / deflateMs, blobsMs);
        std::printf ("resident after the tree %.0f MB more than before the load (held inflated sets %.1f MB)\n",
                     procStatusKB ("VmRSS:") / 1024.0 - residentBefore, store.getInflatedSetBytes() / 1048576.0);
    }

    //==========================================================================
    {
        // 50,000 tags over the first 100,000 records: 100 libraries of 1000 records, 500 tags each.
        {
            QLMultiTagsDB writer;
            writer.open (folder, "fifty.sqlite");
            for (int r = 0; r < 100000; ++r)
            {
                const int library = r / 1000;
                writer.addTag ("Category", "Tag " + juce::String (library * 500 + r % 500), r);
                writer.addTag ("Category", "Tag " + juce::String (library * 500 + (r * 7 + 3) % 500), r);
            }
            writer.saveTables();
        }

        double loadMs = 0.0;
        {
            // Closed again before the plain read: the store's connection locks the file.
            QLMultiTagsDB reader;
            const auto start = nowMs();
            reader.loadFile (folder, "fifty.sqlite");
            loadMs = nowMs() - start;
        }

        QLSQLite raw;
        raw.open (folder.getChildFile ("MultiTags").getChildFile ("fifty.sqlite").getFullPathName(), false);
        const auto start = nowMs();
        auto select = raw.prepare ("SELECT `id`, `key`, `value` FROM `Category`");
        if (select == nullptr || select->execute().isNotEmpty())
        {
            std::printf ("the 50,000-row file could not be read\n");
            return 1;
        }
        size_t bytes = 0;
        int rows = 0;
        for (auto row = select->fetchRow(); ! row.empty(); row = select->fetchRow())
        {
            if (auto blob = sqliteRowGetBlob (row, 2))
                bytes += blob->getSize();
            ++rows;
        }
        const double rawMs = nowMs() - start;
        std::printf ("loadFile of %d rows: %.0f ms beside %.0f ms reading the blobs alone (%.1f KB stored, %.2fx)\n",
                     rows, loadMs, rawMs, bytes / 1024.0, loadMs / rawMs);
    }

    //==========================================================================
    {
        juce::BigInteger filter;
        juce::Random random (42);
        for (int i = 0; i < records / 10; ++i)
            filter.setBit (random.nextInt (records));

        // The tree gives every tag the count of its records in the filter, so the plain form of
        // the same question ANDs every set with the filter once and counts what is left; ANDing
        // alone, the reference this figure was first given, is printed beside it. Each figure is
        // the best of three runs.
        juce::var tree;
        const double treeMs = qlbench::bestMs (3, [&] { store.buildFacetTree (tree, filter, false); });

        auto andEverySet = [&] (bool count)
        {
            int met = 0;
            for (const auto& family : store.getFamilies())
                for (const auto& entry : *family.second)
                {
                    juce::BigInteger common;
                    if (auto set = store.idsOf (*entry.second))
                        common = *set;
                    common &= filter;
                    met += (count ? common.countNumberOfSetBits() > 0 : ! common.isZero()) ? 1 : 0;
                }
            return met;
        };
        int nonEmpty = 0;
        const double countMs = qlbench::bestMs (3, [&] { nonEmpty = andEverySet (true); });
        const double andMs = qlbench::bestMs (3, [&] { andEverySet (false); });

        std::printf ("filtered facet tree (%d records in the filter): %.0f ms beside %.0f ms ANDing and counting every set once "
                     "(%d tags meet it, %.2fx); ANDing alone %.0f ms (%.2fx)\n",
                     filter.countNumberOfSetBits(), treeMs, countMs, nonEmpty, treeMs / countMs, andMs, treeMs / andMs);

        auto start = nowMs();
        store.buildFacetTree (tree, {}, true);
        const double buildMs = nowMs() - start;
        start = nowMs();
        for (int i = 0; i < 10; ++i)
            store.buildFacetTree (tree, {}, true);
        const double copyMs = (nowMs() - start) / 10.0;
        std::printf ("unfiltered facet tree with ids: built in %.1f ms, served from the cache in %.1f ms\n", buildMs, copyMs);
    }

    std::printf ("peak resident memory: %.0f MB\n", procStatusKB ("VmHWM:") / 1024.0);

    juce::Logger::setCurrentLogger (nullptr);
    folder.deleteRecursively();
    return 0;
}
