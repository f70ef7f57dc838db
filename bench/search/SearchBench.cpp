// Times searches through the library controller (request -> statement -> ordered, replaced
// result list) beside the raw query of the same words on the same file, which is the least any
// search can cost: the FTS4 MATCH of the words (with the facets' filter where the search has
// facets), and for the whole-library listing a plain select of every record id. Each search is timed three times; the first run and the best of three are
// printed, each as a ratio to the raw query's best of three in the same run; in the cold pass the
// raw query's first run on a fresh connection is printed too.
//
// Three passes per library: "cold" (just opened and the library order read in the background,
// before any search), "after a whole-library listing", and "after a write", where one record is
// moved in library order through the controller before every search (as a scan leaves the
// library), so that each first run meets a library this connection has just written.
//
// Before them, a search that comes the moment opening returns: in five openings while the
// library order is still being read, then with the listing kept beside the file at the last
// closing; then the same search a tenth of a second to three quarters of a second after opening,
// while the whole file is checked in the background, with the listing kept beside the file and
// without it. Last, the peak memory of the process over the library's passes, beside that of a
// process of its own that opens the file as the controller does and runs only the raw queries of
// the same passes.
//
//   bench_search [records ...]      (default 100000 1000000; each library is built once and kept
//                                    beside the program, rebuilt when its record count differs;
//                                    10000000 makes a file of about 4 GB, so mind the free disk)

#include "app/preferences/QLApplication.h"
#include "BenchSupport.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteYieldingReads.h"
#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite_controller/library_order/QLLibraryOrderCache.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderFile.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const char* const words[] = {
    "rain", "heavy", "light", "thunder", "storm", "wind", "gust", "door", "wood", "metal", "slam", "creak",
    "open", "close", "car", "engine", "idle", "pass", "by", "horn", "dog", "bark", "cat", "meow", "bird",
    "chirp", "forest", "city", "traffic", "crowd", "walla", "footsteps", "gravel", "concrete", "water",
    "splash", "drip", "stream", "river", "ocean", "wave", "fire", "crackle", "explosion", "debris", "glass",
    "break", "shatter", "impact", "whoosh", "swish", "hit", "punch", "body", "fall", "machine", "hum",
    "buzz", "electric", "spark", "alarm", "bell", "ring", "phone", "beep", "click", "button", "switch",
    "keyboard", "typing", "paper", "rustle", "cloth", "leather", "squeak", "chair", "table", "drawer",
    "distant", "close-up", "interior", "exterior", "night", "day", "morning", "ambience", "room", "tone",
    "hall", "church", "cave", "tunnel", "subway", "train", "station", "airport", "plane", "jet", "helicopter" };
constexpr int wordCount = (int) (sizeof (words) / sizeof (words[0]));

const char* const categories[] = { "AMBIENCE", "WEATHER", "DOORS", "VEHICLES", "ANIMALS", "CROWDS", "FOLEY",
                                   "WATER", "FIRE", "EXPLOSIONS", "GLASS", "IMPACTS", "WHOOSHES", "MACHINES",
                                   "ELECTRICITY", "ALARMS", "TELEPHONES", "OFFICE", "AIRCRAFT", "TRAINS" };

