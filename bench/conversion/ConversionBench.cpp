// Times the conversion engine on a long multichannel source: a 6-channel 96 kHz 24-bit WAV
// converted to a 48 kHz 16-bit WAV file and to 48 kHz 16-bit split files, to FLAC at its rate,
// and to WAV at its rate (the rate converter bypassed), and the same sound as a split set of 6
// mono files converted to 48 kHz 16-bit split files, each beside a plain JUCE reader-to-writer
// copy of the same files in the same run (the ratios are the figures), and a stereo 44.1 kHz 24-bit
// WAV converted to 48 kHz 24 bits, with the engine's own split
// of its time into writing and embedding (which starts the file's writing to disk, without waiting
// for it). Beside the rate-converted cases stand the rate converter alone (the read chain's
// SampleRateProcessor, and libsamplerate's fastest sinc that it replaced, over as many frames and
// channels of sound in memory, and the processor on the threads of its own a transfer gives it,
// by the wall clock): what bounds them, and sox converting the same file to the same
// rate and depth (`sox in.wav -b 16 -r 48000 out.wav`) and ffmpeg doing the same
// (`ffmpeg -i in.wav -ar 48000 -c:a pcm_s16le out.wav`), each rate-converted case's four times on
// one line, and for a single file ffmpeg again on one thread pinned to one of the processors the
// bench may use (`taskset -c N ffmpeg -threads 1 ...`). It counts the heap allocations the converter thread
// makes per block after the first blocks (the aim is 0), and times the choice of a name among
// 1000 taken "Door Slam-N.wav" files with a plain scheme, a ".lua" naming script and
// Intelligent Transfers (mode 1).
//
//   bench_conversion [minutes = 10] [only the cases whose name holds this text]
//
// With QL_BENCH_ONE_THREAD set, the transfers convert on their own thread block by block (the
// figures of before the converter had threads of its own).

#include "BenchSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "network/metrics/QLMetrics.h"
#include "platform/text/QLUTF8Text.h"
#include "platform/threads/QLProcessorCount.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/conversion/QLFileConversion.h"
#include "transfer/conversion/QLFileTransfer.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <boost/make_shared.hpp>

#include "audition/chain/SampleRateProcessor.h"

#include <samplerate.h>

#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

//==============================================================================
// Every heap allocation of a thread that asked to be counted (malloc, which operator new and
// JUCE's HeapBlock both reach).
namespace
{
thread_local bool benchCounting = false;
thread_local long benchThreadAllocations = 0;
}

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    if (benchCounting)
        ++benchThreadAllocations;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (benchCounting)
        ++benchThreadAllocations;
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size)
{
    if (benchCounting)
        ++benchThreadAllocations;
    return __libc_realloc (block, size);
}
}

namespace
{
using qlbench::processorSeconds;

/** Drops the program's log but keeps the engine's own timings of the last conversion. */
struct TimingsLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("Total Conversion Time:"))
            conversionSeconds = message.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
        else if (message.startsWith ("Total Embed Time:"))
            embedSeconds = message.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
    }
    std::atomic<double> conversionSeconds { 0.0 }, embedSeconds { 0.0 };
};

bool writeSource (const juce::File& file, juce::int64 frames, double rate = 96000.0, int channels = 6)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned) channels, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    juce::AudioBuffer<float> block (channels, 65536);
    for (juce::int64 done = 0; done < frames; done += block.getNumSamples())
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, 0.3f * std::sin ((float) (done + i) * 0.001f * (float) (c + 1)));
        const int n = (int) juce::jmin ((juce::int64) block.getNumSamples(), frames - done);
        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return false;
    }
    return true;
}

/** The split set of the same sound: one mono 96 kHz 24-bit file per channel; the first one. */
juce::File writeSplitSource (const juce::File& folder, juce::int64 frames)
{
    const char* suffixes[] = { ".L", ".R", ".C", ".LFE", ".Ls", ".Rs" };
    for (int c = 0; c < 6; ++c)
    {
        const auto file = folder.getChildFile (juce::String ("Long Split") + suffixes[c] + ".wav");
        file.deleteFile();
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 96000.0, 1, 24, {}, 0));
        if (writer == nullptr)
            return {};
        stream.release();
        juce::AudioBuffer<float> block (1, 65536);
        for (juce::int64 done = 0; done < frames; done += block.getNumSamples())
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (0, i, 0.3f * std::sin ((float) (done + i) * 0.001f * (float) (c + 1)));
            const int n = (int) juce::jmin ((juce::int64) block.getNumSamples(), frames - done);
            if (! writer->writeFromAudioSampleBuffer (block, 0, n))
                return {};
        }
    }
    return folder.getChildFile ("Long Split.L.wav");
}

