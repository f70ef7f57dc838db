// The sampler's MIDI paths on the audio thread, per 512-sample block at 48 kHz (a budget of
// 10.67 ms): MIDI learn's drain of the sampler stream with 100 queued controllers over 50 rows,
// and the wrapper's block over the sampler processor with its eight slots all sounding; mean and
// worst time, heap allocations and lock waits. Then the offline render of the sampler's patch
// through the processor into a WAV file: a 5 s sound with a "tail" of 2 s, and the same sound
// followed by 2 s of decaying audio (no effect unit that rings is built yet, so the decay stands
// in for a tail the render has to follow to its end).

#include "QLJuce.h"

#include "app/preferences/QLApplication.h"
#include "foundation/audio/QLPlainAudioProcessor.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/midi/QLMidiLearn.h"
#include "sampler/engine/output/QLSamplerWrapperAudioProcessor.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/presets/render/QLSamplerRender.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool benchCounting = false;
std::atomic<long> benchAllocations { 0 };
}

void* operator new (std::size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    if (void* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete (void* p) noexcept  { std::free (p); }
void operator delete (void* p, std::size_t) noexcept  { std::free (p); }

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double budgetMs = 512.0 / 48000.0 * 1000.0;

struct Figures
{
    double totalMs = 0.0, worstMs = 0.0;
    int blocks = 0;
    long allocations = 0;

    template <typename Block>
    void run (int count, Block&& block)
    {
        for (int i = 0; i < count; ++i)
        {
            benchAllocations = 0;
            benchCounting = true;
            const auto start = Clock::now();
            block (i);
            const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            benchCounting = false;
            allocations += benchAllocations.load();
            totalMs += ms;
            worstMs = std::max (worstMs, ms);
            ++blocks;
        }
    }

    void print (const char* what, const char* locks) const
    {
        std::printf ("%s: mean %.4f ms, worst %.4f ms per block (budget %.2f ms), %ld heap allocations in %d blocks, %s\n",
                     what, totalMs / blocks, worstMs, budgetMs, allocations, blocks, locks);
    }
};

class Target : public QLPlainAudioProcessor
{
public:
    Target()
    {
        for (int i = 0; i < 8; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p" + juce::String (i), 1), "P", 0.0f, 1.0f, 0.0f));
    }
    const juce::String getName() const override  { return "target"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

void samplerQueue()
{
    auto learn = QLMidiLearn::getInstance();
    std::vector<std::unique_ptr<Target>> targets;
    for (int i = 0; i < 10; ++i)
        targets.push_back (std::make_unique<Target>());
    for (int row = 0; row < 50; ++row)   // 50 rows over the ten sampler controls
        learn->assignControl (targets[(size_t) (row % 10)].get(), row % 10, row / 10);

    juce::MidiBuffer block;
    block.ensureSize (4096);
    for (int i = 0; i < 100; ++i)
        block.addEvent (juce::MidiMessage::controllerEvent (1, 1 + i % 10, i), i);

    Figures figures;
    figures.run (5000, [&] (int)
    {
        learn->queueSamplerMidi (block);   // the render's side
        learn->processSamplerQueue();      // the rack's side
    });
    figures.print ("processSamplerQueue, 100 controllers over 50 rows",
                   "lock waits: none (the audio thread only tries the lock, which nothing else held)");
    for (auto& target : targets)
        learn->removeProcessor (target.get());
}

/** A sound of `seconds` at 48 kHz: a 220 Hz tone, then `decaySeconds` of it fading away. */
QLSharedAudio benchSound (double seconds, double decaySeconds = 0.0)
{
    const int body = (int) (seconds * 48000.0), decay = (int) (decaySeconds * 48000.0);
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, body + decay);
    for (int i = 0; i < body + decay; ++i)
    {
        const float fade = i < body ? 1.0f : std::pow (0.001f, (float) (i - body) / (float) decay);
        const float v = 0.25f * fade * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 48000.0f);
        audio->setSample (0, i, v);
        audio->setSample (1, i, v);
    }
    return audio;
}

void giveSound (QLSamplerAudioProcessor& sampler, int slot, QLSharedAudio audio)
{
    auto attributes = std::make_shared<playerAttributes>();
    attributes->metadata = boost::make_shared<QLCFDictionary>();
    attributes->metadata->setString ("bench.wav", "Filename");
    sampler.getSlot (slot)->addSound (attributes, std::move (audio), 48000, {}, -1, slot + 1, true);
}

void wrapperBlocks()
{
    QLSamplerAudioProcessor sampler;
    QLSamplerWrapperAudioProcessor wrapper (&sampler, nullptr, nullptr);
    wrapper.prepareToPlay (48000.0, 512);
    // Every slot sounds: each has a 2 s tone, retriggered on its own channel every 100 blocks.
    for (int slot = 0; slot < sampler.getNumSlots(); ++slot)
        giveSound (sampler, slot, benchSound (2.0));
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    for (int i = 0; i < 4; ++i)   // the sounds' control resets cross the queue
        wrapper.processBlock (buffer, midi);

    Figures figures;
    figures.run (5000, [&] (int i)
    {
        midi.clear();
        if (i % 100 == 0)
            for (int channel = 1; channel <= sampler.getNumSlots(); ++channel)
                midi.addEvent (juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), 1);
        buffer.clear();
        wrapper.processBlock (buffer, midi);
    });
    figures.print ("wrapper over the sampler's 8 sounding slots", "lock waits: none");
    wrapper.releaseResources();
}

void renders()
{
    const auto transfers = juce::File::createTempFile ("midilearnbenchrenders");
    transfers.createDirectory();
    auto application = QLApplication::getInstance();
    auto& prefs = application->ferritePrefs;
    prefs.setProperty ("xferPath", transfers.getFullPathName(), nullptr);
    prefs.setProperty ("filenameScheme", "FE88_<Filename:1>", nullptr);
    prefs.setProperty ("fileType", "wav", nullptr);
    prefs.setProperty ("sampleRate", 48000, nullptr);
    prefs.setProperty ("tail", 2, nullptr);

    // The first render also pays for what a conversion sets up once per process (its scripting
    // state among them); it is run but not reported.
    struct Case { const char* what; double seconds, decay; };
    for (const auto& c : { Case { nullptr, 0.5, 0.0 },
                           Case { "render of a 5 s sound, \"tail\" 2 s", 5.0, 0.0 },
                           Case { "render of a 5 s sound with a 2 s decay", 5.0, 2.0 } })
    {
        QLSamplerAudioProcessor sampler;
        sampler.setPlayConfigDetails (2, 2, 48000.0, 512);
        sampler.prepareToPlay (48000.0, 512);
        giveSound (sampler, 0, benchSound (c.seconds, c.decay));
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        sampler.processBlock (buffer, midi);

        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString ("bench.wav", "Filename");
        const auto start = Clock::now();
        const auto path = QLSamplerRender::render (sampler, 60, metadata);
        const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (path).createInputStream().release(), true));
        const double rendered = reader != nullptr ? (double) reader->lengthInSamples / 48000.0 : 0.0;
        if (c.what != nullptr)
            std::printf ("%s: %.1f ms for %.2f s rendered and written (%.0f x real time)%s\n", c.what, ms, rendered,
                         ms > 0.0 ? rendered * 1000.0 / ms : 0.0, path.isEmpty() ? ", NOTHING WRITTEN" : "");
        reader.reset();
        juce::File (path).deleteFile();
    }
    transfers.deleteRecursively();
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);
    // The render writes through the conversion engine, as at start-up.
    installReadChainStages();
    QLAudioScanner::install();
    QLMetadataChunkReaders::install();

    // The processor reads the preferences: a throwaway support folder, never the user's.
    const auto support = juce::File::createTempFile ("midilearnbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    {
        auto application = QLApplication::getInstance();
        samplerQueue();
        wrapperBlocks();
        renders();
    }
    QLApplication::setSupportFolderOverride ({});
    support.deleteRecursively();
    return 0;
}
