// Drives the audition chain through the Null output device in real time and prints, per
// configuration (stereo and an 8-member split set, at pitch 1 and 0.8), the worst and mean time
// of the 512-frame blocks at 48 kHz (the budget is 10.7 ms), the decoder underruns and the heap
// allocations made on the audio thread while a block renders (the aim is 0 for both). Then the
// decode throughput of WAV, FLAC and MP3 through decoder and ring beside a plain
// juce::AudioFormatReader read of the same file, and the time from play() to "started".
//
//   bench_audition [seconds]     (default 600: the whole real-time run, shared equally by the
//                                 four configurations; the MP3 needs Debian's lame)

#include "app/preferences/QLApplication.h"
#include "audition/decoders/QLAudioProcessorImpl.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "audition/output/AudioCardOutput.h"
#include "audition/player/QLAudioPlayer.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

//==============================================================================
// Every heap allocation of the process (malloc, which operator new and JUCE's HeapBlock both
// reach) is counted while the audio thread is inside a block.
namespace
{
thread_local bool benchInsideBlock = false;
std::atomic<long> benchAudioAllocations { 0 };
}

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    if (benchInsideBlock)
        ++benchAudioAllocations;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (benchInsideBlock)
        ++benchAudioAllocations;
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size)
{
    if (benchInsideBlock)
        ++benchAudioAllocations;
    return __libc_realloc (block, size);
}
}

namespace
{
/** Two callbacks around the player's: the first starts the clock, the second stops it. */
struct BlockTimer
{
    struct Edge : juce::AudioIODeviceCallback
    {
        Edge (BlockTimer& t, bool s) : timer (t), isStart (s) {}
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outs, int numOuts, int n,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int c = 0; c < numOuts; ++c)
                if (outs[c] != nullptr)
                    juce::FloatVectorOperations::clear (outs[c], n);
            if (isStart)
            {
                timer.started = juce::Time::getHighResolutionTicks();
                benchInsideBlock = true;
            }
            else
            {
                benchInsideBlock = false;
                timer.record (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - timer.started));
            }
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
        BlockTimer& timer;
        bool isStart;
    };

    void record (double seconds)
    {
        if (! measuring)
            return;
        worst = juce::jmax (worst.load(), seconds);
        total = total.load() + seconds;
        ++blocks;
    }

    void reset()
    {
        worst = 0.0;
        total = 0.0;
        blocks = 0;
    }

    Edge begin { *this, true }, end { *this, false };
    juce::int64 started = 0;
    std::atomic<bool> measuring { false };
    std::atomic<double> worst { 0.0 }, total { 0.0 };
    std::atomic<long> blocks { 0 };
};

bool writeSound (const juce::File& file, int channels, int frames, double rate)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("flac")) format = std::make_unique<juce::FlacAudioFormat>();
    else                                format = std::make_unique<juce::WavAudioFormat>();
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned) channels, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    juce::Random random (42);
    juce::AudioBuffer<float> block (channels, 4096);
    for (int done = 0; done < frames; done += 4096)
    {
        const int n = juce::jmin (4096, frames - done);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, 0.3f * (float) std::sin (0.0571 * (c + 1) * (done + i)) + 0.05f * (random.nextFloat() - 0.5f));
        writer->writeFromAudioSampleBuffer (block, 0, n);
    }
    return true;
}

void runConfiguration (QLAudioPlayer& player, BlockTimer& timer, const juce::File& file, const char* name, float pitch, double seconds)
{
    player.loadSource (file.getFullPathName());
    player.loop = true;
    player.setPitch (pitch);
    const int underrunsBefore = QLAudioProcessorImpl::getUnderrunCount();
    benchAudioAllocations = 0;
    player.play();

    // Allocations count from the first block on; the times from half a second in, once the
    // device has settled.
    juce::Thread::sleep (500);
    timer.reset();
    timer.measuring = true;
    juce::Thread::sleep ((int) (seconds * 1000.0));
    timer.measuring = false;
    const double auditioned = player.getAuditionedTime();
    const bool wasPlaying = player.isPlaying();
    player.stop (true);

    const long blocks = timer.blocks.load();
    std::printf ("%-20s pitch %.1f  %s %6.1f s auditioned  blocks %7ld  worst %7.3f ms  mean %6.3f ms  underruns %d  audio-thread allocations %ld\n",
                 name, pitch, wasPlaying ? "played" : "NOT PLAYING", auditioned, blocks, timer.worst.load() * 1000.0, blocks > 0 ? timer.total.load() / blocks * 1000.0 : 0.0,
                 QLAudioProcessorImpl::getUnderrunCount() - underrunsBefore, benchAudioAllocations.load());
}

