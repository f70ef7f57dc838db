// Two measurements of audition I/O.
//
// Recording: feeds QLWriteAudioOutput from a thread paced like a 96 kHz sound card (512-frame
// blocks of stereo, 32-bit files) for the given time, with the writer thread stalled for 500 ms
// once a minute, and prints the worst and mean writeOutput time, the heap allocations made inside
// writeOutput, the dropped blocks, and the time the writer needs to finish, beside writing the
// same audio straight through a WAV writer.
//
// Streamed audition: serves a 50 MiB WAV file from a loopback server and prints, for 10 random
// seeks, the requests and bytes each seek fetched and the time to its first decoded block,
// beside the same seeks in the local file.
//
//   bench_recording [seconds]    (default 600)

#include "app/services/QLApplication.h"
#include "audition/io/QLWriteAudioOutput.h"
#include "audition/stream/CurlAuditioner.h"
#include "scripting/curl/QLLuaCurlHttpTransfer.h"

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

namespace
{
thread_local bool benchInsideWrite = false;
std::atomic<long> benchWriteAllocations { 0 };
}

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    if (benchInsideWrite)
        ++benchWriteAllocations;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (benchInsideWrite)
        ++benchWriteAllocations;
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size)
{
    if (benchInsideWrite)
        ++benchWriteAllocations;
    return __libc_realloc (block, size);
}
}

namespace
{
constexpr double benchRate = 96000.0;
constexpr int benchBlock = 512;

void benchRecording (const juce::File& folder, double seconds)
{
    juce::AudioBuffer<float> block (2, benchBlock);
    for (int i = 0; i < benchBlock; ++i)
        block.setSample (0, i, 0.25f * std::sin ((float) i * 0.01f)), block.setSample (1, i, -block.getSample (0, i));

    const long blocks = (long) (seconds * benchRate / benchBlock);
    const long blocksPerMinute = (long) (60.0 * benchRate / benchBlock);
    std::atomic<long> fed { 0 };
    std::atomic<long> stalls { 0 };
    double worst = 0.0, total = 0.0;
    long dropped = 0;

    auto output = std::make_unique<QLWriteAudioOutput> (folder.getChildFile ("bench.wav"), benchRate, juce::ValueTree(), false, 32, 0);
    output->setDrainHook ([&]
    {
        // Once a minute of audio the disk stops answering for half a second.
        if (fed.load() / blocksPerMinute > stalls.load())
        {
            ++stalls;
            juce::Thread::sleep (500);
        }
    });

    const double blockSeconds = benchBlock / benchRate;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (long n = 0; n < blocks; ++n)
    {
        const double due = start + n * blockSeconds * 1000.0;
        while (juce::Time::getMillisecondCounterHiRes() < due)
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        const auto t0 = juce::Time::getHighResolutionTicks();
        benchInsideWrite = true;
        const bool ok = output->writeOutput (block.getArrayOfReadPointers(), benchBlock, 2);
        benchInsideWrite = false;
        const double us = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0) * 1.0e6;
        worst = juce::jmax (worst, us);
        total += us;
        dropped += ok ? 0 : 1;
        ++fed;
    }
    const auto fedEnd = juce::Time::getMillisecondCounterHiRes();
    output.reset();
    const auto finished = juce::Time::getMillisecondCounterHiRes();

    const auto direct0 = juce::Time::getMillisecondCounterHiRes();
    {
        juce::WavAudioFormat wav;
        const auto file = folder.getChildFile ("direct.wav");
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), benchRate, 2, 32, {}, 0));
        for (long n = 0; n < blocks; ++n)
            writer->writeFromAudioSampleBuffer (block, 0, benchBlock);
    }
    const auto direct1 = juce::Time::getMillisecondCounterHiRes();

    std::printf ("recording: %ld blocks of %d frames at %.0f Hz (%.0f s), %ld stalls of 500 ms\n", blocks, benchBlock, benchRate,
                 seconds, stalls.load());
    std::printf ("  writeOutput worst %.1f us, mean %.2f us, allocations inside %ld, dropped blocks %ld\n", worst,
                 total / (double) juce::jmax (1L, blocks), benchWriteAllocations.load(), dropped);
    std::printf ("  paced feed %.1f s, writer finished %.1f ms after the last block; straight WAV writer %.1f ms for the same audio\n",
                 (fedEnd - start) / 1000.0, finished - fedEnd, direct1 - direct0);
}

