// The effect panels' hot paths, in one run: nanoseconds per control-queue push with the heap
// allocations it makes (expected 0; the FIFO takes no lock); a burst of 2,000 knob moves made in
// one message-loop turn against an engine that drains the queue every 512 frames at 48 kHz (how
// many records had to wait for room, the longest a push waited, the longest a record waited for
// its block); VUMeterBallistics::decay per call against one 64-frame block's budget, and a level
// of 1e-30 decayed again and again against a normal level (a ratio near 1 shows no denormal
// slow-down); the paint time of one level meter and of the meters of a page against the 30 ms
// timer that feeds them.

#include "QLJuce.h"

#include "BenchSupport.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/QLFXBase.h"
#include "sampler/panels/base/QLVUMeterComponent.h"
#include "sampler/panels/ballistics/QLVUMeter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
thread_local bool panelCounting = false;
thread_local long panelAllocations = 0;
}

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    if (panelCounting)
        ++panelAllocations;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    if (panelCounting)
        ++panelAllocations;
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    if (panelCounting)
        ++panelAllocations;
    return __libc_realloc (p, size);
}
}

namespace
{
using Clock = std::chrono::steady_clock;

double nanosecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::nano> (Clock::now() - start).count();
}

void benchPush()
{
    QLSamplerControlQueue queue;
    constexpr int rounds = 400, perRound = 2000;
    double total = 0.0;
    long allocations = 0;
    for (int r = 0; r < rounds; ++r)
    {
        panelAllocations = 0;
        panelCounting = true;
        const auto start = Clock::now();
        for (int i = 0; i < perRound; ++i)
            queue.push ({ 3, 1000 + i, 0.25f, 0 });
        total += nanosecondsSince (start);
        panelCounting = false;
        allocations += panelAllocations;
        queue.clear();
    }
    std::printf ("push: %.1f ns per record over %d records, %ld heap allocations (lock-free FIFO, no lock)\n",
                 total / (rounds * (double) perRound), rounds * perRound, allocations);
}

void benchBurst (int moves)
{
    auto& queue = QLSamplerControlQueue::getInstance();
    queue.clear();
    queue.setConsumerRunning (true);

    QLLayerParameterHolder holder (3, nullptr);
    QLFXBase panel (holder);
    QLSamplerSlider knob ("be_freq");
    panel.addSamplerSlider (&knob, true);
    queue.clear();

    std::vector<Clock::time_point> sentAt ((size_t) moves);
    std::atomic<bool> stop { false };
    std::atomic<int> drained { 0 };
    double longestRecordWait = 0.0;
    const auto block = std::chrono::duration<double> (512.0 / 48000.0);

    std::thread audio ([&]
    {
        auto next = Clock::now();
        while (! stop || drained.load() < moves)
        {
            next += std::chrono::duration_cast<Clock::duration> (block);
            std::this_thread::sleep_until (next);
            queue.drain ([&] (const QLSamplerControlQueue::Record& r)
            {
                const int sequence = (int) r.value;
                if (sequence >= 0 && sequence < moves)
                    longestRecordWait = std::max (longestRecordWait, nanosecondsSince (sentAt[(size_t) sequence]) / 1.0e6);
                ++drained;
            });
        }
    });

    // One message-loop turn: every move in a row, each sent at once by the panel.
    int deferred = 0;
    double longestPush = 0.0;
    const auto burstStart = Clock::now();
    panelAllocations = 0;
    panelCounting = true;
    for (int i = 0; i < moves; ++i)
    {
        const bool full = queue.getNumPending() >= QLSamplerControlQueue::capacity;
        deferred += full ? 1 : 0;
        sentAt[(size_t) i] = Clock::now();
        panel.sendParameter (knob.getName(), (float) i, false);
        longestPush = std::max (longestPush, nanosecondsSince (sentAt[(size_t) i]) / 1.0e6);
    }
    panelCounting = false;
    const long burstAllocations = panelAllocations;
    const double burstMs = nanosecondsSince (burstStart) / 1.0e6;
    stop = true;
    audio.join();
    queue.setConsumerRunning (false);
    std::printf ("burst of %d knob moves against a drain every 512 frames at 48 kHz (10.67 ms): turn %.2f ms, "
                 "%d records waited for room, longest push %.3f ms, longest wait for a block %.2f ms, %ld heap allocations "
                 "in the panel's sends\n",
                 moves, burstMs, deferred, longestPush, longestRecordWait, burstAllocations);
}

void benchDecay()
{
    constexpr int calls = 2000000;
    VUMeterBallistics meter;
    meter.setFalloff (1.5, 48000.0);

    const auto timeLevel = [&] (float level)
    {
        volatile float sink = 0.0f;
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
        {
            meter.level = level;
            meter.clip = level;
            meter.decay (64);
            sink = sink + meter.level;
        }
        (void) sink;
        return nanosecondsSince (start) / calls;
    };
    const double normal = timeLevel (0.5f);
    const double tiny = timeLevel (1.0e-30f);
    std::printf ("decay (64 frames): %.1f ns per call (budget of one 64-frame block at 48 kHz: 1333333 ns); "
                 "a 1e-30 level %.1f ns, ratio %.2f\n", normal, tiny, tiny / normal);
}

double paintMs (std::vector<std::unique_ptr<QLVUMeterComponent>>& meters, int frames)
{
    int maxWidth = 0, totalHeight = 0;
    for (auto& m : meters)
    {
        maxWidth = std::max (maxWidth, m->getWidth());
        totalHeight += m->getHeight();
    }
    juce::Image target (juce::Image::ARGB, maxWidth, totalHeight, true);
    juce::Random random (7);
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f)
    {
        juce::Graphics g (target);
        int y = 0;
        for (auto& m : meters)
        {
            m->setLevel (random.nextFloat());
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, y);
            m->paintEntireComponent (g, true);
            y += m->getHeight();
        }
    }
    return nanosecondsSince (start) / 1.0e6 / frames;
}

void benchMeterPaint()
{
    std::vector<std::unique_ptr<QLVUMeterComponent>> one;
    one.push_back (std::make_unique<QLVUMeterComponent>());
    one.back()->setFalloff (2.5f);
    one.back()->setHold (1.5f);
    one.back()->setSize (200, 10);
    const double single = paintMs (one, 2000);

    // A page: the main page's two meters, sixteen slot tracks, the sound controls' vertical one
    // and the limiter's and compressor's reduction meters.
    std::vector<std::unique_ptr<QLVUMeterComponent>> page;
    const auto add = [&] (int mode, float fall, float hold, bool vertical, int w, int h)
    {
        auto m = std::make_unique<QLVUMeterComponent>();
        m->setMode (mode);
        m->setFalloff (fall);
        m->setHold (hold);
        m->setVertical (vertical);
        m->setSize (w, h);
        page.push_back (std::move (m));
    };
    add (0, 1.5f, 1.0f, false, 300, 8);
    add (0, 2.5f, 1.5f, false, 300, 8);
    for (int i = 0; i < 16; ++i)
        add (0, 2.5f, 1.5f, false, 120, 6);
    add (0, 2.5f, 1.5f, true, 12, 120);
    add (2, 0.0f, 1.5f, false, 100, 8);
    add (2, 0.0f, 1.5f, false, 100, 8);
    const double all = paintMs (page, 500);
    std::printf ("meter paint: one 200 x 10 meter %.3f ms; the %d meters of a page %.3f ms (timer period 30 ms)\n",
                 single, (int) page.size(), all);
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    qlbench::SilentBenchLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    benchPush();
    benchBurst (2000);
    benchBurst (6000);
    benchDecay();
    benchMeterPaint();

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
