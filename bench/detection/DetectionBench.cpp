// Silence identification reruns at every settings change: times the detection over the overview of
// a one-hour stereo 48 kHz sound beside a plain pass that computes every point's level, and the
// identified-audio display's rebuild for 500 spans.

#include "QLJuce.h"
#include "audition/detection/QLAudioDetection.h"
#include "waveform/markers/QLIdentAudioDisplay.h"

#include <boost/make_shared.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace
{
    // 3600 s x 48000 samples / 512 gives the 337500 points; another length or rate needs this
    // figure worked out again.
    constexpr int benchPoints = 337500;   // one hour at 48 kHz, 512 samples a point
    constexpr int benchSilences = 400;

    QLAudioDetection::Channels benchChannels()
    {
        // The fixed seed gives the same blocks on every run, so timings from separate runs compare
        // like with like.
        std::mt19937 random (7);
        QLAudioDetection::Channels channels;
        for (int c = 0; c < 2; ++c)
        {
            // Two bytes a point, low and high. The block starts uninitialised, and the loop below
            // writes every byte of it.
            auto block = boost::make_shared<juce::MemoryBlock> ((size_t) benchPoints * 2);
            auto* bytes = static_cast<juce::int8*> (block->getData());
            for (int i = 0; i < benchPoints; ++i)
            {
                // 20 to 119, so both v and -v fit a signed byte and no point outside the silences
                // is zero.
                const int v = 20 + (int) (random() % 100);
                bytes[2 * i] = (juce::int8) v;
                bytes[2 * i + 1] = (juce::int8) -v;
            }
            // 400 silences of 200 points, evenly spread.
            const int spacing = benchPoints / benchSilences;
            // The spacing truncates to 843, so the last silence covers points 336657 to 336856 and
            // stays inside the block. Both channels are silent at the same points; each silence
            // lasts 200 x 512 / 48000, about 2.13 s.
            for (int s = 0; s < benchSilences; ++s)
                for (int i = s * spacing + 100; i < s * spacing + 300; ++i)
                    bytes[2 * i] = bytes[2 * i + 1] = 0;
            channels.add (block);
        }
        return channels;
    }

    template <typename Fn>
    double benchBestMs (int runs, Fn&& fn)
    {
        // Keeps the fastest run, since other programs can only lengthen a run.
        double best = 1e30;
        for (int r = 0; r < runs; ++r)
        {
            const auto start = std::chrono::steady_clock::now();
            fn();
            const auto end = std::chrono::steady_clock::now();
            best = std::min (best, std::chrono::duration<double, std::milli> (end - start).count());
        }
        return best;
    }
}

int main()
{
    // Declared first so that it outlives the display component created below.
    juce::ScopedJuceInitialiser_GUI gui;
    const auto channels = benchChannels();

    juce::ValueTree ident ("ident");
    const double detectMs = benchBestMs (20, [&]
    {
        QLAudioDetection::detectRegions (ident, channels, -80.0f, 0.5f, 48000.0, 0.1f, 0.1f, false, false);
    });

    // The raw baseline: the level in decibels of every point of both channels, once.
    volatile float sink = 0.0f;
    const double levelMs = benchBestMs (20, [&]
    {
        float sum = 0.0f;
        for (const auto& channel : channels)
        {
            const auto* words = static_cast<const juce::uint8*> (channel->getData());
            for (int i = 0; i < benchPoints; ++i)
            {
                // Read as unsigned bytes so that a negative high byte is not sign-extended: v = 20
                // is stored as 0x14, 0xEC and gives 0xEC14.
                const auto word = (juce::uint16) (words[2 * i] | (words[2 * i + 1] << 8));
                sum += QLAudioDetection::gainToDecibels (QLAudioDetection::pointLevel (word));
            }
        }
        // The volatile store keeps the optimiser from dropping the whole pass as unused.
        sink = sum;
    });

    juce::ValueTree spans ("ident");
    for (int i = 0; i < 500; ++i)
    {
        juce::ValueTree span ("marker");
        // Each span fills the first half of its 1/500 slot, so neighbours never touch: span 0 is 0
        // to 0.001, span 499 is 0.998 to 0.999.
        span.setProperty ("inpoint", i / 500.0, nullptr);
        span.setProperty ("outpoint", (i + 0.5) / 500.0, nullptr);
        spans.appendChild (span, nullptr);
    }
    QLIdentAudioDisplay display { juce::ValueTree() };
    display.setSize (1600, 200);
    const double rebuildMs = benchBestMs (20, [&] { display.setIdentTree (spans); });

    std::printf ("detectRegions, 2 x %d points, %d silences: %.3f ms (%d regions)\n", benchPoints, benchSilences,
                 detectMs, ident.getNumChildren());
    // A ratio above 1 means detection takes longer than one plain pass.
    std::printf ("plain level pass over the same blocks:    %.3f ms (ratio %.2f)\n", levelMs, detectMs / levelMs);
    std::printf ("identified-audio rebuild, 500 spans:      %.3f ms\n", rebuildMs);
    return 0;
}
