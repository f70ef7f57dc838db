// Times a file-scan import of short WAV files through QLFileScannerDialog (producer, pool of scan
// jobs and the database adder inside one transaction) and, in the same run, its two halves alone:
// QLAudioScanner::getMetadata over the same files on a pool of as many threads as the import's
// own pool (the fair reference; on one thread beside it), and the record writer (addRecord inside
// one BEGIN/END) over the records that gives. Prints records per second for each and the ratio of
// the whole run's time to the slower half's. Then getMetadata over FLAC files with Vorbis comments,
// over MP3 files with ID3v2 tags and over as many of the WAV files, on 1 and 4 threads: a scan's
// readers should scale alike. The reading threads are kept from one timed read to the next, as a
// scan's pool keeps its threads from one file to the next. With "mixed" the imported folders hold
// WAV, FLAC and MP3 files in turn (the FLAC and MP3 files copies of one tagged file each), else
// WAV files alone.
//
//   xvfb-run -a bench_import_scan [files] [folders] [flac and mp3 files] [wav|mixed]
//   (default 10000 in 100, 2000, wav)

#include "QLTestSupport.h"
#include "ThreadTimes.h"
#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/text/QLUTF8Text.h"
#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "platform/threads/QLProcessorCount.h"
#include "scripting/mainstate/QLLua.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
const char* const importBenchTemplate = R"LUA(
databaseOptions = { templates = { Music = {} } }
function databaseOptions:buildTable (name)
    createField ("Description")
    createField ("Category")
    createField ("Library")
end
function databaseOptions:getIndexes (name) return { "Description" } end
function databaseOptions:buildNormaledTables (name) end
function databaseOptions:buildIXMLFields () end
)LUA";


double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void writeBenchWav (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.2f * (float) std::sin (i * 0.03));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** A short stereo FLAC file. */
void writeBenchFlac (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> buffer (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.2f * (float) std::sin (i * 0.03 * (c + 1)));
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 5));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** Vorbis comments on every file, as a tagging program leaves them (metaflac, many files a call). */
bool tagFlacFiles (const juce::Array<juce::File>& files)
{
    juce::StringArray tags { "--set-tag=TITLE=Door slam, heavy wooden door", "--set-tag=ARTIST=Field Recordings",
                             "--set-tag=ALBUM=Doors and Hatches", "--set-tag=GENRE=Foley",
                             "--set-tag=DESCRIPTION=Heavy wooden door slammed shut in a stone hallway, long tail",
                             "--set-tag=PERFORMER=Sound Team", "--set-tag=RETAIL DATE=2024-05-01",
                             "--set-tag=CHAPTER000=00:00:00.000", "--set-tag=CHAPTER000NAME=Slam",
                             "--set-tag=CHAPTER001=00:00:00.050", "--set-tag=CHAPTER001NAME=Tail" };
    for (int first = 0; first < files.size(); first += 200)
    {
        juce::StringArray command { "metaflac", "--no-utf8-convert" };
        command.addArray (tags);
        for (int i = first; i < juce::jmin (files.size(), first + 200); ++i)
            command.add (files[i].getFullPathName());
        juce::ChildProcess metaflac;
        if (! metaflac.start (command) || ! metaflac.waitForProcessToFinish (120000) || metaflac.getExitCode() != 0)
            return false;
    }
    return true;
}

/** A short stereo MP3 file with an ID3v2.3 tag of the usual frames, made by ffmpeg. */
bool writeBenchMp3 (const juce::File& file)
{
    juce::ChildProcess ffmpeg;
    return ffmpeg.start ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1:sample_rate=44100",
                           "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "3",
                           "-metadata", "title=Door slam, heavy wooden door", "-metadata", "artist=Field Recordings",
                           "-metadata", "album=Doors and Hatches", "-metadata", "genre=Foley",
                           "-metadata", "comment=Heavy wooden door slammed shut in a stone hallway, long tail",
                           "-metadata", "date=2024", "-metadata", "track=7", "-metadata", "RETAIL DATE=2024-05-01",
                           file.getFullPathName() })
        && ffmpeg.waitForProcessToFinish (60000) && ffmpeg.getExitCode() == 0 && file.getSize() > 0;
}

/** Threads kept for every timed read, as a scan's pool keeps its threads for the whole scan: a
    thread made for each run pays, within the run, for what a reading thread builds once (its
    allocator cache, its copies of the reader hooks and of the record keys it has met). */
