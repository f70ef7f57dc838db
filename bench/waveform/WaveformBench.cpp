// Times overview builds and spectrum analyses beside decoding the same files alone through the
// same decoders, and the latency of the picture lookup while the waveform cache's worker is busy.
// Usage: bench_waveform [scale] (1.0 = the full 10-minute and 1-hour files; 0.1 for a quick run).

#include "QLJuce.h"
#include "BenchSupport.h"

#include "app/preferences/QLApplication.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "audition/spectrum/QLFFTSpectrum.h"
#include "audition/spectrum/QLSpectrumAnalysis.h"
#include "transfer/conversion/QLFinalAudioSource.h"
#include "transfer/conversion/SplitAudioSource.h"
#include "transfer/derived/SplitSourceResampled.h"
#include "waveform/builder/QLWaveformBuilder.h"
#include "waveform/cache/QLWaveformCache.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "tags/filelookup/QLAutoLookup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Wall time of one call on the steady clock, which system clock changes don't move. File reads and
// waiting count too, so the figure is elapsed time and not CPU time.
double benchSeconds (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Writes a 16-bit test file once. A file that already exists is kept as it is, whatever its
// length, so the caller must put everything that changes the content into the path.
void writeBenchFile (const juce::File& file, int channels, double rate, double seconds)
{
    if (file.existsAsFile())
        return;
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto stream = file.createOutputStream();
    // The writer takes over the stream and deletes it with itself, hence the release on the next
    // line: with two owners the stream would be freed twice.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned) channels, 16, {}, 0));
    stream.release();
    const auto frames = (juce::int64) (rate * seconds);
    juce::AudioBuffer<float> buffer (channels, 8192);
    // The fixed seed repeats the same noise, so a file that is written anew has the same content
    // as before.
    juce::Random random (42);
    for (juce::int64 done = 0; done < frames;)
    {
        // The last block is cut to what remains: 600 s at 48 kHz are 28,800,000 frames, that is
        // 3515 blocks of 8192 and one of 5120.
        const int n = (int) std::min<juce::int64> (8192, frames - done);
        // The phase comes from done + i, so the sine runs on across block borders. Channel c has c
        // + 1 times the base frequency. The sine reaches 0.5 and the noise 0.05, so the sum stays
        // below full scale.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (0.01 * (double) (done + i) * (c + 1)) + 0.1f * (random.nextFloat() - 0.5f));
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
        done += n;
    }
}

// The builder's own decoding chain, without the pairs.
void decodeLikeTheBuilder (const juce::String& path)
{
    SplitAudioSource split;
    auto decoder = QTManager::createProcessor (path, false, 0);
    // The plain pointer is taken before the decoder is handed to the split source, because the
    // loop below still asks it for the sample rate and for the end of the file.
    auto* first = decoder.get();
    split.addSource (decoder.release());
    const int channels = split.getNumChannels();
    QLFinalAudioSource final (&split, false);
    final.prepareToPlay (2048, first->getSampleRate());
    juce::AudioBuffer<float> buffer (channels, 2048);
    while (! first->isFinished())
        final.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 2048));
    final.releaseResources();
}

void decodeLikeTheAnalysis (const juce::String& path)
{
    QLSplitSourceRequest request;
    auto chain = openSplitSourceResampled (path, 22050.0f, request);
    // Opening the chain fills the request's decoder list. The loop watches this decoder to learn
    // when the source has ended, as the chain itself isn't asked.
    auto* first = request.decoders.front();
    chain->prepareToPlay (512, 22050.0);
    juce::AudioBuffer<float> buffer (1, 512);
    while (! first->isFinished())
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
    chain->releaseResources();
}

// Linux sets the process's peak resident size back to its present size when 5 is written here.
// Without this, a later measurement would still show an earlier, higher peak.
void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