void decodeThroughput (const juce::File& file, const char* label)
{
    // Through decoder and ring, unbuffered so that the decoding happens on this thread.
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    auto decoder = QTManager::createProcessor (file.getFullPathName(), false, 0);
    if (decoder == nullptr)
    {
        std::printf ("%-6s could not be opened\n", label);
        return;
    }
    decoder->prepareToPlay (512, 48000.0);
    juce::AudioBuffer<float> block (decoder->getNumChannels(), 512);
    juce::int64 frames = 0;
    while (! decoder->isFinished())
    {
        decoder->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        frames += 512;
    }
    const double viaDecoder = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
    const auto length = decoder->getTotalLength();
    decoder.reset();

    // The plain framework read of the same file, in blocks of 32,768 frames.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto t1 = juce::Time::getMillisecondCounterHiRes();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> plain ((int) reader->numChannels, 32768);
    for (juce::int64 at = 0; at < reader->lengthInSamples; at += 32768)
        reader->read (&plain, 0, (int) std::min<juce::int64> (32768, reader->lengthInSamples - at), at, true, true);
    const double viaReader = (juce::Time::getMillisecondCounterHiRes() - t1) / 1000.0;

    std::printf ("%-6s %8.1f s of audio: decoder+ring %7.1f x real time (%6.3f s), plain reader %7.1f x real time (%6.3f s)\n",
                 label, (double) length / 44100.0, (double) length / 44100.0 / viaDecoder, viaDecoder,
                 (double) length / 44100.0 / viaReader, viaReader);
}
}

int main (int argc, char** argv)
{
    const double totalSeconds = argc > 1 ? juce::jmax (4.0, std::atof (argv[1])) : 600.0;
    juce::ScopedJuceInitialiser_GUI juce;
    // What the program's start-up hands to the lower libraries' hooks.
    installReadChainStages();

    {
        // The counter must see JUCE's own allocations, or a 0 below would mean nothing.
        benchInsideBlock = true;
        juce::HeapBlock<float> probe (4096);
        benchInsideBlock = false;
        std::printf ("Allocation counter %s\n", benchAudioAllocations.exchange (0) > 0 ? "sees heap allocations" : "IS NOT WORKING");
    }

    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();
    QLApplication::setSupportFolderOverride (folder.getChildFile ("support"));
    auto application = QLApplication::getInstance();
    application->setPreference ("testOutputDevice", "Null");
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);

    std::printf ("Writing fixtures...\n");
    const auto stereo = folder.getChildFile ("stereo.wav");
    writeSound (stereo, 2, 48000 * 60, 48000.0);
    for (const char* token : { "L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc" })
        writeSound (folder.getChildFile (juce::String ("split.") + token + ".wav"), 1, 48000 * 60, 48000.0);
    const auto wav = folder.getChildFile ("decode.wav");
    const auto flac = folder.getChildFile ("decode.flac");
    const auto mp3 = folder.getChildFile ("decode.mp3");
    writeSound (wav, 2, 44100 * 120, 44100.0);
    writeSound (flac, 2, 44100 * 120, 44100.0);
    {
        juce::ChildProcess lame;
        if (lame.start (juce::StringArray { "lame", "--quiet", "-b", "192", wav.getFullPathName(), mp3.getFullPathName() }))
            lame.waitForProcessToFinish (300000);
    }

    {
        QLAudioPlayer player;
        auto* output = dynamic_cast<AudioCardOutput*> (player.getOutput());
        auto& devices = output->getDeviceManager();
        BlockTimer timer;
        devices.removeAudioCallback (output->getProcessorPlayer());
        // The device manager runs its first callback first and then the others from the last
        // down, so this order runs begin, the player, end.
        devices.addAudioCallback (&timer.begin);
        devices.addAudioCallback (&timer.end);
        devices.addAudioCallback (output->getProcessorPlayer());

        const double each = totalSeconds / 4.0;
        std::printf ("Real-time run: %.0f s per configuration, 512-frame blocks at 48 kHz (budget 10.667 ms)\n", each);
        runConfiguration (player, timer, stereo, "stereo", 1.0f, each);
        runConfiguration (player, timer, stereo, "stereo", 0.8f, each);
        runConfiguration (player, timer, folder.getChildFile ("split.L.wav"), "8-member split set", 1.0f, each);
        runConfiguration (player, timer, folder.getChildFile ("split.L.wav"), "8-member split set", 0.8f, each);

        // play() returns after the read-ahead thread has primed every ring and "started" fired.
        double worst = 0.0, sum = 0.0;
        const int runs = 10;
        for (int i = 0; i < runs; ++i)
        {
            player.loadSource (folder.getChildFile (i % 2 == 0 ? "stereo.wav" : "split.L.wav").getFullPathName());
            double startedAt = 0.0;
            boost::signals2::scoped_connection c = player.started.connect ([&] { startedAt = juce::Time::getMillisecondCounterHiRes(); });
            const auto t = juce::Time::getMillisecondCounterHiRes();
            player.play();
            worst = juce::jmax (worst, startedAt - t);
            sum += startedAt - t;
            player.stop (true);
        }
        std::printf ("play() to started: mean %.1f ms, worst %.1f ms (stereo and 8-member set alternating, %d runs)\n",
                     sum / runs, worst, runs);

        devices.removeAudioCallback (&timer.begin);
        devices.removeAudioCallback (&timer.end);
    }

    std::printf ("Decode throughput (44.1 kHz stereo, 120 s):\n");
    decodeThroughput (wav, "WAV");
    decodeThroughput (flac, "FLAC");
    if (mp3.existsAsFile())
        decodeThroughput (mp3, "MP3");
    else
        std::printf ("MP3    skipped: lame is not installed\n");

    application = nullptr;
    folder.deleteRecursively();
    return 0;
}