/** One block of sines over and over: sound already in memory. */
struct MemorySource : public juce::AudioSource
{
    explicit MemorySource (int channels) : block (channels, 512)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.3f * std::sin ((float) i * 0.001f * (float) (c + 1)));
    }
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels() && c < block.getNumChannels(); ++c)
            info.buffer->copyFrom (c, info.startSample, block, c, 0, juce::jmin (512, info.numSamples));
    }
    juce::AudioBuffer<float> block;
};

/** Processor seconds of the read chain's rate converter alone making the output frames of a
    channels-wide sound at the ratio, in the chain's blocks of 512 frames. */
double converterAlone (juce::int64 frames, int channels, double ratio, int threads = 0)
{
    MemorySource input (channels);
    SampleRateProcessor converter (&input, false, channels, 2);
    converter.setConverterThreads (threads);
    converter.setSpeed ((float) (1.0 / ratio));
    converter.prepareToPlay (512, 48000.0);
    juce::AudioBuffer<float> out (channels, 512);
    const auto outputFrames = (juce::int64) ((double) frames * ratio);
    // On threads of its own its time is the wall clock's.
    const auto now = [threads] { return threads > 0 ? juce::Time::getMillisecondCounterHiRes() / 1000.0 : processorSeconds(); };
    const auto started = now();
    for (juce::int64 done = 0; done < outputFrames; done += 512)
        converter.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512));
    return now() - started;
}

/** Seconds of a command line run to its end (0 when it fails); the target is deleted after. */
double commandAlone (const juce::StringArray& command, const juce::File& target)
{
    target.deleteFile();
    juce::ChildProcess process;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    if (! process.start (command, 0))
        return 0.0;
    process.waitForProcessToFinish (-1);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    target.deleteFile();
    return process.getExitCode() == 0 ? seconds : 0.0;
}

/** Seconds of sox converting the file to the rate and depth (sox's own default quality). */
double soxAlone (const juce::File& source, const juce::File& target, int rate, int bits)
{
    return commandAlone ({ "sox", source.getFullPathName(), "-b", juce::String (bits), "-r", juce::String (rate), target.getFullPathName() }, target);
}

/** The first processor this process may run on (-1 when the system does not say). */
int firstAllowedProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET (cpu, &allowed))
            return cpu;
    return -1;
}

/** Seconds of ffmpeg converting the file to the rate and depth (its own default resampler);
    pinned, on one of the processors this bench may use and one thread. */
double ffmpegAlone (const juce::File& source, const juce::File& target, int rate, int bits, bool pinned = false)
{
    juce::StringArray command;
    if (pinned)
    {
        const int cpu = firstAllowedProcessor();
        if (cpu < 0)
            return 0.0;
        command.addArray ({ "taskset", "-c", juce::String (cpu) });
    }
    command.addArray ({ "ffmpeg", "-nostdin", "-v", "error", "-y" });
    if (pinned)
        command.addArray ({ "-threads", "1", "-filter_threads", "1" });
    command.addArray ({ "-i", source.getFullPathName(), "-ar", juce::String (rate), "-c:a", bits == 24 ? "pcm_s24le" : "pcm_s16le",
                        target.getFullPathName() });
    return commandAlone (command, target);
}

/** Processor seconds of libsamplerate alone converting frames of a channels-wide sound at the
    ratio, with its fastest sinc and the chain's block size, on sound already in memory. */
double libsamplerateAlone (juce::int64 frames, int channels, double ratio)
{
    int error = 0;
    auto* state = src_new (SRC_SINC_FASTEST, channels, &error);
    if (state == nullptr)
        return 0.0;
    constexpr int block = 512;
    std::vector<float> in ((size_t) block * (size_t) channels), out ((size_t) (block * ratio + 64) * (size_t) channels);
    for (int i = 0; i < block; ++i)
        for (int c = 0; c < channels; ++c)
            in[(size_t) (i * channels + c)] = 0.3f * std::sin ((float) i * 0.001f * (float) (c + 1));

    const auto started = processorSeconds();
    for (juce::int64 done = 0; done < frames;)
    {
        SRC_DATA data {};
        data.data_in = in.data();
        data.input_frames = block;
        data.data_out = out.data();
        data.output_frames = (long) (out.size() / (size_t) channels);
        data.src_ratio = ratio;
        data.end_of_input = done + block >= frames ? 1 : 0;
        if (src_process (state, &data) != 0)
            break;
        done += juce::jmax ((long) 1, data.input_frames_used);
    }
    const auto seconds = processorSeconds() - started;
    src_delete (state);
    return seconds;
}

