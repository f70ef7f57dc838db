// Logs export rows from eight threads through the process logger (a third of them with one of
// 1,000 pictures) beside plain prepared INSERTs of the same rows into a log of the same schema in
// the same run, and times removeInvalidPicks over the full table. Then times the embedding
// functions writeBEXT, writeIXML and writeLIST on a large WAVE file beside one plain copy of it.
//
//   bench_process_log [records] [wave megabytes]      (defaults 100000 and 500)

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/formats/QLJSONWriter.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/formats/PCMReader.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scripting/host/LuaEmbedSupport.h"
#include "scripting/stores/QLLuaProcessLogger.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
constexpr int benchThreads = 8;

// Every third record carries a picture. Since 3 and 1,000 have no common factor, the multiples of
// 3 run through all values of i % 1000 within 3,000 records, so the hashes cover art0 to art999.
boost::shared_ptr<QLCFDictionary> benchRecord (int i)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Rain on a tin roof, take " + juce::String (i), "Description");
    record->setString ("Library " + juce::String (i % 50), "Library");
    record->setString ("Volume " + juce::String (i % 7), "Volume");
    record->setString ("AMBIENCE", "Category");
    record->setString ("/source/" + juce::String (i) + ".wav", "FilePath");
    record->setString (juce::String::toHexString (i * 7919), "_FilePathHash");
    record->setInt (2, "Channels");
    if (i % 3 == 0)
    {
        record->setString ("art" + juce::String (i % 1000), "hash");
        juce::MemoryBlock picture (4096, true);
        // The cast keeps the low byte only, so the 1,000 hash names stand for 256 different
        // contents: art3 and art259 have the same bytes.
        static_cast<char*> (picture.getData())[0] = (char) (i % 1000);
        record->setData (picture, "Picture");
    }
    return record;
}

double secondsSince (juce::int64 startTicks)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
}

void benchLogger (int records, const juce::File& folder)
{
    // Built once before either clock starts and used by both halves, so making the records adds
    // nothing to either figure.
    std::vector<boost::shared_ptr<QLCFDictionary>> rows;
    for (int i = 0; i < records; ++i)
        rows.push_back (benchRecord (i));

    {
        auto logger = QLLuaProcessLogger::getOrCreate (folder.getChildFile ("logger.sqlite"));
        // Hands each row index to exactly one thread, and a faster thread simply takes more rows.
        // Each thread stops on its first index at or past records, so the counter ends at records
        // + 8.
        std::atomic<int> next { 0 };
        const auto start = juce::Time::getHighResolutionTicks();
        std::vector<std::thread> threads;
        for (int t = 0; t < benchThreads; ++t)
            threads.emplace_back ([&]
            {
                for (int i = next++; i < records; i = next++)
                    logger->logExport ("/src/" + juce::String (i) + ".wav", "/dst/" + juce::String (i) + ".wav", rows[(size_t) i]);
            });
        for (auto& thread : threads)
            thread.join();
        const auto seconds = secondsSince (start);
        std::printf ("logExport, %d threads: %d rows in %.2f s, %.0f rows/s\n", benchThreads, records, seconds, records / seconds);

        // Gives the pruning one entry to act on. Rows carry both names where i % 50 and i % 7 are
        // both 3, that is where i % 350 is 3, or 286 of 100,000 rows.
        logger->getDatabase()->execute ("insert into adminpicks (Library, Volume, Valid) values ('Library 3', 'Volume 3', 0)");
        const auto pruneStart = juce::Time::getHighResolutionTicks();
        logger->removeInvalidPicks();
        std::printf ("removeInvalidPicks over %d rows: %.3f s\n", records, secondsSince (pruneStart));
    }

    // The same rows, serialised the same way, through one prepared INSERT on one thread.
    {
        auto plain = QLLuaProcessLogger::getOrCreate (folder.getChildFile ("plain.sqlite"));
        auto db = plain->getDatabase();
        auto insert = db->prepare ("INSERT into `export` (`sourceFile`, `destFile`,`sourcefilepathhash`,`metadata`,`pic_id`) VALUES (?,?,?,?,?)");
        // The JSON is made before the clock starts, so the figure below covers binding and
        // inserting only.
        std::vector<juce::String> json;
        for (auto& row : rows)
            json.push_back (QLJSONWriter().writeDictionary (*row));

        const auto start = juce::Time::getHighResolutionTicks();
        for (int i = 0; i < records; ++i)
        {
            insert->bindString (1, "/src/" + juce::String (i) + ".wav");
            insert->bindString (2, "/dst/" + juce::String (i) + ".wav");
            insert->bindString (3, rows[(size_t) i]->getString ("_FilePathHash"));
            insert->bindString (4, json[(size_t) i]);
            // A number from 0 to 999 for every row, pictured or not; no picture is stored in this
            // loop.
            insert->bindInt (5, i % 1000);
            insert->run();
        }
        const auto seconds = secondsSince (start);
        std::printf ("plain prepared INSERT, 1 thread: %d rows in %.2f s, %.0f rows/s\n", records, seconds, records / seconds);
    }
}