juce::uint32 nextRandom (juce::uint32& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

bool buildLibrary (const juce::File& file, int count)
{
    file.deleteFile();
    QLSQLite db;

    if (db.open (file.getFullPathName(), false).isNotEmpty())
        return false;

    for (auto* sql : {
             "CREATE TABLE Vorlanmetadata (recid INTEGER PRIMARY KEY, Filename TEXT, Description TEXT, Category TEXT, "
             "Library TEXT, Volume TEXT, Track INTEGER, CDTitle TEXT, ReleaseDate TEXT, _LibraryLink INTEGER, "
             "_CategoryLink INTEGER, _PictureLink INTEGER)",
             "CREATE TABLE Vorlanrdb_Library (recid INTEGER PRIMARY KEY, Library TEXT UNIQUE, weighting INTEGER)",
             "CREATE TABLE Vorlanrdb_Category (recid INTEGER PRIMARY KEY, Category TEXT UNIQUE, weighting INTEGER)",
             "CREATE INDEX libraryLinkIndex ON Vorlanmetadata (_LibraryLink)",
             "CREATE INDEX categoryLinkIndex ON Vorlanmetadata (_CategoryLink)",
             "CREATE TABLE artwork (recid INTEGER PRIMARY KEY, hash TEXT, picture BLOB)" })
        if (db.execute (sql) != 0)
            return false;

    db.execute ("BEGIN");

    for (int i = 1; i <= 20; ++i)
        db.execute ("INSERT INTO Vorlanrdb_Library (recid, Library, weighting) VALUES (" + juce::String (i) + ", 'Library " + juce::String (i)
                    + "', " + juce::String (20 - i) + ")");

    for (int i = 0; i < (int) (sizeof (categories) / sizeof (categories[0])); ++i)
        db.execute ("INSERT INTO Vorlanrdb_Category (recid, Category, weighting) VALUES (" + juce::String (i + 1) + ", '"
                    + juce::String (categories[i]) + "', 0)");

    auto insert = db.prepare ("INSERT INTO Vorlanmetadata (recid, Filename, Description, Category, Library, Volume, Track, "
                              "_LibraryLink, _CategoryLink) VALUES (?,?,?,?,?,?,?,?,?)");
    juce::uint32 state = 12345;

    for (int i = 1; i <= count; ++i)
    {
        juce::StringArray description;
        const int length = 4 + (int) (nextRandom (state) % 7);

        for (int w = 0; w < length; ++w)
        {
            // Somewhat skewed, as in real descriptions: the first words of the list come up
            // about twice as often as the last.
            const auto r = nextRandom (state) % 10000;
            description.add (words[(int) ((r + r * r / 10000) / 2 * wordCount / 10000)]);
        }

        const int library = 1 + (int) (nextRandom (state) % 20);
        const int category = (int) (nextRandom (state) % 20);
        insert->bindInt (1, i);
        insert->bindString (2, "sound" + juce::String (i) + ".wav");
        insert->bindString (3, description.joinIntoString (" "));
        insert->bindString (4, categories[category]);
        insert->bindString (5, "Library " + juce::String (library));
        insert->bindString (6, "Volume " + juce::String (i / 500));
        insert->bindInt (7, i % 500);
        insert->bindInt (8, library);
        insert->bindInt (9, category + 1);
        insert->run();
    }

    db.execute ("COMMIT");
    return true;
}

/** The best of three runs; first, when given, receives the time of the first. */
double timeBest (const std::function<size_t()>& run, size_t& found, double* first = nullptr)
{
    double best = 1.0e9;

    for (int i = 0; i < 3; ++i)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        found = run();
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        best = juce::jmin (best, seconds);

        if (first != nullptr && i == 0)
            *first = seconds;
    }

    return best;
}


/** A line of /proc/self/status in kB (VmHWM: the peak resident size), or -1. */
long statusKB (const char* field)
{
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString());

    for (const auto& line : lines)
        if (line.startsWith (juce::String (field) + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return -1;
}

/** The most memory of the process's own (not pages of the file it maps) seen so far, in kB: the
    kernel keeps no peak of it, so it is sampled after every query. */
long peakAnonymousKB = 0;

void sampleAnonymous()
{
    peakAnonymousKB = juce::jmax (peakAnonymousKB, statusKB ("RssAnon"));
}

/** Starts the peak resident size anew (the kernel keeps it until told otherwise). */
void resetPeakMemory()
{
    if (auto* f = std::fopen ("/proc/self/clear_refs", "w"))
    {
        std::fputs ("5", f);
        std::fclose (f);
    }
}

/** Opens the file as the controller opens a library (the same page cache and mapping). */
bool openLikeTheController (QLSQLite& db, const juce::File& file)
{
    if (db.open (file.getFullPathName(), false).isNotEmpty())
        return false;

    db.execute ("PRAGMA temp_store=2;");
    db.execute ("PRAGMA cache_size=-65536");
    db.execute ("PRAGMA mmap_size=" + juce::String ((juce::int64) 1 << 40));
    return true;
}

double secondsSince (juce::int64 start)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
}