/** Seconds for a plain JUCE copy of the file into the format (at the file's rate). */
double plainCopy (const juce::File& source, juce::AudioFormat& format, const juce::File& target, int bits)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
    target.deleteFile();
    auto stream = target.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), reader->sampleRate, reader->numChannels,
                                                                           bits, {}, format.getFormatName().startsWith ("FLAC") ? 5 : 0));
    stream.release();
    writer->writeFromAudioReader (*reader, 0, -1);
    writer.reset();
    target.deleteFile();
    return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
}

struct ConversionRun
{
    double seconds = 0.0;
    double processor = 0.0;
    int result = 0;
    long blocks = 0;
    long blocksThatAllocated = 0;
    long allocations = 0;
};

ConversionRun convert (const juce::File& source, const juce::File& folder, juce::ValueTree options)
{
    ConversionRun run;
    folder.deleteRecursively();
    folder.createDirectory();

    QLFileConversion conversion (false, options);
    const auto record = QLAudioScanner (source).getMetadata();
    const auto error = conversion.setupSound (source.getFullPathName(), record, folder.getFullPathName(), 4);
    if (error.isNotEmpty())
    {
        std::printf ("set-up failed: %s\n", error.toRawUTF8());
        return run;
    }

    // The counter runs on the converter thread from the third block on (the first blocks
    // prepare the writers' buffers); each progress call closes one block.
    long previous = 0;
    conversion.progressCallback = [&run, &previous] (float)
    {
        ++run.blocks;
        if (run.blocks == 3)
        {
            benchCounting = true;
            benchThreadAllocations = 0;
            previous = 0;
            return;
        }
        if (run.blocks > 3)
        {
            const long made = benchThreadAllocations - previous;
            previous = benchThreadAllocations;
            run.allocations += made;
            if (made > 0)
                ++run.blocksThatAllocated;
        }
    };

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto processorStarted = processorSeconds();
    run.result = conversion.runAndWait (nullptr);
    run.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    run.processor = processorSeconds() - processorStarted;
    folder.deleteRecursively();
    return run;
}

double timeNaming (const juce::File& source, const juce::File& folder, juce::ValueTree options, int mode, int repeats)
{
    const auto record = QLAudioScanner (source).getMetadata();
    record->setString ("Door Slam.wav", "Filename");
    const auto started = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < repeats; ++i)
    {
        QLFileConversion conversion (false, options);
        conversion.setupSound (source.getFullPathName(), record, folder.getFullPathName(), mode);
        if (mode == 0)
            juce::File (conversion.destinationBase + conversion.extension).deleteFile();
    }
    return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 / repeats;
}
}

