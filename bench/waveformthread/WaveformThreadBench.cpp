// Times the background overview build (QLWaveformThread, with its 200 ms progress ticks on the
// message thread) beside decoding the same files alone through the same decoders and the same
// 512-frame read chain, and the archive and unarchive of the longer file's overview.
// Usage: bench_waveformthread [scale] (1.0 = a 60-minute 48 kHz 8-channel WAV and a 2-hour
// stereo WAV; 0.05 for a quick run). The files are written once into the temporary folder.

#include "QLJuce.h"
#include "BenchSupport.h"

#include "app/preferences/QLApplication.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "audition/output/QLAudioSourceProcessor.h"
#include "transfer/conversion/SplitAudioSource.h"
#include "waveform/builder/QLWaveformBuilder.h"
#include "waveform/archiver/QLWaveformArchiver.h"
#include "waveform/reader/QLWaveformThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>

namespace
{
using BenchClock = std::chrono::steady_clock;

double benchSince (BenchClock::time_point start)
{
    return std::chrono::duration<double> (BenchClock::now() - start).count();
}

// CPU seconds of the whole process: steadier than wall time on a shared machine, and during the
// build the message thread mostly sleeps, so it is the worker's time.
double benchCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6
         + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1.0e-6;
}

long benchResidentKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return 0;
}

void writeBenchWave (const juce::File& file, int channels, double rate, double seconds)
{
    const auto frames = (juce::int64) (rate * seconds);
    if (file.existsAsFile() && file.getSize() > frames * channels * 2)
        return;
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned) channels,
                                                                                            16, {}, 0));
    stream.release();

    // One period of a few test tones per channel, written again and again with a slow swell.
    constexpr int chunk = 48000;
    juce::AudioBuffer<float> tone (channels, chunk), buffer (channels, chunk);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < chunk; ++i)
            tone.setSample (c, i, 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (c + 1) * i / chunk));
    for (juce::int64 done = 0, round = 0; done < frames; ++round)
    {
        const int n = (int) std::min<juce::int64> (chunk, frames - done);
        const float gain = 0.3f + 0.7f * (float) std::abs (std::sin ((double) round * 0.05));
        for (int c = 0; c < channels; ++c)
            buffer.copyFromWithRamp (c, 0, tone.getReadPointer (c), n, gain, gain);
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
        done += n;
    }
}

// The build's read chain without the builder: one decoder in a split source, read through the
// audio-source processor in 512-frame buffers for ceil (T / 512) buffers.
double decodeAlone (const juce::String& path, juce::int64& frames, long* peakExtraKiB = nullptr, double* cpuSeconds = nullptr)
{
    const double cpuStart = benchCpuSeconds();
    const long before = benchResidentKiB();
    long peak = before;
    const auto start = BenchClock::now();
    SplitAudioSource split;
    auto decoder = QTManager::createProcessor (path, false, 0);
    auto* first = decoder.get();
    split.addSource (decoder.release());
    frames = first->getTotalLength();
    const int channels = split.getNumChannels();
    QLAudioSourceProcessor processor (&split);
    processor.prepareToPlay ((double) first->getSampleRate(), QLWaveformThread::framesPerBlock);
    juce::AudioBuffer<float> buffer (channels, QLWaveformThread::framesPerBlock);
    juce::MidiBuffer midi;
    const auto blocks = (frames + QLWaveformThread::framesPerBlock - 1) / QLWaveformThread::framesPerBlock;
    float sink = 0.0f;
    for (juce::int64 b = 0; b < blocks && ! first->isFinished(); ++b)
    {
        processor.processBlock (buffer, midi);
        sink += buffer.getSample (0, 0);
        if (peakExtraKiB != nullptr && (b & 4095) == 0)
            peak = std::max (peak, benchResidentKiB());
    }
    processor.releaseResources();
    if (peakExtraKiB != nullptr)
        *peakExtraKiB = std::max (peak, benchResidentKiB()) - before;
    if (cpuSeconds != nullptr)
        *cpuSeconds = benchCpuSeconds() - cpuStart;
    if (sink == 12345.0f)
        std::printf (" ");
    return benchSince (start);
}

struct BuildFigures
{
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    double worstDispatchMs = 0.0;
    long peakExtraKiB = 0;
    size_t outputBytes = 0;
    int ticks = 0;
    QLWaveformThread::Blocks blocks;
};

BuildFigures buildThroughThread (const juce::String& path)
{
    BuildFigures figures;
    const long before = benchResidentKiB();
    long peak = before;
    std::atomic<bool> done { false };

    QLWaveformThread build;
    int progressCalls = 0;
    build.channelProgress = [&] (QLWaveformThread::Block) { ++progressCalls; };
    build.buildFinished = [&] (const QLWaveformThread::Blocks& blocks, const juce::String&)
    {
        figures.blocks = blocks;
        done = true;
    };

    const double cpuStart = benchCpuSeconds();
    const auto start = BenchClock::now();
    if (! build.startBuild (path, "bench"))
    {
        std::printf ("  no decoder opens %s\n", path.toRawUTF8());
        return figures;
    }
    auto lastSample = start;
    while (! done)
    {
        // Nothing but the build's timer runs on this message loop: the longest dispatch is the
        // longest tick.
        const auto dispatchStart = BenchClock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        const double ms = benchSince (dispatchStart) * 1000.0 - 1.0;
        figures.worstDispatchMs = std::max (figures.worstDispatchMs, ms);
        if (benchSince (lastSample) > 0.05)
        {
            peak = std::max (peak, benchResidentKiB());
            lastSample = BenchClock::now();
        }
    }
    figures.seconds = benchSince (start);
    figures.cpuSeconds = benchCpuSeconds() - cpuStart;
    peak = std::max (peak, benchResidentKiB());
    figures.peakExtraKiB = peak - before;
    for (const auto& block : figures.blocks)
        figures.outputBytes += block->getSize();
    figures.ticks = progressCalls;
    return figures;
}