/** The best of three runs of a raw query on a connection, in seconds. It counts as a search of
    the process, as the program's own does, so that reads which give way to searches (the
    whole-file check of a library just opened) give way to it too. */
double rawBestOfThree (QLSQLite& db, const char* sql)
{
    const SQLiteYieldingReads::Search underWay;
    size_t rows = 0;

    return timeBest ([&db, sql]
    {
        size_t read = 0;

        if (auto statement = db.prepare (sql); statement != nullptr && statement->execute().isEmpty())
            for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                ++read;

        return read;
    }, rows);
}

struct Case { const char* name; const char* request; const char* rawSQL; };
const Case cases[] = {
    { "one word",              R"({"terms":[{"term":"rain"}]})",
      "SELECT docid FROM fulltext WHERE fulltext MATCH 'rain*'" },
    { "three words, AND/NOT",  R"({"terms":[{"term":"door wood -metal"}]})",
      "SELECT docid FROM fulltext WHERE fulltext MATCH 'door* wood* NOT metal*'" },
    // The same question as the program's: the words' MATCH and both facets' filter.
    { "word and two facets",   R"({"terms":[{"term":"door"}],"facets":[{"facet":"Library","value":"Library 3"},{"facet":"Category","value":"DOORS"}]})",
      "SELECT docid FROM fulltext WHERE fulltext MATCH 'door*' AND docid IN (SELECT m.recid FROM Vorlanmetadata m "
      "JOIN Vorlanrdb_Library l ON l.recid = m._LibraryLink JOIN Vorlanrdb_Category c ON c.recid = m._CategoryLink "
      "WHERE l.Library = 'Library 3' AND c.Category = 'DOORS')" },
    { "library order",         "{}",
      "SELECT recid FROM Vorlanmetadata" },
};

/** The raw queries of the three passes alone, each three times, as the bench's own process
    runs them, keeping each run's ids until the next; prints the peak resident size. */
int rawQueriesAlone (const juce::File& file)
{
    QLSQLite db;

    if (! openLikeTheController (db, file))
        return 1;

    std::vector<int> ids;

    for (int pass = 0; pass < 3; ++pass)
        for (const auto& c : cases)
            for (int i = 0; i < 3; ++i)
            {
                std::vector<int> found;

                if (auto statement = db.prepare (c.rawSQL); statement != nullptr && statement->execute().isEmpty())
                    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                        found.push_back (sqliteRowGetInt (row, 0));

                ids = std::move (found);
                sampleAnonymous();
            }

    std::printf ("anonymous %ld peak %ld\n", peakAnonymousKB, statusKB ("VmHWM"));
    return 0;
}

/** The peak resident size in kB of a process of its own that runs the raw queries alone, and
    the peak of its own memory. */
long rawQueriesPeak (const juce::File& file, long& anonymous)
{
    anonymous = -1;
    juce::ChildProcess child;
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    if (! child.start (juce::StringArray { program, "--raw-queries", file.getFullPathName() }, juce::ChildProcess::wantStdOut))
        return -1;

    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (600000);
    anonymous = output.fromLastOccurrenceOf ("anonymous ", false, false).getLargeIntValue();
    return output.fromLastOccurrenceOf ("peak ", false, false).trim().getLargeIntValue();
}

