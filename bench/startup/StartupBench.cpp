// Starts the program on a library of 100,000 records and prints the time from launch to the
// first painted results, beside the time the controller takes to list the same library alone
// (whereAll), in the same run. The limit it is measured against: the same launch over an empty
// library until its window shows (what every launch costs), plus opening the file on a connection
// of its own and reading the first screen of rows raw. Run on an X display (Xvfb), pinned to free
// cores:
//
//   taskset -c 0-1 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bench_startup [records] [launches]
//
// QL_STARTUP_BENCH_PROGRAM=<path of another build's program> times that build instead.
//
// "Painted results" is measured on the screen: calibration launches over an empty library,
// twice over the full one and once over a small one with the same first records give the pixels
// of the first screen's rows (what the full library shows alike each time, and the small one
// too: not the count or the scroll bar, which follow the whole list); each timed launch polls those pixels until they show,
// or gives -1 after 30 s. The area is read with XGetImage every 2 ms, so the figure is good to a few milliseconds.
// Each timed launch of the full library then runs 4 s more, and the longest gap of the program's
// message loop in that time (what the library's reads left for the window) is given beside it,
// with the longest wake-up of two plain threads doing what the loop's 5 ms timer does at the same
// time: what the machine's load alone leaves of it.

#include "app/preferences/QLApplication.h"
#include "BenchSupport.h"
#include "ThreadTimes.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib after the framework's headers: its macros would break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace
{
const char* const startupBenchTemplate = R"LUA(
databaseOptions = { templates = { Bench = {} } }
function databaseOptions:buildTable (name)
    createField ("Description") createField ("Library") createField ("Category")
end
function databaseOptions:getIndexes (name) return { "Description" } end
function databaseOptions:buildNormaledTables (name) end
function databaseOptions:buildIXMLFields () end
)LUA";

double msSince (juce::int64 start)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
}

bool writeLibrary (const juce::String& name, int records)
{
    QLSQLiteController library;
    if (library.createDatabase (name, "Bench", false).failed())
        return false;

    library.getDatabase()->beginTransaction();
    for (int i = 0; i < records; ++i)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        const auto folder = "/Sounds/Lib" + juce::String (i % 10) + "/Folder" + juce::String (i % 500);
        record->setString (folder + "/sound" + juce::String (i) + ".wav", "FilePath");
        record->setString ("sound" + juce::String (i) + ".wav", "Filename");
        record->setString (folder, "Pathname");
        record->setString ("Door slam " + juce::String (i) + ", heavy wooden door in a stone corridor", "Description");
        record->setString ("Library " + juce::String (i % 10), "Library");
        record->setString ("DOORS", "Category");
        if (library.addRecord (record, false, 0, false) < 1)
            return false;
    }
    library.getDatabase()->endTransaction();
    return true;
}

/** What showing the first screen of a library needs at the least, in ms: opening the file on a
    connection of its own, the first rows' ids in the order a library without a Library facet
    lists its records (record-id order) and those rows' records. */
double rawFirstScreen (const juce::File& file)
{
    const auto start = juce::Time::getHighResolutionTicks();
    QLSQLite db;

    if (db.open (file.getFullPathName(), false).isNotEmpty())
        return -1.0;

    std::vector<int> ids;
    if (auto statement = db.prepare ("SELECT recid FROM Vorlanmetadata "
                                     "ORDER BY recid LIMIT 60");
        statement != nullptr && statement->execute().isEmpty())
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            ids.push_back (sqliteRowGetInt (row, 0));

    size_t fields = 0;
    if (auto statement = db.prepare ("SELECT * FROM Vorlanmetadata WHERE recid = ?1"))
        for (const auto id : ids)
        {
            statement->bindInt (1, id);
            if (statement->execute().isEmpty())
                for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                    fields += row.size();
        }

    return fields > 0 ? msSince (start) : -1.0;
}