class KeptThreads
{
public:
    explicit KeptThreads (int count)
    {
        for (int t = 0; t < count; ++t)
            threads.emplace_back ([this] { serve(); });
    }
    ~KeptThreads()
    {
        {
            std::lock_guard<std::mutex> hold (lock);
            quitting = true;
        }
        wake.notify_all();
        for (auto& thread : threads)
            thread.join();
    }
    /** Runs `job` on `count` of the kept threads (at most as many as were made) and on the
        caller, and returns when all have. */
    void run (int count, const std::function<void()>& job)
    {
        {
            std::lock_guard<std::mutex> hold (lock);
            current = &job;
            wanted = std::min (count, (int) threads.size());
            taken = 0;
            finished = 0;
            ++generation;
        }
        wake.notify_all();
        job();
        std::unique_lock<std::mutex> hold (lock);
        done.wait (hold, [&] { return finished == wanted; });
        current = nullptr;
    }

private:
    void serve()
    {
        std::uint64_t seen = 0;
        for (;;)
        {
            const std::function<void()>* job = nullptr;
            {
                std::unique_lock<std::mutex> hold (lock);
                wake.wait (hold, [&] { return quitting || (generation != seen && taken < wanted); });
                if (quitting)
                    return;
                seen = generation;
                ++taken;
                job = current;
            }
            (*job)();
            {
                std::lock_guard<std::mutex> hold (lock);
                ++finished;
            }
            done.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable wake, done;
    std::vector<std::thread> threads;
    const std::function<void()>* current = nullptr;
    std::uint64_t generation = 0;
    int wanted = 0, taken = 0, finished = 0;
    bool quitting = false;
};

/** Seconds of getMetadata over the files on `threads` threads (the caller and kept ones) taking
    them in turn; the threads' processor seconds together in `processorSeconds`, when given. */
double readOnThreads (KeptThreads& kept, const juce::Array<juce::File>& files, int threads, std::vector<boost::shared_ptr<QLCFDictionary>>* records = nullptr,
                      double* processorSeconds = nullptr)
{
    if (records != nullptr)
        records->assign ((size_t) files.size(), nullptr);
    std::atomic<int> next { 0 };
    std::atomic<double> processorMs { 0.0 };
    const auto read = [&]
    {
        const double startMs = qlbench::threadProcessorMs();
        for (int i = next++; i < files.size(); i = next++)
        {
            auto record = QLAudioScanner (files.getReference (i)).getMetadata();
            if (records != nullptr)
                (*records)[(size_t) i] = std::move (record);
        }
        const double spent = qlbench::threadProcessorMs() - startMs;
        for (double seen = processorMs.load(); ! processorMs.compare_exchange_weak (seen, seen + spent);) {}
    };
    const auto start = std::chrono::steady_clock::now();
    kept.run (threads - 1, read);
    if (processorSeconds != nullptr)
        *processorSeconds = processorMs.load() / 1000.0;
    return secondsSince (start);
}

/** The processor time of the run's threads, by name, and their time runnable but waiting for a
    processor: read every few milliseconds while the run lasts (its threads are gone by its end). */
class RunThreadTimes
{
public:
    RunThreadTimes() : sampler ([this] { while (! stopped) { sample(); std::this_thread::sleep_for (std::chrono::milliseconds (20)); } }) {}

    ~RunThreadTimes()
    {
        stopped = true;
        sampler.join();
    }

    /** "name X s on a processor, Y s waiting for one" for each name, threads of a name summed. */
    std::string summary()
    {
        const std::lock_guard<std::mutex> held (lock);
        std::map<std::string, std::pair<double, double>> byName;
        for (auto& [thread, times] : last)
        {
            auto& sum = byName[times.name];
            sum.first += times.runMs / 1000.0;
            sum.second += times.waitMs / 1000.0;
        }
        std::string text;
        for (auto& [name, sum] : byName)
        {
            char line[160];
            std::snprintf (line, sizeof (line), "%s%s %.2f s on a processor, %.2f s waiting for one", text.empty() ? "" : "; ",
                           name.c_str(), sum.first, sum.second);
            text += line;
        }
        return text;
    }

private:
    struct Times { std::string name; double runMs = 0, waitMs = 0; };

    void sample()
    {
        auto* tasks = ::opendir ("/proc/self/task");
        if (tasks == nullptr)
            return;
        while (auto* entry = ::readdir (tasks))
        {
            const auto thread = (pid_t) std::atoi (entry->d_name);
            if (thread <= 0)
                continue;
            auto known = last.find (thread);
            std::string name;
            if (known != last.end())
                name = known->second.name;
            else if (auto* file = std::fopen (("/proc/self/task/" + std::string (entry->d_name) + "/comm").c_str(), "r"))
            {
                char comm[64] = {};
                if (std::fgets (comm, sizeof (comm), file) != nullptr)
                    name = std::string (comm, std::strcspn (comm, "\n"));
                std::fclose (file);
            }
            if (name != "dbadder" && name != "ScanningThread" && name != "Pool")
                continue;
            double run = 0, wait = 0;
            if (qlbench::readSchedStat (thread, run, wait))
            {
                const std::lock_guard<std::mutex> held (lock);
                last[thread] = { name, run, wait };
            }
        }
        ::closedir (tasks);
    }

    std::mutex lock;
    std::map<pid_t, Times> last;
    std::atomic<bool> stopped { false };
    std::thread sampler;
};

std::unique_ptr<QLSQLiteController> freshLibrary (const juce::String& name)
{
    auto controller = std::make_unique<QLSQLiteController>();
    if (controller->createDatabase (name, "", false).failed())
        return nullptr;
    return controller;
}
}

int main (int argc, char** argv)
{
    const int fileCount = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 10000;
    const int folderCount = argc > 2 ? juce::jmax (1, atoi (argv[2])) : 100;
    const int flacCount = argc > 3 ? juce::jmax (1, atoi (argv[3])) : 2000;
    const bool mixed = argc > 4 && QLUTF8Text::toString (argv[4]) == "mixed";

    qltest::prepareXServer();
    juce::ScopedJuceInitialiser_GUI gui;
    const auto root = juce::File::createTempFile ("qlimportbench");
    root.createDirectory();
    QLApplication::setSupportFolderOverride (root.getChildFile ("Support"));
    {
        auto app = QLApplication::getInstance();
        QLMetadataChunkReaders::install();
        if (QLLua::getInstance()->runString (importBenchTemplate) != 0)
        {
            std::fprintf (stderr, "template script failed\n");
            return 1;
        }

        // One tagged FLAC and one MP3 file, copied wherever a folder holds those kinds.
        const auto templates = root.getChildFile ("Templates");
        templates.createDirectory();
        const auto flacTemplate = templates.getChildFile ("take.flac");
        const auto mp3Template = templates.getChildFile ("take.mp3");
        writeBenchFlac (flacTemplate, 4800);
        if (! tagFlacFiles ({ flacTemplate }) || ! writeBenchMp3 (mp3Template))
        {
            std::fprintf (stderr, "metaflac or ffmpeg failed\n");
            return 1;
        }

        const auto library = root.getChildFile ("Library");
        juce::Array<juce::File> files;
        for (int i = 0; i < fileCount; ++i)
        {
            auto folder = library.getChildFile ("Folder " + juce::String (i % folderCount));
            folder.createDirectory();
            const int kind = mixed ? i % 3 : 0;
            auto file = folder.getChildFile ("take" + juce::String (i) + (kind == 0 ? ".wav" : kind == 1 ? ".flac" : ".mp3"));
            if (kind == 0)
                writeBenchWav (file, 4800);
            else
                (kind == 1 ? flacTemplate : mp3Template).copyFileTo (file);
            files.add (file);
        }
        juce::Logger::setCurrentLogger (nullptr);

        // The whole import run.
        auto runLibrary = freshLibrary ("BenchRun");
        // The program has its display, its fonts and a window on the screen by the time a user
        // starts a scan: the run's progress window is not the process's first window here either.
        {
            juce::AlertWindow first ("Scanning", "Items Remaining in Queue:0", juce::MessageBoxIconType::NoIcon);
            first.addToDesktop (0);
        }
        auto start = std::chrono::steady_clock::now();
        std::string runThreads;
        {
            RunThreadTimes times;
            QLFileScannerDialog dialog (runLibrary.get(), { library.getFullPathName() }, false);
            dialog.runScan();
            runThreads = times.summary();
        }
        const double runSeconds = secondsSince (start);
        const int imported = runLibrary->getTotalRecordCount();
        runLibrary.reset();

        // The gateway alone: on as many threads as the import reads on (the import's half), and
        // on one thread, the reference this figure was first given.
        const int poolThreads = juce::jmax (2, juce::jmin (6, qlUsableProcessorCount()));
        KeptThreads readers (juce::jmax (3, poolThreads - 1));
        std::vector<boost::shared_ptr<QLCFDictionary>> records;
        const double readSeconds = readOnThreads (readers, files, poolThreads, &records);
        const double oneThreadReadSeconds = readOnThreads (readers, files, 1);

        // The writer alone, over the same records.
        auto writerLibrary = freshLibrary ("BenchWriter");
        start = std::chrono::steady_clock::now();
        const double writerProcessorStart = qlbench::threadProcessorMs();
        writerLibrary->beginTransaction();
        for (auto& record : records)
            if (record != nullptr)
                writerLibrary->addRecord (record, false, 0, false);
        writerLibrary->endTransaction();
        const double writeSeconds = secondsSince (start);
        const double writeProcessorSeconds = (qlbench::threadProcessorMs() - writerProcessorStart) / 1000.0;
        writerLibrary.reset();

        const double slower = juce::jmax (readSeconds, writeSeconds);
        const double slowerOneThread = juce::jmax (oneThreadReadSeconds, writeSeconds);
        std::printf ("files %d (%s) in %d folders, imported %d, pool threads %d, processors usable %d\n", fileCount,
                     mixed ? "WAV, FLAC and MP3 in turn" : "WAV", folderCount, imported, poolThreads, qlUsableProcessorCount());
        std::printf ("whole run:        %8.0f records/s (%.2f s)\n", imported / runSeconds, runSeconds);
        std::printf ("  its threads: %s\n", runThreads.c_str());
        std::printf ("getMetadata, %d threads:%8.0f records/s (%.2f s); on one thread %8.0f records/s (%.2f s)\n", poolThreads,
                     fileCount / readSeconds, readSeconds, fileCount / oneThreadReadSeconds, oneThreadReadSeconds);
        std::printf ("writer alone:     %8.0f records/s (%.2f s, %.2f s on a processor)\n", fileCount / writeSeconds, writeSeconds,
                     writeProcessorSeconds);
        std::printf ("run / slower half: %.2f (the reading half on %d threads; %.2f with it on one thread)\n", runSeconds / slower,
                     poolThreads, runSeconds / slowerOneThread);

        // FLAC and MP3 beside WAV, 1 and 4 threads: no format's reader may hold the others up.
        const auto flacFolder = root.getChildFile ("Flac");
        const auto mp3Folder = root.getChildFile ("Mp3");
        flacFolder.createDirectory();
        mp3Folder.createDirectory();
        juce::Array<juce::File> flacFiles, wavFiles, mp3Files;
        for (int i = 0; i < flacCount; ++i)
        {
            auto file = flacFolder.getChildFile ("take" + juce::String (i) + ".flac");
            writeBenchFlac (file, 4800);
            flacFiles.add (file);
            mp3Files.add (mp3Folder.getChildFile ("take" + juce::String (i) + ".mp3"));
            mp3Template.copyFileTo (mp3Files.getLast());
        }
        for (int i = 0; wavFiles.size() < flacCount && i < files.size() * 3; ++i)
            if (files[i % files.size()].hasFileExtension ("wav"))
                wavFiles.add (files[i % files.size()]);
        if (! tagFlacFiles (flacFiles))
        {
            std::fprintf (stderr, "metaflac failed\n");
            return 1;
        }
        auto check = QLAudioScanner (flacFiles[0]).getMetadata();
        if (check == nullptr || check->getString ("TrackTitle").isEmpty() || check->getString ("VORB_CHAPTERS").isEmpty())
            std::printf ("the FLAC files' comments were not read\n");
        check = QLAudioScanner (mp3Files[0]).getMetadata();
        if (check == nullptr || check->getString ("TrackTitle").isEmpty() || check->getInt ("SampleRate") != 44100)
            std::printf ("the MP3 files' tags were not read\n");
        for (const auto* kind : { "FLAC", "MP3", "WAV" })
        {
            const auto& set = juce::String (kind) == "FLAC" ? flacFiles : juce::String (kind) == "MP3" ? mp3Files : wavFiles;
            readOnThreads (readers, set, 4);   // the files in the page cache for both
            // The best of two runs each, with the processor time that run took: when four threads
            // are slower than their share, this tells waits (the same processor time a file) from
            // each file's work growing dearer beside the others (a shared cache, the kernel's locks).
            double one = 0, four = 0, oneProcessor = 0, fourProcessor = 0;
            for (int run = 0; run < 2; ++run)
            {
                double processor = 0;
                const double seconds = readOnThreads (readers, set, 1, nullptr, &processor);
                if (run == 0 || seconds < one)
                    std::tie (one, oneProcessor) = std::make_pair (seconds, processor);
                const double fourSeconds = readOnThreads (readers, set, 4, nullptr, &processor);
                if (run == 0 || fourSeconds < four)
                    std::tie (four, fourProcessor) = std::make_pair (fourSeconds, processor);
            }
            std::printf ("getMetadata of %d %s files: 1 thread %8.0f files/s, 4 threads %8.0f files/s, %.2fx; processor a file %.1f / %.1f us\n",
                         set.size(), kind, set.size() / one, set.size() / four, one / four, 1.0e6 * oneProcessor / set.size(),
                         1.0e6 * fourProcessor / set.size());
        }
    }
    QLApplication::setSupportFolderOverride ({});
    root.deleteRecursively();
    return 0;
}