bool benchLibrary (int count)
{
    // The library is kept beside the program between runs, as it takes long to make.
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("bench_search_library_" + juce::String (count) + ".sqlite");
    const auto stamp = file.withFileExtension (".count");
    bool fresh = false;

    std::printf ("\n=== %d records ===\n", count);

    if (! file.existsAsFile() || stamp.loadFileAsString().getIntValue() != count)
    {
        std::printf ("building a library of %d records in %s ...\n", count, file.getFullPathName().toRawUTF8());
        const auto start = juce::Time::getHighResolutionTicks();

        if (! buildLibrary (file, count))
            return false;

        stamp.replaceWithText (juce::String (count));
        fresh = true;
        std::printf ("  records written in %.1f s\n", secondsSince (start));
    }

    // The tag tables the record writer of the "after a write" pass expects (files built before
    // this bench wrote them lack them), and the full-text index; then the file is closed again.
    {
        QLSQLiteController setup;

        if (setup.openDatabaseFile (file).failed())
            return false;

        setup.database->execute ("CREATE TABLE IF NOT EXISTS Vorlantags (recid INTEGER PRIMARY KEY, tag_name TEXT, tag_type TEXT)");
        setup.database->execute ("CREATE TABLE IF NOT EXISTS Vorlantagshash (recid INTEGER PRIMARY KEY, id INTEGER, ids INTEGER)");
        setup.database->execute ("CREATE INDEX IF NOT EXISTS Vorlanhashidsindex ON Vorlantagshash (ids)");

        if (fresh || setup.getFullTextColumns().isEmpty())
        {
            const auto start = juce::Time::getHighResolutionTicks();
            setup.createSearchIndex ({ "Description", "Category", "Filename" });
            std::printf ("  full-text index built in %.1f s\n", secondsSince (start));
        }
    }

    // The file is read once first, so that the figures show the program's work and SQLite's
    // rather than the disk's (the machine may have evicted the file while other work ran).
    {
        juce::FileInputStream in (file);
        juce::HeapBlock<char> buffer (1 << 20);

        while (in.openedOk() && ! in.isExhausted())
            in.read (buffer.get(), 1 << 20);
    }

    // A connection of the bench's own for the listings it times apart from the controller: a
    // second listing on the controller's connection would take over that connection's change log.
    auto other = boost::make_shared<QLSQLite>();

    if (other->open (file.getFullPathName(), false).isNotEmpty())
        return false;

    // What reading the library order costs on its own, and the least any opening costs: both on
    // connections of their own before any controller opens the file, whose reading thread would
    // share the process's SQLite lock with them.
    auto start = juce::Time::getHighResolutionTicks();
    {
        QLLibraryOrderCache order;
        order.update (other, "Vorlan");
        std::printf ("  the kept library order read alone: %.3f s, %zu ids\n", secondsSince (start), order.getOrder().size());
    }

    {
        start = juce::Time::getHighResolutionTicks();
        QLSQLite bare;
        size_t schemaRows = 0;

        if (bare.open (file.getFullPathName(), false).isEmpty())
            if (auto statement = bare.prepare ("SELECT sql FROM sqlite_master"); statement != nullptr && statement->execute().isEmpty())
                for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                    ++schemaRows;

        std::printf ("  opening the file and reading its schema alone: %.3f s (%zu schema rows)\n", secondsSince (start), schemaRows);
    }

    // A search that comes the moment opening returns: the one-word search and the whole-library
    // listing, each on a controller of its own opened just before. Five openings find no listing
    // kept beside the file (it is removed before each), so the order is still being read in the
    // background and the search reads it itself; then each closing keeps the listing beside the
    // file, so the nine openings after them take it from there. The raw query runs on the same
    // controller's connection once the search has returned and the read in the background has
    // ended, three times after every opening, so that it meets the same file; each opening's ratio
    // is to its own best of three, so that a slow moment of the machine weighs on both. Of the
    // five the first, the median and the best are printed, of the nine the best (one run is a
    // few hundredths of a second, which a busy machine easily doubles).
    // Beside them the best of ten reads of the library order alone, as a search without a kept
    // listing reads it.
    double orderAlone = 1.0e9;

    for (int round = 0; round < 10; ++round)
    {
        start = juce::Time::getHighResolutionTicks();
        QLLibraryOrderCache order;
        order.update (other, "Vorlan");
        orderAlone = juce::jmin (orderAlone, secondsSince (start));
    }

    const auto sideFile = QLLibraryOrderFile::sideFileOf (file);
    constexpr int openingsWithout = 5, openingsWith = 9;

    for (const auto* which : { "one word", "library order" })
    {
        const auto& c = juce::String (which) == "one word" ? cases[0] : cases[3];
        // Each opening's search and the best of its three raw queries after it.
        std::vector<std::pair<double, double>> without, with;
        size_t found = 0;
        int kept = 0;

        for (int round = 0; round < openingsWithout + openingsWith; ++round)
        {
            if (round < openingsWithout)
                sideFile.deleteFile();
            else
                kept += sideFile.existsAsFile() ? 1 : 0;

            QLSQLiteController early;

            if (early.openDatabaseFile (file).failed())
                return false;

            start = juce::Time::getHighResolutionTicks();
            early.searchOrderedByLibrary (juce::JSON::parse (c.request));
            const double searchSeconds = secondsSince (start);
            found = early.results.size();

            // The read in the background has ended before the raw query, which then has the lock
            // to itself as it has in the passes below.
            juce::WaitableEvent read;
            early.whenLibraryOrderRead ([&read] { read.signal(); });
            read.wait (600000);
            (round < openingsWithout ? without : with).emplace_back (searchSeconds, rawBestOfThree (*early.database, c.rawSQL));
        }

        // The same raw query on a connection of the bench's own once every opening's checks
        // and reads have ended, as the passes below meet it.
        juce::Thread::sleep (3000);
        const auto quiet = rawBestOfThree (*other, c.rawSQL);
        const auto [first, firstRaw] = without.front();
        const auto byRatio = [] (const std::pair<double, double>& a, const std::pair<double, double>& b) { return a.first / a.second < b.first / b.second; };
        std::sort (without.begin(), without.end(), byRatio);
        std::sort (with.begin(), with.end(), byRatio);
        const auto median = without[without.size() / 2], best = without.front(), keptBest = with.front();

        std::printf ("  %s the moment opening returns: without a kept listing (the order still being read), of %d openings the first "
                     "%.3f s (raw %.3f s), ratio %.2f, the median %.3f s (raw %.3f s), ratio %.2f, the best %.3f s (raw %.3f s), ratio %.2f; "
                     "with the listing kept beside the file (%d of %d openings found it) best %.3f s (raw %.3f s), ratio %.2f; %zu results "
                     "(the best read of the library order alone: %.3f s, %.2fx the raw query); against the raw query once all has ended "
                     "(%.3f s) the median without a kept listing is %.2f, the best with it %.2f\n",
                     c.name, openingsWithout, first, firstRaw, first / firstRaw, median.first, median.second, median.first / median.second,
                     best.first, best.second, best.first / best.second, kept, openingsWith, keptBest.first, keptBest.second,
                     keptBest.first / keptBest.second, found, orderAlone, orderAlone / quiet, quiet, median.first / quiet, keptBest.first / quiet);
    }

    // The one-word search a little while after opening, while the whole file is being checked
    // in the background: with the listing kept beside the file (the search has nothing of its
    // own to read first), then without it (the order is read in the background meanwhile, and a
    // search that comes before that read has ended reads it itself). At each moment three
    // openings, each search beside the best of three runs of its raw query on the same connection
    // after it; the opening of the median ratio is printed, so that a slow moment of the machine
    // weighs on both.
    for (const bool keptBeside : { true, false })
    {
        const auto& c = cases[0];
        juce::String line;
        std::vector<double> medians;

        for (const int delayMs : { 100, 250, 500, 750 })
        {
            // Each opening's search and the best of three runs of its raw query on the same
            // connection once the search has returned and the order has been read.
            std::vector<std::pair<double, double>> openings;

            for (int opening = 0; opening < 3; ++opening)
            {
                if (! keptBeside)
                    sideFile.deleteFile();

                QLSQLiteController opened;

                if (opened.openDatabaseFile (file).failed())
                    return false;

                juce::Thread::sleep (delayMs);
                start = juce::Time::getHighResolutionTicks();
                opened.searchOrderedByLibrary (juce::JSON::parse (c.request));
                const auto searchSeconds = secondsSince (start);

                juce::WaitableEvent read;
                opened.whenLibraryOrderRead ([&read] { read.signal(); });
                read.wait (600000);
                openings.emplace_back (searchSeconds, rawBestOfThree (*opened.database, c.rawSQL));
            }

            std::sort (openings.begin(), openings.end(), [] (const auto& a, const auto& b) { return a.first / a.second < b.first / b.second; });
            const auto [seconds, raw] = openings[1];
            line << " " << delayMs << " ms after, " << juce::String (seconds, 3) << " s (raw " << juce::String (raw, 3) << " s), ratio "
                 << juce::String (seconds / raw, 2) << ";";
            medians.push_back (seconds);
        }

        juce::Thread::sleep (3000);
        const auto quiet = rawBestOfThree (*other, c.rawSQL);
        line << " against the raw query once all has ended (" << juce::String (quiet, 3) << " s):";

        for (const auto seconds : medians)
            line << " " << juce::String (seconds / quiet, 2);

        std::printf ("  %s in the first second after opening, while the whole file is checked, %s, the median of three openings:%s\n", c.name,
                     keptBeside ? "with the listing kept beside the file" : "without a kept listing", line.toRawUTF8());
    }

    QLSQLiteController controller;
    start = juce::Time::getHighResolutionTicks();

    if (controller.openDatabaseFile (file).failed())
        return false;

    std::printf ("  opened in %.3f s", secondsSince (start));

    // The passes begin once the library order has been read in the background, as a user's first
    // search comes after the window shows the library.
    {
        juce::WaitableEvent read;
        controller.whenLibraryOrderRead ([&read] { read.signal(); });
        read.wait (600000);
        std::printf ("; the library order read in the background %.3f s after opening\n", secondsSince (start));
    }

    // The peak memory is that of the passes (the controller's listing read at opening stays
    // resident through them), not of building the library or the listing read alone above.
    resetPeakMemory();
    peakAnonymousKB = 0;

    auto raw = [&controller] (const juce::String& sql)
    {
        std::vector<int> ids;
        auto statement = controller.database->prepare (sql);

        if (statement != nullptr && statement->execute().isEmpty())
            for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                ids.push_back (sqliteRowGetInt (row, 0));

        return ids.size();
    };

    // The raw query's own first run, on a connection of its own whose page cache is as cold as
    // the controller's was after opening.
    auto rawOnFreshConnection = [&file] (const juce::String& sql)
    {
        QLSQLite fresh;

        if (fresh.open (file.getFullPathName(), false).isNotEmpty())
            return 0.0;

        fresh.execute ("PRAGMA cache_size=-65536");
        const auto began = juce::Time::getHighResolutionTicks();
        std::vector<int> ids;

        if (auto statement = fresh.prepare (sql); statement != nullptr && statement->execute().isEmpty())
            for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                ids.push_back (sqliteRowGetInt (row, 0));

        return secondsSince (began);
    };

    // A write that moves one record in library order, through the controller as a scan writes.
    int written = 0;
    auto write = [&controller, &written, count]
    {
        auto changes = boost::make_shared<QLCFDictionary>();
        changes->setString ("Volume " + juce::String (written % 7), "Volume");
        controller.updateRecord (1 + (written * 7919) % count, changes);
        ++written;
    };

    // The second pass comes after a listing of the whole library, as in the program, which
    // lists the library when it opens it.
    for (const auto* pass : { "cold", "after a whole-library listing", "after a write" })
    {
        const bool writes = juce::String (pass) == "after a write";
        const bool cold = juce::String (pass) == "cold";
        std::printf ("\n%-22s %10s %10s %10s %10s %10s %7s %7s %12s   (%s, %d records)\n", "search", "results", "first s", "best s",
                     "raw rows", "raw s", "first/r", "best/r", cold ? "raw cold s" : "", pass, count);

        for (const auto& c : cases)
        {
            const auto request = juce::JSON::parse (c.request);
            size_t found = 0, rawFound = 0;
            double firstTime = 0;

            if (writes)
                write();

            const double searchTime = timeBest ([&] { controller.searchOrderedByLibrary (request); return controller.results.size(); }, found, &firstTime);
            sampleAnonymous();
            const double rawTime = timeBest ([&] { return raw (c.rawSQL); }, rawFound);
            const auto rawCold = cold ? juce::String (rawOnFreshConnection (c.rawSQL), 3) : juce::String();
            std::printf ("%-22s %10zu %10.3f %10.3f %10zu %10.3f %7.2f %7.2f %12s\n", c.name, found, firstTime, searchTime, rawFound, rawTime,
                         firstTime / rawTime, searchTime / rawTime, rawCold.toRawUTF8());
        }
    }

    // The peak is taken here: the weighting changes below run on a connection of the bench's own.
    const auto peak = statusKB ("VmHWM");
    long rawAnonymous = -1;
    const auto rawPeak = rawQueriesPeak (file, rawAnonymous);
    std::printf ("\npeak memory over the passes: %.1f MB; a process running only the raw queries: %.1f MB; ratio %.2f\n",
                 (double) peak / 1024.0, (double) rawPeak / 1024.0, rawPeak > 0 ? (double) peak / (double) rawPeak : 0.0);
    std::printf ("of which the processes' own memory (not the file's mapped pages), sampled after each query: %.1f MB and %.1f MB; "
                 "ratio %.2f\n", (double) peakAnonymousKB / 1024.0, (double) rawAnonymous / 1024.0,
                 rawAnonymous > 0 ? (double) peakAnonymousKB / (double) rawAnonymous : 0.0);

    // A change of the library weighting rewrites nothing in the file (the index holds no
    // weighting), but the kept listing is read anew. The weighting is reversed, listed, and put
    // back.
    if (auto weighting = controller.getLibraryWeighting())
    {
        juce::StringArray reversed;

        for (int i = weighting->size(); --i >= 0;)
            reversed.add ((*weighting)[i]);

        start = juce::Time::getHighResolutionTicks();
        controller.setFacetWeighting (boost::make_shared<juce::StringArray> (reversed), "Library");
        const double changeSeconds = secondsSince (start);
        start = juce::Time::getHighResolutionTicks();
        controller.searchOrderedByLibrary (juce::JSON::parse ("{}"));
        const double listingSeconds = secondsSince (start);
        std::printf ("\nreversing the weighting of %d libraries: %.3f s, then the whole-library listing: %.3f s\n", reversed.size(),
                     changeSeconds, listingSeconds);
        controller.setFacetWeighting (weighting, "Library");
    }

    // New libraries all get the same weighting, so in most files every library has one: the
    // listing then merges the records of all of them. Read anew on the bench's connection, then
    // the weightings are put back as the file had them.
    {
        other->execute ("CREATE TEMP TABLE benchweighting AS SELECT recid, weighting FROM Vorlanrdb_Library");
        other->execute ("UPDATE Vorlanrdb_Library SET weighting = 0");
        QLLibraryOrderCache order;
        start = juce::Time::getHighResolutionTicks();
        order.update (other, controller.tablePrefix);
        const double mergedSeconds = secondsSince (start);
        const auto listed = order.getOrder().size();
        std::vector<int> sorted;
        start = juce::Time::getHighResolutionTicks();

        if (auto statement = other->prepare ("SELECT m.recid FROM Vorlanmetadata m LEFT JOIN Vorlanrdb_Library l ON m._LibraryLink = l.recid "
                                             "ORDER BY l.weighting, m.Volume DESC, m.Track"); statement != nullptr && statement->execute().isEmpty())
            for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                sorted.push_back (sqliteRowGetInt (row, 0));

        const double sortedSeconds = secondsSince (start);
        std::printf ("every library of one weighting: the whole-library listing read anew: %.3f s (%zu ids); "
                     "the ordering select: %.3f s (%zu rows)\n", mergedSeconds, listed, sortedSeconds, sorted.size());
        other->execute ("UPDATE Vorlanrdb_Library SET weighting = (SELECT weighting FROM benchweighting b "
                        "WHERE b.recid = Vorlanrdb_Library.recid)");
        other->execute ("DROP TABLE benchweighting");
    }

    return true;
}
}

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], "--raw-queries") == 0)
        return rawQueriesAlone (juce::File (QLUTF8Text::toString (argv[2])));

    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<int> counts;

    for (int i = 1; i < argc; ++i)
        counts.push_back (juce::jmax (1, QLUTF8Text::toString (argv[i]).getIntValue()));

    if (counts.empty())
        counts = { 100000, 1000000 };

    const auto support = qlbench::runFolder ("qlbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();
    app->v5Prefs.setProperty ("useLibraryWeighting", true, nullptr);

    int outcome = 0;

    for (const auto count : counts)
        if (! benchLibrary (count))
            outcome = 1;

    app = nullptr;
    support.deleteRecursively();
    return outcome;
}
