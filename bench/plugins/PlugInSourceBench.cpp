// Runs 512-sample blocks at 48 kHz through the plug-in source (QLVSTSource, as the audition
// player holds it) with 0, 1, 8 and 24 active hosted plug-ins at 2 and 32 channels, and prints
// the worst and mean block time against the 10.67 ms budget and the heap allocations per block
// (the aim is none). Then the time instantiateCopies takes for 1 and 24 plug-ins from a worker.
//
//   bench_plugins [blocks] [plug-in file]
//       blocks: per configuration (default 2000); plug-in: a VST 2 or VST 3 file (default the
//       VST 3 test plug-in of this build, tests/plugins)

#include "platform/text/QLUTF8Text.h"
#include "rack/hosting/QLVSTSource.h"
#include "rack/hosting/VSTPlugInSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
// Set only around the timed call, and separate for each thread, so allocations made at the same
// moment by the message thread's helpers or a plug-in's own threads are not counted.
thread_local bool benchInsideBlock = false;
// Shared by all configurations, so runSource sets it back to zero before each measured series.
std::atomic<long> benchAllocations { 0 };
}

// These definitions take the place of the C library's for the whole program, and so also see
// operator new where it is built on malloc. They pass on to glibc's own entry points, since
// calling malloc by name here would recurse without end. free needs no counterpart: the blocks
// still come from glibc's heap.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    if (benchInsideBlock)
        ++benchAllocations;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (benchInsideBlock)
        ++benchAllocations;
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size)
{
    if (benchInsideBlock)
        ++benchAllocations;
    return __libc_realloc (block, size);
}
}

namespace
{
// Gives every channel a sine of amplitude 0.25 at its own pitch: channel 0 advances 0.01 radians a
// sample, about 76 Hz at 48 kHz, channel 1 twice that.
class BenchToneSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
        {
            auto* out = info.buffer->getWritePointer (c, info.startSample);
            for (int i = 0; i < info.numSamples; ++i)
                out[i] = 0.25f * std::sin ((float) (phase + i) * 0.01f * (float) (c + 1));
        }
        // Moved on once per block, after all channels have used the same start, so the wave
        // continues without a jump at block borders.
        phase += info.numSamples;
    }
    juce::int64 phase = 0;
};

// Makes a fresh instance for each slot, set up for the same rate and block size that runSource
// uses. On failure it prints the reason and returns null.
QLVSTEffect::Ptr loadEffect (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, 48000.0, 512, error);
    if (instance == nullptr)
    {
        std::printf ("cannot make the plug-in: %s\n", error.toRawUTF8());
        return nullptr;
    }
    // release() gives up the unique pointer's ownership, so the shared pointer alone deletes the
    // instance.
    return new QLVSTEffect (boost::shared_ptr<juce::AudioPluginInstance> (instance.release()));
}

void runSource (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description, int plugIns, int channels,
                int blocks)
{
    // Declared before the source that holds its address, so it is destroyed after it.
    BenchToneSource input;
    QLVSTSource source (&input, true);
    for (int slot = 0; slot < plugIns; ++slot)
        source.setPlugIn (loadEffect (formats, description), slot, false);
    source.prepareToPlay (512, 48000.0);

    // Its contents start undefined, but the tone overwrites every channel in each block.
    juce::AudioBuffer<float> buffer (channels, 512);
    const juce::AudioSourceChannelInfo info (&buffer, 0, 512);
    for (int i = 0; i < 20; ++i)   // warm-up: plug-ins settle their own first blocks
        source.getNextAudioBlock (info);

    double worst = 0.0, total = 0.0;
    benchAllocations = 0;
    for (int i = 0; i < blocks; ++i)
    {
        // The clock is read outside the flagged stretch, so only the source's own work can count
        // as allocating. The time covers the tone generator too, which the run with 0 plug-ins
        // shows by itself.
        const auto start = std::chrono::steady_clock::now();
        benchInsideBlock = true;
        source.getNextAudioBlock (info);
        benchInsideBlock = false;
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        worst = juce::jmax (worst, ms);
        total += ms;
    }
    // The budget is 512 / 48000 s = 10.67 ms. Allocations are averaged: 500 over 2000 blocks print
    // as 0.25.
    std::printf ("%2d plug-ins, %2d channels: worst %7.3f ms, mean %7.3f ms (budget 10.67 ms), %.2f allocations per block\n",
                 plugIns, channels, worst, total / blocks, (double) benchAllocations.load() / blocks);
    source.releaseResources();
}

void runCopies (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description, int plugIns)
{
    VSTPlugInSupport chain;
    for (int slot = 0; slot < plugIns; ++slot)
        chain.setSlot (loadEffect (formats, description), (juce::uint8) slot, false);

    auto target = std::make_shared<VSTPlugInSupport>();
    std::atomic<bool> returned { false };
    const auto start = std::chrono::steady_clock::now();
    std::thread worker ([&] { chain.instantiateCopies (target, [] {}); returned = true; });
    // The message loop has to keep turning while the worker runs, as anything it hands to the
    // message thread would otherwise wait; joining at once would stop that. The flag is looked at
    // between turns of about 1 ms, which limits the precision of the time.
    while (! returned)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    worker.join();
    const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    std::printf ("instantiateCopies of %2d plug-ins from a worker: %8.1f ms (%d copies)\n", plugIns, ms, target->copies.size());
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);
    struct Quiet : public juce::Logger { void logMessage (const juce::String&) override {} } quiet;
    juce::Logger::setCurrentLogger (&quiet);

    // Text that is no number reads as 0 and becomes 10, so the divisions by the block count never
    // meet zero.
    const int blocks = argc > 1 ? juce::jmax (10, std::atoi (argv[1])) : 2000;
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto path = argc > 2 ? QLUTF8Text::toString (argv[2])
                               : exe.getParentDirectory().getChildFile ("../../tests/plugins/VST3/QLTestPlugIn.vst3").getFullPathName();

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (path))
            format->findAllTypesForFile (found, path);
    // A file may hold several plug-ins; only the first one found is used below.
    if (found.isEmpty())
    {
        std::printf ("no plug-in in %s\n", path.toRawUTF8());
        // The logger lives on this function's stack, so it is detached before either return.
        juce::Logger::setCurrentLogger (nullptr);
        return 1;
    }
    std::printf ("plug-in: %s (%s)\n", found[0]->name.toRawUTF8(), found[0]->pluginFormatName.toRawUTF8());

    for (const int channels : { 2, 32 })
        for (const int plugIns : { 0, 1, 8, 24 })
            runSource (formats, *found[0], plugIns, channels, blocks);
    for (const int plugIns : { 1, 24 })
        runCopies (formats, *found[0], plugIns);

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
