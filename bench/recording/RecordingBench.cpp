// Two measurements of audition I/O.
//
// Recording: feeds QLWriteAudioOutput from a thread paced like a 96 kHz sound card (512-frame
// blocks of stereo, 32-bit files) for the given time, with the writer thread stalled once a
// minute, for 0.5, 1, 2 and 5 s in turn, and prints the worst and mean writeOutput time, the
// heap allocations made inside writeOutput, the dropped blocks and the audio they held, and the
// time the writer needs to finish, beside writing the same audio straight through a WAV writer.
// A second, short recording stalls its writer for 12 s, longer than any ring should be, and
// prints what it lost.
//
// Streamed audition: serves a 50 MiB WAV file from a loopback server and prints, for 10 random
// seeks, the requests and bytes each seek fetched and the time to its first decoded block,
// beside the same seeks in the local file.
//
//   bench_recording [seconds]    (default 600)

#include "app/preferences/QLApplication.h"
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
#include <vector>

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

/** A stall of the writer thread: once atBlock blocks have been fed, it stays away from its ring
    for ms milliseconds. */
struct BenchStall
{
    long atBlock;
    int ms;
};

struct BenchRecordingFigures
{
    long blocks = 0, dropped = 0, stalls = 0;
    double worst = 0.0, total = 0.0, stalledSeconds = 0.0, fedSeconds = 0.0, finishMs = 0.0;
    double ringSeconds = 0.0, reportedLostSeconds = 0.0;
};

juce::AudioBuffer<float> benchSineBlock()
{
    juce::AudioBuffer<float> block (2, benchBlock);
    for (int i = 0; i < benchBlock; ++i)
        block.setSample (0, i, 0.25f * std::sin ((float) i * 0.01f)), block.setSample (1, i, -block.getSample (0, i));
    return block;
}

/** One paced recording with the given stalls, in order. */
BenchRecordingFigures benchPacedRecording (const juce::File& file, double seconds, const std::vector<BenchStall>& stallList)
{
    const auto block = benchSineBlock();

    BenchRecordingFigures figures;
    figures.blocks = (long) (seconds * benchRate / benchBlock);
    std::atomic<long> fed { 0 };
    std::atomic<long> stalls { 0 };
    std::atomic<int> stalledMs { 0 };

    auto output = std::make_unique<QLWriteAudioOutput> (file, benchRate, juce::ValueTree(), false, 32, 0, [&]
    {
        // The disk stops answering: the writer thread stays away from its ring meanwhile.
        const auto next = (size_t) stalls.load();
        if (next < stallList.size() && fed.load() >= stallList[next].atBlock)
        {
            ++stalls;
            stalledMs += stallList[next].ms;
            juce::Thread::sleep (stallList[next].ms);
        }
    });

    const double blockSeconds = benchBlock / benchRate;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (long n = 0; n < figures.blocks; ++n)
    {
        const double due = start + n * blockSeconds * 1000.0;
        while (juce::Time::getMillisecondCounterHiRes() < due)
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        const auto t0 = juce::Time::getHighResolutionTicks();
        benchInsideWrite = true;
        const bool ok = output->writeOutput (block.getArrayOfReadPointers(), benchBlock, 2);
        benchInsideWrite = false;
        const double us = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0) * 1.0e6;
        figures.worst = juce::jmax (figures.worst, us);
        figures.total += us;
        figures.dropped += ok ? 0 : 1;
        ++fed;
    }
    const auto fedEnd = juce::Time::getMillisecondCounterHiRes();
    figures.ringSeconds = output->getRingFrames() / benchRate;
    figures.reportedLostSeconds = output->getLostSeconds();
    output.reset();
    const auto finished = juce::Time::getMillisecondCounterHiRes();

    figures.stalls = stalls.load();
    figures.stalledSeconds = stalledMs.load() / 1000.0;
    figures.fedSeconds = (fedEnd - start) / 1000.0;
    figures.finishMs = finished - fedEnd;
    return figures;
}

void benchRecording (const juce::File& folder, double seconds)
{
    // Once a minute of audio the disk stops answering, for 0.5, 1, 2 and 5 s in turn.
    const long blocksPerMinute = (long) (60.0 * benchRate / benchBlock);
    const int stallMs[] = { 500, 1000, 2000, 5000 };
    std::vector<BenchStall> stallList;
    for (long minute = 1; minute * 60.0 < seconds; ++minute)
        stallList.push_back ({ minute * blocksPerMinute, stallMs[(minute - 1) % 4] });
    const auto figures = benchPacedRecording (folder.getChildFile ("bench.wav"), seconds, stallList);

    const auto direct0 = juce::Time::getMillisecondCounterHiRes();
    {
        const auto block = benchSineBlock();
        juce::WavAudioFormat wav;
        const auto file = folder.getChildFile ("direct.wav");
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), benchRate, 2, 32, {}, 0));
        for (long n = 0; n < figures.blocks; ++n)
            writer->writeFromAudioSampleBuffer (block, 0, benchBlock);
    }
    const auto direct1 = juce::Time::getMillisecondCounterHiRes();

    std::printf ("recording: %ld blocks of %d frames at %.0f Hz (%.0f s), ring of %.2f s, %ld stalls of 0.5, 1, 2 and 5 s in turn (%.1f s stalled)\n",
                 figures.blocks, benchBlock, benchRate, seconds, figures.ringSeconds, figures.stalls, figures.stalledSeconds);
    std::printf ("  writeOutput worst %.1f us, mean %.2f us, allocations inside %ld, dropped blocks %ld (%.2f s of audio; the writer reports %.2f s lost)\n",
                 figures.worst, figures.total / (double) juce::jmax (1L, figures.blocks), benchWriteAllocations.load(),
                 figures.dropped, figures.dropped * benchBlock / benchRate, figures.reportedLostSeconds);
    std::printf ("  paced feed %.1f s, writer finished %.1f ms after the last block; straight WAV writer %.1f ms for the same audio\n",
                 figures.fedSeconds, figures.finishMs, direct1 - direct0);

    // A stall longer than the ring: 12 s from the 2nd second of a 20 s recording.
    const long stallAt = (long) (2.0 * benchRate / benchBlock);
    const auto overlong = benchPacedRecording (folder.getChildFile ("overlong.wav"), 20.0, { { stallAt, 12000 } });
    std::printf ("overlong stall: %ld blocks (20 s), %ld stall of %.1f s: dropped blocks %ld (%.2f s of audio; the writer reports %.2f s lost)\n",
                 overlong.blocks, overlong.stalls, overlong.stalledSeconds, overlong.dropped, overlong.dropped * benchBlock / benchRate,
                 overlong.reportedLostSeconds);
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