// Reads the kernel's peak resident size. The figure follows the six characters of the label and is
// in KiB, and stol stops at the unit: 204800 kB gives 200. The division drops the remainder, and
// -1 means that no such line was found.
long peakMemoryMiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stol (line.substr (6)) / 1024;
    return -1;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    // What the program's start-up hands to the lower libraries' hooks.
    QLAudioScanner::install();
    installReadChainStages();
    QLAutoLookup::install();
    const double scale = argc > 1 ? std::atof (argv[1]) : 1.0;
    // The scale is part of the folder name because existing files are reused: a run at 0.1 would
    // otherwise pick up the full-length files of a run at 1.0.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ql-waveform-bench-" + juce::String (scale));
    folder.createDirectory();
    // The sound files are kept between runs; the support folder (caches, log) is the run's own.
    QLApplication::setSupportFolderOverride (qlbench::runFolder ("qlbench-support"));
    auto application = QLApplication::getInstance();    // one model for the whole run

    std::printf ("scale %.2f, files in %s\n", scale, folder.getFullPathName().toRawUTF8());
    const auto stereoWav = folder.getChildFile ("stereo10.wav");
    const auto stereoFlac = folder.getChildFile ("stereo10.flac");
    const auto eightWav = folder.getChildFile ("eight60.wav");
    writeBenchFile (stereoWav, 2, 48000.0, 600.0 * scale);
    writeBenchFile (stereoFlac, 2, 48000.0, 600.0 * scale);
    writeBenchFile (eightWav, 8, 48000.0, 3600.0 * scale);

    std::printf ("\nbuildFromFile beside decoding alone:\n");
    for (const auto& file : { stereoWav, stereoFlac, eightWav })
    {
        const auto path = file.getFullPathName();
        const double decode = benchSeconds ([&] { decodeLikeTheBuilder (path); });
        std::size_t pairs = 0;
        // Two values make one pair, so half the channel's data size is the number of pairs.
        const double build = benchSeconds ([&] { pairs = (std::size_t) QLWaveformBuilder::buildFromFile (path)->getChannelDataSize (0) / 2; });
        // A ratio of 1.00 would mean that the build costs no more than decoding; 1.25 means a
        // quarter more.
        std::printf ("  %-14s build %7.2f s  decode %7.2f s  ratio %.2f  (%zu pairs a channel)\n",
                     file.getFileName().toRawUTF8(), build, decode, build / decode, pairs);
    }

    std::printf ("\nspectrum analysis beside decoding alone (mono 44.1 kHz):\n");
    for (double minutes : { 1.0, 10.0, 60.0 })
    {
        // The name carries the nominal minutes while the length is scaled: at scale 0.1,
        // mono60.wav lasts 6 minutes. The printed row shows the scaled length.
        const auto file = folder.getChildFile ("mono" + juce::String ((int) minutes) + ".wav");
        writeBenchFile (file, 1, 44100.0, minutes * 60.0 * scale);
        const auto path = file.getFullPathName();
        resetPeakMemory();
        // Right after a reset the peak equals the present resident size, so this is the baseline.
        // The two peaks printed later include it.
        const long before = peakMemoryMiB();
        const double decode = benchSeconds ([&] { decodeLikeTheAnalysis (path); });
        const long decodePeak = peakMemoryMiB();
        // A second reset, so that the peak of decoding doesn't hide a lower one of the analysis.
        resetPeakMemory();
        const double analyse = benchSeconds ([&] { QLSpectrumAnalysis::computeSpectrogramBitmap (path); });
        const long analysePeak = peakMemoryMiB();
        std::printf ("  %4.0f min  analysis %7.2f s, peak %5ld MiB  decode %7.2f s, peak %5ld MiB  (baseline %ld MiB)\n",
                     minutes * scale, analyse, analysePeak, decode, decodePeak, before);
    }

    std::printf ("\ngetCachedImage while the worker is busy:\n");
    {
        auto app = QLApplication::getInstance();
        juce::ValueTree prefs ("v5Prefs");
        QLWaveformCache cache (prefs);
        QLWaveformCache::Blocks blocks;
        QLWaveformCache::Block block (new juce::MemoryBlock (2 * 56250));
        block->fillWith (60);
        blocks.add (block);
        blocks.add (block);
        // Answers each path with the same prepared blocks, so the paths under /bench need no
        // files. It is set before the first request is made.
        cache.primaryProvider = [&] (const juce::String&) { return blocks; };
        for (int i = 0; i < 100; ++i)
            cache.requestWaveform ("/bench/" + juce::String (i) + ".wav");

        std::vector<double> latencies;
        latencies.reserve (200000);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        for (int i = 0; std::chrono::steady_clock::now() < until; ++i)
        {
            // The path is built before the clock starts, which keeps the string work out of the
            // latency.
            const auto path = "/bench/" + juce::String (i % 100) + ".wav";
            const auto start = std::chrono::steady_clock::now();
            auto image = cache.getCachedImage (path);
            // The end time is read before push_back runs, so growth of the vector isn't part of a
            // sample.
            latencies.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
            // Each thousandth pass, the first included, gives the message loop a millisecond to
            // deliver what was posted to this thread. It lies outside the timed span.
            if (i % 1000 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        // The percentiles are read by position, so the order matters: of 200,000 samples p50 is at
        // index 100,000, p99 at 198,000, and the maximum is the last.
        std::sort (latencies.begin(), latencies.end());
        std::printf ("  %zu lookups, %d requests left; p50 %.2f us  p99 %.2f us  max %.2f us\n", latencies.size(),
                     cache.getNumPending(), latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100], latencies.back());
    }
    return 0;
}