/** Serves one file with ranges and counts what it sends. */
class BenchServer
{
public:
    explicit BenchServer (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        body.assign ((const char*) data.getData(), data.getSize());
        server.Get ("/bench.wav", [this] (const httplib::Request& request, httplib::Response& response)
        {
            ++requests;
            const auto range = juce::String (request.get_header_value ("Range")).fromFirstOccurrenceOf ("=", false, false);
            const auto first = range.upToFirstOccurrenceOf ("-", false, false).getLargeIntValue();
            const auto lastText = range.fromFirstOccurrenceOf ("-", false, false);
            const auto last = lastText.isEmpty() ? (juce::int64) body.size() - 1 : juce::jmin ((juce::int64) body.size() - 1, lastText.getLargeIntValue());
            bytes += range.isEmpty() ? (juce::int64) body.size() : last - first + 1;
            response.set_content (body, "audio/wav");
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~BenchServer()
    {
        server.stop();
        thread.join();
    }

    juce::String url() const  { return "http://127.0.0.1:" + juce::String (port) + "/bench.wav"; }

    std::atomic<int> requests { 0 };
    std::atomic<juce::int64> bytes { 0 };

private:
    std::string body;
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

void benchStreaming (const juce::File& folder)
{
    const auto file = folder.getChildFile ("stream.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
        juce::AudioBuffer<float> block (2, 4096);
        for (int i = 0; i < 4096; ++i)
            block.setSample (0, i, 0.1f * std::sin ((float) i * 0.02f)), block.setSample (1, i, 0.0f);
        const int blocks = (50 * 1024 * 1024) / (4096 * 6);
        for (int n = 0; n < blocks; ++n)
            writer->writeFromAudioSampleBuffer (block, 0, 4096);
    }

    BenchServer server (file);
    juce::WavAudioFormat wav;
    const auto open0 = juce::Time::getMillisecondCounterHiRes();
    std::unique_ptr<juce::AudioFormatReader> remote (wav.createReaderFor (
        new CurlAuditioner (server.url(), std::make_unique<QLLuaCurlHttpTransfer>()), true));
    const auto open1 = juce::Time::getMillisecondCounterHiRes();
    std::unique_ptr<juce::AudioFormatReader> local (wav.createReaderFor (file.createInputStream().release(), true));
    if (remote == nullptr || local == nullptr)
    {
        std::printf ("streaming: the file did not open\n");
        return;
    }
    std::printf ("streaming: %.1f MiB, opened over loopback in %.2f ms with %d requests, %.2f MiB\n",
                 file.getSize() / 1048576.0, open1 - open0, server.requests.load(), server.bytes.load() / 1048576.0);

    std::mt19937 random (42);
    std::uniform_int_distribution<juce::int64> where (0, remote->lengthInSamples - 1024);
    juce::AudioBuffer<float> block (2, 1024);
    for (int seek = 0; seek < 10; ++seek)
    {
        const auto frame = where (random);
        const int requestsBefore = server.requests;
        const auto bytesBefore = server.bytes.load();
        const auto r0 = juce::Time::getMillisecondCounterHiRes();
        remote->read (&block, 0, 1024, frame, true, true);
        const auto r1 = juce::Time::getMillisecondCounterHiRes();
        local->read (&block, 0, 1024, frame, true, true);
        const auto r2 = juce::Time::getMillisecondCounterHiRes();
        std::printf ("  seek %2d to frame %9lld: %d requests, %.2f MiB, first block %.2f ms (local %.3f ms)\n", seek + 1,
                     (long long) frame, server.requests - requestsBefore, (server.bytes.load() - bytesBefore) / 1048576.0,
                     r1 - r0, r2 - r1);
    }
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 600.0;
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::createTempFile ("bench-recording");
    folder.createDirectory();
    QLApplication::setSupportFolderOverride (folder.getChildFile ("support"));
    auto application = QLApplication::getInstance();

    benchStreaming (folder);
    benchRecording (folder, seconds);

    application = nullptr;
    QLApplication::setSupportFolderOverride ({});
    folder.deleteRecursively();
    return 0;
}