int main (int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof (argv[1]) : 10.0;
    const juce::String only = argc > 2 ? QLUTF8Text::toString (argv[2]) : juce::String();
    juce::ScopedJuceInitialiser_GUI juce;
    TimingsLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    if (std::getenv ("QL_BENCH_ONE_THREAD") != nullptr)
        QLFileTransfer::parallelConversionAllowed = false;
    installReadChainStages();
    QLAudioScanner::install();
    QLMetadataChunkReaders::install();

    const auto work = juce::File::createTempFile ("qlconversionbench");
    work.createDirectory();
    QLMetrics::setStoreFileOverride (work.getChildFile ("metrics.sqlite"));
    auto application = QLApplication::getInstance();

    const auto source = work.getChildFile ("Long Source.wav");
    const auto frames = (juce::int64) (minutes * 60.0 * 96000.0);
    std::printf ("Writing the source: %.1f minutes, 6 channels, 96 kHz, 24 bits ...\n", minutes);
    if (! writeSource (source, frames))
    {
        std::printf ("cannot write the source\n");
        return 1;
    }

    juce::ValueTree options ("valuePrefs");
    options.setProperty ("fileType", "wav", nullptr);
    options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
    options.setProperty ("filenameLimit", 31, nullptr);
    options.setProperty ("embedMetadataOnXfers", std::getenv ("QL_BENCH_NO_EMBED") == nullptr, nullptr);
    options.setProperty ("decodeMS", true, nullptr);

    const auto splitSource = writeSplitSource (work, frames);
    if (splitSource == juce::File())
    {
        std::printf ("cannot write the split source\n");
        return 1;
    }

    // A stereo 44.1 kHz 24-bit source of the same length, for the music-rate conversion.
    const auto stereoSource = work.getChildFile ("Long Stereo.wav");
    const auto stereoFrames = (juce::int64) (minutes * 60.0 * 44100.0);
    if (! writeSource (stereoSource, stereoFrames, 44100.0, 2))
    {
        std::printf ("cannot write the stereo source\n");
        return 1;
    }

    enum Source { interleavedSix, splitSix, stereo };
    struct Case { const char* name; const char* type; bool interleaved; int rate; int bits; const char* plainFormat; Source from; };
    const Case cases[] = {
        { "WAV at 48 kHz 16 bits", "wav", true, 48000, 16, "wav", interleavedSix },
        { "split 48 kHz 16 bits", "wav", false, 48000, 16, "wav", interleavedSix },
        { "split set to 48 kHz 16", "wav", false, 48000, 16, "wav", splitSix },
        { "stereo 44.1 to 48 kHz 24", "wav", true, 48000, 24, "wav", stereo },
        { "FLAC at 96 kHz 24 bits", "flac", true, 96000, 24, "flac", interleavedSix },
        { "WAV at 96 kHz 24 bits", "wav", true, 96000, 24, "wav", interleavedSix },
    };

    for (const auto& c : cases)
    {
        if (! juce::String (c.name).contains (only))
            continue;
        const bool fromSplitSet = c.from == splitSix;
        const auto& caseSource = c.from == stereo ? stereoSource : c.from == splitSix ? splitSource : source;
        const double sourceRate = c.from == stereo ? 44100.0 : 96000.0;
        const int sourceChannels = c.from == stereo ? 2 : 6;
        const auto sourceFrames = c.from == stereo ? stereoFrames : frames;
        const auto audioSeconds = (double) sourceFrames / sourceRate;
        options.setProperty ("fileType", c.type, nullptr);
        options.setProperty ("interleaved", c.interleaved, nullptr);
        options.setProperty ("sampleRate", c.rate, nullptr);
        options.setProperty ("bitDepth", c.bits, nullptr);

        const auto run = convert (caseSource, work.getChildFile ("out"), options);
        juce::WavAudioFormat wav;
        juce::FlacAudioFormat flac;
        juce::AudioFormat& plainFormat = juce::String (c.plainFormat) == "flac" ? (juce::AudioFormat&) flac : (juce::AudioFormat&) wav;
        const auto plainStart = processorSeconds();
        double plain = 0.0;
        if (fromSplitSet)
        {
            // The same bytes: every member of the set.
            for (const auto& member : work.findChildFiles (juce::File::findFiles, false, "Long Split.*.wav"))
                plain += plainCopy (member, plainFormat, work.getChildFile ("plain.out"), c.bits);
        }
        else
        {
            plain = plainCopy (caseSource, plainFormat, work.getChildFile ("plain.out"), c.bits);
        }
        const auto plainProcessor = processorSeconds() - plainStart;

        std::printf ("%-24s %7.2f s (%5.1fx real time)  plain JUCE copy %7.2f s  ratio %.2f  frames %d  blocks %ld  "
                     "blocks that allocated after the first %ld (%ld allocations)\n",
                     c.name, run.seconds, audioSeconds / run.seconds, plain, run.seconds / plain, run.result, run.blocks,
                     run.blocksThatAllocated, run.allocations);
        std::printf ("%-24s processor time %7.2f s, plain JUCE copy %7.2f s, ratio %.2f\n", c.name, run.processor, plainProcessor,
                     run.processor / plainProcessor);
        std::printf ("%-24s of which writing %.2f s, embedding %.2f s\n", c.name,
                     silent.conversionSeconds - silent.embedSeconds, silent.embedSeconds.load());
        if (c.rate != (int) sourceRate)
        {
            const auto ratio = (double) c.rate / sourceRate;
            const auto alone = converterAlone (sourceFrames, sourceChannels, ratio);
            const auto before = libsamplerateAlone (sourceFrames, sourceChannels, ratio);
            std::printf ("%-24s the rate converter alone: processor time %7.2f s, ratio to the plain copy %.2f; "
                         "the conversion is %.2f times the converter alone; libsamplerate's fastest sinc alone %7.2f s "
                         "(%.2f times the converter)\n",
                         c.name, alone, alone / plainProcessor, run.processor / alone, before, before / alone);
            // The converter as a transfer runs it: its channels in groups, each on a thread of its own.
            if (const int threads = juce::jlimit (1, juce::jmin (4, sourceChannels), qlUsableProcessorCount() / 2); qlUsableProcessorCount() > 1)
            {
                const auto parallel = converterAlone (sourceFrames, sourceChannels, ratio, threads);
                std::printf ("%-24s the rate converter alone on %d threads of its own: %7.2f s, ratio to the plain copy %.2f\n",
                             c.name, threads, parallel, parallel / plain);
            }
            // The same files for the other programs: a split set's members each into a file of its
            // own (sox one member a run, ffmpeg all of them in one run with an output each).
            double sox = 0.0, ffmpeg = 0.0, ffmpegOneCore = 0.0;
            if (fromSplitSet)
            {
                juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y" };
                const auto members = work.findChildFiles (juce::File::findFiles, false, "Long Split.*.wav");
                for (const auto& member : members)
                {
                    command.add ("-i");
                    command.add (member.getFullPathName());
                }
                for (int m = 0; m < members.size(); ++m)
                {
                    sox += soxAlone (members[m], work.getChildFile ("sox.wav"), c.rate, c.bits);
                    for (const auto& argument : { juce::String ("-map"), juce::String (m) + ":a", juce::String ("-ar"), juce::String (c.rate),
                                                  juce::String ("-c:a"), juce::String (c.bits == 24 ? "pcm_s24le" : "pcm_s16le"),
                                                  work.getChildFile ("ffmpeg" + juce::String (m) + ".wav").getFullPathName() })
                        command.add (argument);
                }
                ffmpeg = commandAlone (command, work.getChildFile ("ffmpeg0.wav"));
                for (int m = 0; m < members.size(); ++m)
                    work.getChildFile ("ffmpeg" + juce::String (m) + ".wav").deleteFile();
            }
            else
            {
                sox = soxAlone (caseSource, work.getChildFile ("sox.wav"), c.rate, c.bits);
                ffmpeg = ffmpegAlone (caseSource, work.getChildFile ("ffmpeg.wav"), c.rate, c.bits);
                ffmpegOneCore = ffmpegAlone (caseSource, work.getChildFile ("ffmpeg.wav"), c.rate, c.bits, true);
            }
            std::printf ("%-24s side by side: the conversion %7.2f s, plain copy %7.2f s (%.2fx), sox %7.2f s (%.2fx), ffmpeg %7.2f s (%.2fx)\n",
                         c.name, run.seconds, plain, run.seconds / plain, sox, run.seconds / sox, ffmpeg, run.seconds / ffmpeg);
            if (ffmpegOneCore > 0.0)
                std::printf ("%-24s ffmpeg on one processor and one thread %7.2f s: the conversion takes %.2fx its time\n", c.name,
                             ffmpegOneCore, run.seconds / ffmpegOneCore);
        }
    }

    // Naming among 1000 taken names.
    if (juce::String ("naming").contains (only))
    {
        const auto folder = work.getChildFile ("names");
        folder.createDirectory();
        const auto small = work.getChildFile ("Door Slam.wav");
        {
            auto stream = small.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.release(), 48000.0, 1, 16, {}, 0));
            juce::AudioBuffer<float> silence (1, 480);
            silence.clear();
            writer->writeFromAudioSampleBuffer (silence, 0, 480);
        }
        folder.getChildFile ("Door Slam.wav").replaceWithText ("taken");
        for (int i = 1; i < 1000; ++i)
            folder.getChildFile ("Door Slam-" + juce::String (i) + ".wav").replaceWithText ("taken");

        const auto scripts = application->getSupportFolder().getChildFile ("FilenamingScripts");
        scripts.createDirectory();
        scripts.getChildFile ("benchname.lua").replaceWithText ("function makeName (md) return 'Door Slam' end");

        options.setProperty ("fileType", "wav", nullptr);
        options.setProperty ("interleaved", true, nullptr);
        options.setProperty ("sampleRate", 48000, nullptr);
        options.setProperty ("bitDepth", 16, nullptr);
        std::printf ("Naming among 1000 taken names, plain scheme:        %8.2f ms\n", 1000.0 * timeNaming (small, folder, options, 0, 5));
        options.setProperty ("filenameScheme", "benchname.lua", nullptr);
        std::printf ("Naming among 1000 taken names, .lua naming script:  %8.2f ms\n", 1000.0 * timeNaming (small, folder, options, 0, 2));
        options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
        std::printf ("Naming among 1000 taken names, Intelligent Transfers: %6.2f ms\n", 1000.0 * timeNaming (small, folder, options, 1, 2));

        scripts.getChildFile ("benchname.lua").deleteFile();
    }
    application = nullptr;
    QLMetrics::deleteInstance();
    work.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