void benchFile (const juce::String& what, const juce::File& file, bool archive)
{
    juce::int64 frames = 0;
    decodeAlone (file.getFullPathName(), frames);   // warms the page cache

    // Alternating runs, the best of each kept: the machine is shared, and the best run is the
    // one least disturbed by others.
    constexpr int rounds = 2;
    BuildFigures built;
    double alone = 1.0e9, aloneCpu = 1.0e9;
    long aloneExtraKiB = 0;
    for (int round = 0; round < rounds; ++round)
    {
        auto figures = buildThroughThread (file.getFullPathName());
        if (round == 0 || figures.seconds < built.seconds)
        {
            const double worst = std::max (built.worstDispatchMs, figures.worstDispatchMs);
            const long peak = std::max (built.peakExtraKiB, figures.peakExtraKiB);
            built = figures;
            built.worstDispatchMs = worst;
            built.peakExtraKiB = peak;
        }
        long extra = 0;
        double cpu = 0.0;
        const double seconds = decodeAlone (file.getFullPathName(), frames, &extra, &cpu);
        alone = std::min (alone, seconds);
        aloneCpu = std::min (aloneCpu, cpu);
        aloneExtraKiB = std::max (aloneExtraKiB, extra);
    }

    const double builtRate = (double) frames / built.seconds, aloneRate = (double) frames / alone;
    std::printf ("%s (%lld frames), best of %d runs each\n", what.toRawUTF8(), (long long) frames, rounds);
    std::printf ("  decode alone           %8.2f s  %12.0f frames/s  (%.2f CPU s)\n", alone, aloneRate, aloneCpu);
    std::printf ("  QLWaveformThread build %8.2f s  %12.0f frames/s  (%.2f CPU s)  build/decode: time %.3fx, CPU %.3fx\n",
                 built.seconds, builtRate, built.cpuSeconds, built.seconds / alone, built.cpuSeconds / aloneCpu);
    std::printf ("  worst message-thread tick %.2f ms (%d progress calls in the best run)\n", built.worstDispatchMs, built.ticks);
    std::printf ("  peak memory above the start %.1f MiB (decoding alone %.1f MiB), overview %.2f MiB in %d channels\n",
                 (double) built.peakExtraKiB / 1024.0, (double) aloneExtraKiB / 1024.0,
                 (double) built.outputBytes / (1024.0 * 1024.0), built.blocks.size());

    // The builder's own share: the same number of buffers folded without decoding.
    {
        const int channels = built.blocks.size();
        juce::AudioBuffer<float> buffer (juce::jmax (1, channels), QLWaveformThread::framesPerBlock);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, std::sin (0.01f * (float) (i + c)));
        QLWaveformBuilder builder;
        const double cpuStart = benchCpuSeconds();
        const auto blocks = (frames + QLWaveformThread::framesPerBlock - 1) / QLWaveformThread::framesPerBlock;
        for (juce::int64 b = 0; b < blocks; ++b)
            builder.processBlock (buffer);
        std::printf ("  the builder alone over as many buffers: %.2f CPU s\n", benchCpuSeconds() - cpuStart);
    }

    if (archive && ! built.blocks.isEmpty())
    {
        auto start = BenchClock::now();
        const auto archived = QLWaveformArchiver::archive (built.blocks, file.getFullPathName());
        const double archiveSeconds = benchSince (start);
        start = BenchClock::now();
        const auto restored = QLWaveformArchiver::unarchiveBlock (archived);
        const double unarchiveSeconds = benchSince (start);
        std::printf ("  archive %.1f ms (%.2f MiB), unarchive %.1f ms (%d channels)\n", archiveSeconds * 1000.0,
                     archived != nullptr ? (double) archived->getSize() / (1024.0 * 1024.0) : 0.0,
                     unarchiveSeconds * 1000.0, restored.size());
    }
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double scale = argc > 1 ? std::atof (argv[1]) : 1.0;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ql_bench_waveformthread");
    folder.createDirectory();
    // The sound files are kept between runs; the support folder (caches, log) is the run's own.
    QLApplication::setSupportFolderOverride (qlbench::runFolder ("qlbench-support"));
    auto application = QLApplication::getInstance();

    const auto eight = folder.getChildFile ("eight_" + juce::String (scale) + ".wav");
    const auto stereo = folder.getChildFile ("stereo_" + juce::String (scale) + ".wav");
    std::printf ("writing the test files (once) into %s\n", folder.getFullPathName().toRawUTF8());
    writeBenchWave (eight, 8, 48000.0, 3600.0 * scale);
    writeBenchWave (stereo, 2, 48000.0, 7200.0 * scale);

    benchFile ("60-minute 48 kHz 8-channel WAV x " + juce::String (scale), eight, false);
    benchFile ("2-hour 48 kHz stereo WAV x " + juce::String (scale), stereo, true);

    application = nullptr;
    QLApplication::setSupportFolderOverride ({});
    return 0;
}