/** The program on the bench's home, started with posix_spawn and killed when it is left. */
struct BenchProgram
{
    BenchProgram (const juce::File& home, const juce::StringArray& extraEnvironment = {}, const char* programPath = nullptr)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0 && std::strncmp (*e, "XDG_RUNTIME_DIR=", 16) != 0
                && std::strncmp (*e, "QL_COMMON_APPDATA=", 18) != 0)
                env.push_back (*e);
        env.push_back ("HOME=" + home.getFullPathName().toStdString());
        env.push_back ("XDG_RUNTIME_DIR=" + home.getFullPathName().toStdString());
        env.push_back ("QL_COMMON_APPDATA=" + home.getChildFile ("common").getFullPathName().toStdString());
        for (const auto& entry : extraEnvironment)
            env.push_back (entry.toStdString());

        // QL_STARTUP_BENCH_PROGRAM starts another build of the program on the same libraries.
        const auto* other = std::getenv ("QL_STARTUP_BENCH_PROGRAM");
        std::string program = programPath != nullptr ? programPath : other != nullptr && *other != 0 ? other : QL_BENCH_PROGRAM;
        std::vector<char*> argv { program.data(), nullptr }, envp;
        for (auto& e : env) envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        started = juce::Time::getHighResolutionTicks();
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~BenchProgram()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGINT);
        for (int i = 0; i < 400; ++i)
        {
            if (::waitpid (pid, nullptr, WNOHANG) == pid)
                return;
            juce::Thread::sleep (25);
        }
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }

    pid_t pid = -1;
    juce::int64 started = 0;
};

/** The screen's pixels in an area, as 32-bit values. */
std::vector<unsigned long> readArea (Display* display, juce::Rectangle<int> area)
{
    std::vector<unsigned long> pixels;
    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;

    pixels.reserve ((size_t) (area.getWidth() * area.getHeight()));
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            pixels.push_back (XGetPixel (image, x, y));
    XDestroyImage (image);
    return pixels;
}

/** The pixels two launches showed alike and a screen before them did not: what a launch painted,
    with what changes between launches (a clock, a path) left out. */
struct PaintedMarks
{
    juce::Rectangle<int> area;
    std::vector<size_t> indices;        // into a reading of `area`
    std::vector<unsigned long> pixels;  // what each of them shows

    static PaintedMarks find (const std::vector<unsigned long>& before, const std::vector<unsigned long>& first,
                              const std::vector<unsigned long>& second, juce::Rectangle<int> screen,
                              const std::vector<unsigned long>* alikeIn = nullptr)
    {
        PaintedMarks marks;
        std::vector<juce::Point<int>> points;
        for (int y = 0; y < screen.getHeight(); ++y)
            for (int x = 0; x < screen.getWidth(); ++x)
            {
                const auto i = (size_t) (y * screen.getWidth() + x);
                if (i < before.size() && i < first.size() && i < second.size() && first[i] == second[i] && before[i] != first[i]
                    && (alikeIn == nullptr || (i < alikeIn->size() && (*alikeIn)[i] == first[i])))
                {
                    points.push_back ({ x, y });
                    marks.area = marks.area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : marks.area.getUnion ({ x, y, 1, 1 });
                }
            }
        for (auto& point : points)
        {
            marks.indices.push_back ((size_t) ((point.y - marks.area.getY()) * marks.area.getWidth() + (point.x - marks.area.getX())));
            marks.pixels.push_back (first[(size_t) (point.y * screen.getWidth() + point.x)]);
        }
        return marks;
    }

    /** True when a reading of `area` shows every mark. */
    bool shownIn (const std::vector<unsigned long>& reading) const
    {
        if (indices.empty() || reading.size() < (size_t) (area.getWidth() * area.getHeight()))
            return false;
        for (size_t i = 0; i < indices.size(); ++i)
            if (reading[indices[i]] != pixels[i])
                return false;
        return true;
    }
};

/** Waits for the program's log to show the library and the window to settle, then reads the
    whole screen. */