void benchEmbedding (int megabytes, const juce::File& folder)
{
    QLMetadataChunkReaders::install();
    const auto wave = folder.getChildFile ("big.wav");
    {
        juce::WavAudioFormat format;
        // The writer owns the stream and completes the WAVE header when it is destroyed, so the
        // scope has to end before the file is measured or copied.
        std::unique_ptr<juce::AudioFormatWriter> out (format.createWriterFor (new juce::FileOutputStream (wave), 48000, 2, 24, {}, 0));
        const int frames = 48000;
        juce::AudioBuffer<float> buffer (2, frames);
        buffer.clear();
        // A stereo 24-bit frame takes 6 bytes, so 500 MB is 87,381,333 frames. The loop writes
        // whole seconds and rounds up to 1,821 of them. The cast comes first so that sizes from
        // 2,048 MB on do not overflow an int.
        const auto total = (juce::int64) megabytes * 1024 * 1024 / 6;
        for (juce::int64 written = 0; written < total; written += frames)
            out->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    std::printf ("WAVE file: %lld bytes\n", (long long) wave.getSize());

    const auto copyStart = juce::Time::getHighResolutionTicks();
    wave.copyFileTo (folder.getChildFile ("copy.wav"));
    std::printf ("plain copy: %.3f s\n", secondsSince (copyStart));
    folder.getChildFile ("copy.wav").deleteFile();

    lua_State* L = luaL_newstate();
    luaL_openlibs (L);
    registerLuaEmbedSupport (L);

    const char* calls[] = { "return writeBEXT { BWDescription = 'Rain', BWTimeStamp = 96000 }",
                            "return writeIXML { PROJECT = 'Bench', SCENE = '12', TAKE = '3' }",
                            "return writeLIST { INAM = 'Rain', ICMT = 'bench' }" };
    // All calls work on the same file, so the first pass adds chunks to a plain file and the
    // repeat pass meets the chunks already there.
    for (int pass = 0; pass < 2; ++pass)
        for (auto* call : calls)
        {
            // A fresh reader for each call, made outside the timed span. Lua gets a bare pointer
            // and does not own it; the pointer is good only until this iteration ends, and the
            // next one replaces MDWriter before it runs a script.
            PCMReader reader (wave, "WAVE");
            lua_pushlightuserdata (L, &reader);
            lua_setglobal (L, "MDWriter");
            const auto start = juce::Time::getHighResolutionTicks();
            // luaL_dostring gives 0 on success. Only then is the top of the stack the call's own
            // result; after an error it is the message, a string that lua_toboolean would take for
            // true.
            const bool ok = luaL_dostring (L, call) == 0 && lua_toboolean (L, -1);
            // Adding 7 skips the word return and its space, so the call itself is printed.
            std::printf ("%s %s: %.3f s (%s)\n", pass == 0 ? "first " : "repeat", call + 7, secondsSince (start), ok ? "written" : "FAILED");
            lua_settop (L, 0);
        }

    lua_close (L);
}
}

int main (int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi (argv[1]) : 100000;
    const int megabytes = argc > 2 ? std::atoi (argv[2]) : 500;

    juce::TemporaryFile temp;
    const auto folder = temp.getFile();
    folder.createDirectory();

    benchLogger (records, folder);
    benchEmbedding (megabytes, folder);

    folder.deleteRecursively();
    return 0;
}
