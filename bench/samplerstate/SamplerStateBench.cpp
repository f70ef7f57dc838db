// The sampler's state and loading: getStateInformation for 8 slots of 16 sounds each; a slot
// restore of 16 sounds that share one source (decoded once) and the longest gap the message loop
// sees while it runs (a 1 ms timer's largest interval); and the time from addLoadRequest to the
// sink for a long stereo 96 kHz 16-bit WAV through the conversion engine, whole and for its
// 0.25-0.75 span (given as "_Regions").
//
//   bench_samplerstate [minutes = 10]

#include "BenchSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/derived/QLSamplerBufferConversion.h"
#include "transfer/derived/SplitSourceResampled.h"

#include "sampler.pb.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
struct SilentStateBenchLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

using qlbench::nowMs;

// Makes a new record on each call, so sounds that share a file still have separate attributes and
// only the path in common. The stated rate of 48000 matches the short file that main writes.
QLSharedAttributes benchRecord (const juce::File& file)
{
    auto attributes = std::make_shared<playerAttributes>();
    attributes->sourcePath = file.getFullPathName();
    attributes->metadata = boost::make_shared<QLCFDictionary>();
    attributes->metadata->setString (file.getFileName(), "Filename");
    attributes->metadata->setInt (48000, "SampleRate");
    return attributes;
}

QLSharedAudio benchRead (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the stream, hence the release. The last argument has the stream
    // deleted if the file cannot be opened as WAV, in which case the caller gets an empty pointer.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    auto audio = std::make_shared<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (audio.get(), 0, audio->getNumSamples(), 0, true, true);
    return audio;
}

bool writeStereoWav (const juce::File& file, juce::int64 frames, double rate)
{
    // An output stream on an existing file starts at its end, so without this a second write would
    // append to the old content.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the WAV header when it is destroyed, so the file is
    // only ready for reading once this function has returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    juce::AudioBuffer<float> block (2, 65536);
    double phase = 0.0;
    // Writes in blocks so that memory stays small however long the file is. Ten minutes at 96 kHz
    // are 57,600,000 frames: 878 full blocks and a last one of 59,392.
    for (juce::int64 done = 0; done < frames;)
    {
        const int n = (int) juce::jmin ((juce::int64) block.getNumSamples(), frames - done);
        // The phase runs on from block to block, so there is no jump at the joins. A step of 0.05
        // radians is a tone of about 382 Hz at 48 kHz and 764 Hz at 96 kHz.
        for (int i = 0; i < n; ++i, phase += 0.05)
        {
            block.setSample (0, i, 0.3f * (float) std::sin (phase));
            block.setSample (1, i, 0.3f * (float) std::cos (phase));
        }
        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return false;
        done += n;
    }
    return true;
}

/** A message-loop timer that keeps the largest interval between its callbacks. */
struct GapTimer : juce::Timer
{
    double last = 0.0, worst = 0.0;
    int ticks = 0;
    // Taking the current time as the last tick makes the first interval run from the start, so a
    // loop that is held up straight away shows in the worst gap.
    void start()  { last = nowMs(); worst = 0.0; ticks = 0; startTimer (1); }
    void timerCallback() override
    {
        const double t = nowMs();
        // An interval is only known when the next callback comes. The wait after the final
        // callback is therefore missing here, and main measures it separately.
        worst = juce::jmax (worst, t - last);
        last = t;
        ++ticks;
    }
};
}