std::vector<unsigned long> settledScreen (Display* display, const juce::File& log, juce::Rectangle<int> screen)
{
    for (int i = 0; i < 2000 && ! log.loadFileAsString().contains ("Open Database:"); ++i)
        juce::Thread::sleep (20);
    juce::Thread::sleep (3000);
    return readArea (display, screen);
}

void setLastLibrary (const juce::File& support, const juce::String& name)
{
    QLApplication::setSupportFolderOverride (support);
    {
        auto app = QLApplication::getInstance();
        app->setPreference ("lastOpenedDB", name);
    }
    QLApplication::setSupportFolderOverride ({});
    support.getChildFile (".crashfile").deleteFile();
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int records = argc > 1 ? juce::jmax (10, QLUTF8Text::toString (argv[1]).getIntValue()) : 100000;
    const int launches = argc > 2 ? juce::jmax (1, QLUTF8Text::toString (argv[2]).getIntValue()) : 5;
    // A library whose first records are the full one's: more than a window shows, fewer than a
    // first screen holds.
    const int smallRecords = 200;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::printf ("no X display\n");
        return 1;
    }
    const juce::Rectangle<int> screen (0, 0, DisplayWidth (display, DefaultScreen (display)),
                                       DisplayHeight (display, DefaultScreen (display)));

    // QL_STARTUP_BENCH_HOME=<folder> keeps the bench's home there and its libraries from one run
    // to the next (written when missing; the record count is then the first run's).
    const auto keptHome = juce::SystemStats::getEnvironmentVariable ("QL_STARTUP_BENCH_HOME", {});
    const auto home = juce::File::isAbsolutePath (keptHome) ? juce::File (keptHome)
                    : qlbench::runFolder ("qlstartupbench");
    const auto support = home.getChildFile (".config/REVedoDuru");
    const auto log = home.getChildFile (".config/Quillon/QuillonLog.txt");
    support.createDirectory();

    std::vector<double> listings, firstScreens;
    {
        QLApplication::setSupportFolderOverride (support);
        auto app = QLApplication::getInstance();
        if (QLLua::getInstance()->runString (startupBenchTemplate) != 0)
            return 1;

        auto start = juce::Time::getHighResolutionTicks();
        const bool written = QLSQLiteController::getDatabasesFolder().getChildFile ("Small.sqlite").existsAsFile();
        if (! written && (! writeLibrary ("Bench", records) || ! writeLibrary ("Empty", 0) || ! writeLibrary ("Small", smallRecords)))
        {
            std::printf ("writing the libraries failed\n");
            return 1;
        }
        std::printf ("library of %d records written in %.1f s\n", records, msSince (start) / 1000.0);

        QLSQLiteController library;
        if (library.selectDatabase ("Bench").failed())
            return 1;
        for (int i = 0; i < launches; ++i)
        {
            start = juce::Time::getHighResolutionTicks();
            library.whereAll();
            listings.push_back (msSince (start));
        }
        if (library.recordCount() != records)
            std::printf ("whereAll listed %d records\n", library.recordCount());

        const auto file = QLSQLiteController::getDatabasesFolder().getChildFile ("Bench.sqlite");
        for (int i = 0; i < launches; ++i)
            firstScreens.push_back (rawFirstScreen (file));
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // The site's Lua configuration the program reads from its support folder: the templates
    // (its scratch libraries are made from "Music and FX") and the field module.
    support.getChildFile ("prefs.lua").replaceWithText (juce::String (startupBenchTemplate)
        .replace ("templates = { Bench = {} }", "templates = { Bench = {}, [\"Music and FX\"] = {} }"));
    support.getChildFile ("fields.lua").replaceWithText ("return {}\n");

    // Calibration: the screen before the program, over the empty library (twice) and over the
    // full one (twice). Each launch is read once its log shows the library and the window has
    // settled.
    auto calibrate = [&] (const juce::String& library)
    {
        setLastLibrary (support, library);
        juce::Thread::sleep (500);
        log.deleteFile();
        BenchProgram program (home);
        return settledScreen (display, log, screen);
    };

    // A first start in a fresh support folder makes its stores and files once: it is left out.
    calibrate ("Empty");
    juce::Thread::sleep (500);
    const auto bareScreen = readArea (display, screen);
    const auto emptyScreen = calibrate ("Empty");
    const auto emptyAgain = calibrate ("Empty");
    const auto fullScreen = calibrate ("Bench");
    const auto fullAgain = calibrate ("Bench");
    const auto smallScreen = calibrate ("Small");

    // The results: what the full library shows alike in both launches, the empty one does not
    // and a small library with the same first records shows too: the rows of the first screen,
    // without what depends on the library's size (the count, the scroll bar).
    const auto results = PaintedMarks::find (emptyScreen, fullScreen, fullAgain, screen, &smallScreen);
    if (results.area.isEmpty())
    {
        std::printf ("the results never showed on the screen\n");
        XCloseDisplay (display);
        if (keptHome.isEmpty())
            home.deleteRecursively();
        return 1;
    }

    // The window over the empty library: what every launch costs whatever the library holds
    // (starting the process, making the window), the pixels of the window alike in both empty
    // launches that the screen before did not show.
    const auto window = PaintedMarks::find (bareScreen, emptyScreen, emptyAgain, screen);

    // After the first paint the program goes on for this long, while what grows with the library
    // (the whole result list, the folder list, the count) arrives; the longest stretch in which its
    // message loop answered no timer is read from the program's gap log (QL_MESSAGE_GAP_LOG).
    const double afterPaintMs = 4000.0;
    const auto gapLog = home.getChildFile ("gaps.txt");
    std::vector<double> longestGaps, beforeGaps, plainGaps, beforePlainGaps;
    const char* before = std::getenv ("QL_STARTUP_BENCH_BEFORE");
    if (before != nullptr && *before == 0)
        before = nullptr;

    auto timeLaunch = [&] (const juce::String& library, juce::Rectangle<int> watched,
                           const std::function<bool (const std::vector<unsigned long>&)>& painted,
                           std::vector<double>* gaps, std::vector<double>* plain, const char* programPath)
    {
        const bool watchGaps = gaps != nullptr;
        setLastLibrary (support, library);
        // The program's previous window must be gone before the next one is watched for.
        juce::Thread::sleep (500);
        log.deleteFile();
        gapLog.deleteFile();
        juce::StringArray environment;
        if (watchGaps)
            environment.add ("QL_MESSAGE_GAP_LOG=" + gapLog.getFullPathName());
        BenchProgram program (home, environment, programPath);
        while (msSince (program.started) < 30000.0)
        {
            if (painted (readArea (display, watched)))
            {
                const auto paintedAfter = msSince (program.started);
                if (! watchGaps)
                    return paintedAfter;

                // The gap log's clock is the monotonic one of getMillisecondCounterHiRes.
                const auto paintedAt = juce::Time::getMillisecondCounterHiRes();
                {
                    // What the machine leaves of the same wake-up meanwhile, on plain threads.
                    qlbench::PlainWakeChain chain (5);
                    juce::Thread::sleep ((int) afterPaintMs);
                    chain.stop();
                    if (plain != nullptr)
                        plain->push_back (chain.longestMs());
                }
                double longest = 0.0;
                for (const auto& line : juce::StringArray::fromLines (gapLog.loadFileAsString()))
                {
                    const auto start = line.upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
                    const auto end = line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
                    if (end > paintedAt)
                        longest = juce::jmax (longest, end - juce::jmax (start, paintedAt));
                }
                gaps->push_back (gapLog.existsAsFile() ? longest : -1.0);
                return paintedAfter;
            }
            juce::Thread::sleep (2);
        }
        return -1.0;
    };

    // QL_STARTUP_BENCH_BEFORE=<path of another build's program>: that build is timed too, its
    // launches alternating with this one's, for a before-and-after under the same load.
    std::vector<double> firstPaints, emptyPaints, beforePaints, beforeEmptyPaints;
    auto showsWindow = [&] (const auto& reading) { return window.shownIn (reading); };
    auto showsResults = [&] (const auto& reading) { return results.shownIn (reading); };
    for (int i = 0; i < launches; ++i)
    {
        emptyPaints.push_back (timeLaunch ("Empty", window.area, showsWindow, nullptr, nullptr, nullptr));
        firstPaints.push_back (timeLaunch ("Bench", results.area, showsResults, &longestGaps, &plainGaps, nullptr));
        if (before != nullptr)
        {
            beforeEmptyPaints.push_back (timeLaunch ("Empty", window.area, showsWindow, nullptr, nullptr, before));
            beforePaints.push_back (timeLaunch ("Bench", results.area, showsResults, &beforeGaps, &beforePlainGaps, before));
        }
    }

    XCloseDisplay (display);
    if (keptHome.isEmpty())
        home.deleteRecursively();

    auto median = [] (std::vector<double> values)
    {
        if (values.empty())
            return -1.0;
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    };

    std::printf ("results area %s (%d pixels); empty window area %s (%d pixels)\n", results.area.toString().toRawUTF8(),
                 (int) results.indices.size(), window.area.toString().toRawUTF8(), (int) window.indices.size());
    for (size_t i = 0; i < firstPaints.size(); ++i)
        std::printf ("launch %d: first painted results after %.0f ms; the empty library's window after %.0f ms; "
                     "whereAll alone %.1f ms; opening the file and the raw first screen %.1f ms\n",
                     (int) i + 1, firstPaints[i], emptyPaints[i], listings[i], firstScreens[i]);
    for (size_t i = 0; i < longestGaps.size(); ++i)
        std::printf ("launch %d: longest message-loop gap in the %.0f s after the first paint %.0f ms; "
                     "the same 5 ms wake-up on two plain threads meanwhile, longest %.0f ms\n",
                     (int) i + 1, afterPaintMs / 1000.0, longestGaps[i], i < plainGaps.size() ? plainGaps[i] : -1.0);
    const auto limit = median (emptyPaints) + median (firstScreens);
    std::printf ("median over %d launches: launch to first painted results %.0f ms, whereAll alone %.1f ms (%d records)\n",
                 launches, median (firstPaints), median (listings), records);
    std::printf ("the same launch over the empty library %.0f ms + opening the file and the raw first screen %.1f ms = %.0f ms: "
                 "ratio %.2f; what the library adds to a launch: %.0f ms\n",
                 median (emptyPaints), median (firstScreens), limit, median (firstPaints) / limit,
                 median (firstPaints) - median (emptyPaints));
    if (! longestGaps.empty())
        std::printf ("median longest message-loop gap after the first paint: %.0f ms (aim 50 ms)\n", median (longestGaps));
    if (! beforePaints.empty())
    {
        const auto beforeLimit = median (beforeEmptyPaints) + median (firstScreens);
        for (size_t i = 0; i < beforePaints.size(); ++i)
            std::printf ("before, launch %d: first painted results after %.0f ms; the empty library's window after %.0f ms; "
                         "longest gap after the paint %.0f ms (plain threads %.0f ms)\n", (int) i + 1, beforePaints[i],
                         beforeEmptyPaints[i], i < beforeGaps.size() ? beforeGaps[i] : -1.0,
                         i < beforePlainGaps.size() ? beforePlainGaps[i] : -1.0);
        std::printf ("before: launch to first painted results %.0f ms against %.0f + %.1f = %.0f ms: ratio %.2f; longest gap %.0f ms\n",
                     median (beforePaints), median (beforeEmptyPaints), median (firstScreens), beforeLimit,
                     median (beforePaints) / beforeLimit, median (beforeGaps));
    }
    return 0;
}