int main (int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof (argv[1]) : 10.0;
    juce::ScopedJuceInitialiser_GUI gui;
    SilentStateBenchLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    installReadChainStages();
    QLAudioScanner::install();
    QLMetadataChunkReaders::install();
    QLSamplerBufferConversion::install();

    // This only picks an unused name; the folder itself is made by the next line. Everything the
    // bench writes by name goes into it, and it is removed at the end.
    const auto work = juce::File::createTempFile ("qlsamplerstatebench");
    work.createDirectory();
    QLApplication::setSupportFolderOverride (work);
    {
        auto app = QLApplication::getInstance();
        app->ferritePrefs.setProperty ("libraryPath", work.getFullPathName(), nullptr);

        // 1 s stereo sounds at 48 kHz, one source file.
        const auto shortSound = work.getChildFile ("door.wav");
        writeStereoWav (shortSound, 48000, 48000.0);
        // Decoded once here; the sounds added below are all handed this same buffer, so filling
        // the slots reads no file.
        const auto audio = benchRead (shortSound);

        //======================================================================
        {
            QLSamplerAudioProcessor processor;
            processor.prepareToPlay (48000.0, 512);
            for (int s = 0; s < processor.getNumSlots(); ++s)
                for (int i = 0; i < 16; ++i)
                    processor.getSlot (s)->addSound (benchRecord (shortSound), audio, 48000, {}, -1, s + 1, false);
            // Lets messages posted while the sounds were added run now, so that they do not fall
            // into the timed part.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

            const int repeats = 20;
            juce::MemoryBlock bytes;
            const double started = nowMs();
            double worst = 0.0;
            for (int r = 0; r < repeats; ++r)
            {
                // Emptied each round, so the size printed at the end is that of a single state.
                bytes.reset();
                const double t = nowMs();
                processor.getStateInformation (bytes);
                worst = juce::jmax (worst, nowMs() - t);
            }
            std::printf ("getStateInformation, 8 slots x 16 sounds: mean %.2f ms, worst %.2f ms, %zu bytes\n",
                         (nowMs() - started) / repeats, worst, bytes.getSize());
        }

        //======================================================================
        {
            // This slot only provides the input for the restore: it is filled with 16 sounds of
            // the same file and written to the container.
            QLSynthesiser source (0);
            for (int i = 0; i < 16; ++i)
                source.addSound (benchRecord (shortSound), audio, 48000, {}, -1, 1, false);
            SamplerContainer container;
            source.writeToContainer (container, false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

            std::atomic<int> decodes { 0 };
            QLSamplerSoundSources sources;
            // Reads the file from disk each time it is called and keeps nothing, so the counter
            // shows how often the restore really asked. Any sharing among the 16 sounds has to
            // come from the restore itself.
            sources.sourceProvider = [&decodes] (QLSharedAttributes a)
            {
                ++decodes;
                return benchRead (juce::File (a->sourcePath));
            };

            // The restore is called on the message thread, so the timer can tick only when the
            // restore lets the loop run. If it never did, there would be 0 ticks and a worst gap
            // of 0.0, and the whole time would appear in the figure after the last tick.
            GapTimer gaps;
            QLSynthesiser target (1);
            gaps.start();
            const double t = nowMs();
            target.restoreFromContainer (SamplerPreset(), container, sources, true);
            const double took = nowMs() - t;
            // Taken before the timer is stopped: the stretch from the last callback to the end of
            // the restore, which the timer's own worst value does not include.
            const double tail = nowMs() - gaps.last;
            gaps.stopTimer();
            std::printf ("restore of 16 sounds sharing one source: %.2f ms, %d decode(s), %d sounds; longest message-loop gap %.2f ms"
                         " (%d timer ticks, %.2f ms after the last)\n",
                         took, decodes.load(), target.getNumSounds(), gaps.worst, gaps.ticks, tail);
            // Runs what the restore has posted while the target slot and the sources still exist.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        //======================================================================
        {
            const auto longSound = work.getChildFile ("long.wav");
            std::printf ("writing a %.1f-minute stereo 96 kHz 16-bit WAV ...\n", minutes);
            // The frame count is worked out in floating point and passed as 64 bits. Ten minutes
            // of stereo at 16 bits take about 230 MB on disk.
            if (! writeStereoWav (longSound, (juce::int64) (minutes * 60.0 * 96000.0), 96000.0))
            {
                std::printf ("could not write the source\n");
                return 1;
            }

            // Each pass makes its own loader, so the span does not profit from anything the first
            // loader may still hold.
            for (const bool span : { false, true })
            {
                QLSynthLoaderThread loader;
                juce::WaitableEvent done;
                std::atomic<double> delivered { 0.0 };
                std::atomic<int> frames { 0 };
                loader.sink = [&] (QLSharedAttributes, QLSharedAudio result, unsigned, int, bool, const juce::BigInteger&, int)
                {
                    // The time is taken inside the sink, so waking the waiting thread is not
                    // counted. Both values are stored before the signal, so they are set when the
                    // wait returns. A null result is reported as 0 frames.
                    delivered = nowMs();
                    frames = result != nullptr ? result->getNumSamples() : 0;
                    done.signal();
                };

                playerAttributes request;
                request.sourcePath = longSound.getFullPathName();
                request.metadata = boost::make_shared<QLCFDictionary>();
                request.metadata->setInt (96000, "SampleRate");
                // The span covers the middle half of the file, so of ten minutes of source it asks
                // for five.
                if (span)
                    request.metadata->setString ("<regions><region in=\"0.25\" out=\"0.75\"/></regions>", "_Regions");

                const double t = nowMs();
                loader.addLoadRequest (request, 0, 0, {});
                // Waits without a time limit and without running the message loop, so the sink has
                // to be reached from another thread; a delivery that needed this thread's loop
                // would never arrive.
                done.wait (-1);
                std::printf ("addLoadRequest to sink, %s: %.0f ms, %d frames\n", span ? "0.25-0.75 span" : "whole file",
                             delivered.load() - t, frames.load());
            }
        }
    }
    // Reached once the block above has let go of the application instance and all slots; only then
    // is the override removed and the folder deleted.
    QLApplication::setSupportFolderOverride ({});
    work.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
