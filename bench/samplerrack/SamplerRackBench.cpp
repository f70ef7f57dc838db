// A layer rack's heavy paths, in one run: a long stereo sound (10 minutes at 48 kHz unless
// "--minutes N" says otherwise) shown through sampleLoaded, which builds the overview in
// 512-sample blocks on the message thread, against the same samples fed straight to the waveform
// builder (the ratio; the peak memory above the sound itself; the message-loop turn the load
// takes); refreshFromLayer of a layer tree of several hundred properties and seventeen envelopes;
// switching between eight layers' racks as the page does (refresh, then show); and resizing a
// full rack.

#include "QLJuce.h"

#include "BenchSupport.h"
#include "app/preferences/QLApplication.h"
#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "sampler/engine/slot/LoadSampleMessage.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/envelope/QLEnvelopeComponent.h"
#include "sampler/panels/rack/QLSamplerLayerRack.h"
#include "sampler/panels/sound/QLSoundControlsComponent.h"
#include "waveform/builder/QLWaveformBuilder.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// Takes the vector by value, so sorting leaves the caller's times in their order. With an even
// count it gives the upper of the two middle values: for 20 times it returns v[10], the eleventh
// smallest. An empty vector gives 0.0.
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The callers run this after they have taken a round's time, so emptying the shared queue is not
// part of any figure, and one round's records do not pile up for the next.
void drainControls()
{
    QLSamplerControlQueue::getInstance().clear();
}

void benchSoundLoad (QLSamplerLayerRack& rack, double minutes)
{
    // Ten minutes give 10 * 60 * 48000 = 28,800,000 frames. The count has to fit an int, which
    // holds for up to about 745 minutes.
    const int frames = (int) (minutes * 60.0 * 48000.0);
    // VmHWM is the highest resident memory the process has had so far, in KB, and it does not fall
    // when memory is freed. The differences between readings therefore show only by how much a
    // step raised the peak, and the readings have to be taken in this order.
    const long before = qlbench::procStatusKB ("VmHWM");
    LoadSampleMessage message;
    message.attributes = std::make_shared<playerAttributes>();
    message.attributes->metadata = boost::make_shared<QLCFDictionary>();
    message.attributes->metadata->setString ("long", "Filename");
    message.audio = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    // The seed is fixed, so each run measures the same noise.
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
    {
        auto* d = message.audio->getWritePointer (c);
        // Writing every sample also makes the system back the whole buffer with real pages, so the
        // sound is fully counted in the resident peak before it is read below. At ten minutes that
        // is 2 * 28,800,000 * 4 bytes, about 220 MiB.
        for (int i = 0; i < frames; ++i)
            d[i] = random.nextFloat() * 2.0f - 1.0f;
    }
    const long withSound = qlbench::procStatusKB ("VmHWM");

    // The load as the layer delivers it: one posted message, timed as the turn it takes.
    double rackMs = 0.0;
    bool done = false;
    // The lambda refers to locals of this function. They are still there when it runs, because the
    // loop below does not go on until done is set. The loop dispatches the message on this same
    // thread, so done can be a plain bool.
    juce::MessageManager::callAsync ([&]
    {
        const double start = qlbench::nowMs();
        rack.sampleLoaded (message);
        rackMs = qlbench::nowMs() - start;
        done = true;
    });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // Read before the second builder exists, so that builder's memory does not count towards the
    // rack's peak.
    const long afterRack = qlbench::procStatusKB ("VmHWM");

    // The same samples straight into a builder, 512 at a time, without a work buffer.
    const double start = qlbench::nowMs();
    QLWaveformBuilder builder;
    float* channels[2];
    // The last block may be shorter than 512. Half a minute is 1,440,000 frames, which makes 2812
    // full blocks and one of 256.
    for (int offset = 0; offset < frames; offset += 512)
    {
        const int n = std::min (512, frames - offset);
        // The view made from these pointers refers to the sound's own memory, so the timed loop
        // copies no samples. The pointers have to be set again for each block because they carry
        // the offset.
        for (int c = 0; c < 2; ++c)
            channels[c] = message.audio->getWritePointer (c) + offset;
        juce::AudioBuffer<float> view (channels, 2, n);
        builder.processBlock (view);
    }
    const double directMs = qlbench::nowMs() - start;

    std::printf ("sound load, %.1f min stereo 48 kHz (%d frames, %ld MB):\n", minutes, frames, (withSound - before) / 1024);
    std::printf ("  through sampleLoaded  %9.1f ms  (one message-loop turn)\n", rackMs);
    std::printf ("  straight to builder   %9.1f ms  ratio %.2f\n", directMs, directMs > 0.0 ? rackMs / directMs : 0.0);
    // The overview size is that of the builder fed directly here; the rack's own is not asked for.
    std::printf ("  overview bytes per channel %d; peak memory above the sound %ld KB\n",
                 builder.getChannelDataSize (0), std::max (0L, afterRack - withSound));
}

// Gives every envelope editor's property the same state text, then times repeated refreshes of
// that one layer. The rack has to be the one made for this layer's holder, or the refresh would
// not see these properties.
void benchRefresh (QLSamplerLayerRack& rack, QLLayerParameterHolder& layer, int rounds)
{
    QLEnvelopeComponent probe ("probe");
    probe.setSize (400, 100);
    // Adds eleven points at x = 1/12 to 11/12, with y cycling through 0.5, 1 and 0, so the curve
    // keeps changing direction.
    for (int i = 1; i < 12; ++i)
        probe.addPoint ((float) i / 12.0f, (float) (i % 3) / 2.0f, 0.1f, false);
    // The probe serves only to produce text in the editor's own format. It is serialised once,
    // outside the timed part.
    const auto text = probe.createStateTree().toXmlString();
    for (int e = 0; e < QLSoundControlsComponent::numEnvelopeEditors; ++e)
        layer.effectTree.setProperty (QLSoundControlsComponent::getEnvelopeProperty ((QLSoundControlsComponent::EnvelopeEditor) e), text, nullptr);

    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
    {
        const double start = qlbench::nowMs();
        rack.refreshFromLayer();
        times.push_back (qlbench::nowMs() - start);
        drainControls();
    }
    // Taking the worst time dereferences max_element, which needs at least one round; main keeps
    // rounds at 1 or more.
    std::printf ("refreshFromLayer, %d properties and %d envelopes: median %.2f ms, worst %.2f ms (%d rounds)\n",
                 layer.effectTree.getNumProperties(), (int) QLSoundControlsComponent::numEnvelopeEditors, median (times),
                 *std::max_element (times.begin(), times.end()), rounds);
}

// Goes round the racks in turn: with eight racks and 80 rounds, each is shown ten times. The list
// must not be empty, since its size is the divisor that picks the next rack.
void benchSwitching (std::vector<std::unique_ptr<QLSamplerLayerRack>>& racks, int rounds)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
    {
        const int next = r % (int) racks.size();
        const double start = qlbench::nowMs();
        racks[(size_t) next]->refreshFromLayer();
        // Setting the flag on every rack hides the one shown before and shows the next in the same
        // pass. In round 0 none is hidden, as the racks were added to the page invisible.
        for (size_t i = 0; i < racks.size(); ++i)
            racks[i]->setVisible ((int) i == next);
        times.push_back (qlbench::nowMs() - start);
        drainControls();
    }
    std::printf ("switching between %d racks (refresh and show): median %.2f ms, worst %.2f ms (%d switches)\n",
                 (int) racks.size(), median (times), *std::max_element (times.begin(), times.end()), rounds);
}

void benchResize (QLSamplerLayerRack& rack, int rounds)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
    {
        const double start = qlbench::nowMs();
        // Width alternates between two values and height cycles through three, so six sizes
        // repeat: round 5 asks for 1400 x 840 and round 6 for 1200 x 760 again. Successive rounds
        // never ask for the same size, which setSize would ignore.
        rack.setSize (1200 + (r % 2) * 200, 760 + (r % 3) * 40);
        times.push_back (qlbench::nowMs() - start);
    }
    std::printf ("resizing a full rack: median %.3f ms, worst %.3f ms (%d resizes)\n", median (times),
                 *std::max_element (times.begin(), times.end()), rounds);
}
}

int main (int argc, char** argv)
{
    double minutes = 10.0;
    int rounds = 20;
    // Stops one short of the last argument, so argv[i + 1] exists; an option given last, without a
    // value, is ignored. "--rounds 0" becomes 1.
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (QLUTF8Text::toString (argv[i]) == "--minutes")
            minutes = QLUTF8Text::toString (argv[i + 1]).getDoubleValue();
        if (QLUTF8Text::toString (argv[i]) == "--rounds")
            rounds = juce::jmax (1, QLUTF8Text::toString (argv[i + 1]).getIntValue());
    }

    juce::ScopedJuceInitialiser_GUI gui;
    qlbench::SilentBenchLogger silent;
    // The logger is not owned by JUCE, so the pointer is reset at the end, before silent goes out
    // of scope.
    juce::Logger::setCurrentLogger (&silent);
    juce::TemporaryFile support;
    support.getFile().createDirectory();
    QLApplication::setSupportFolderOverride (support.getFile());
    {
        auto app = QLApplication::getInstance();
        juce::ApplicationCommandManager commands;
        juce::Value currentSlot { juce::var (0) };
        std::vector<std::unique_ptr<QLSynthesiser>> slots;
        std::vector<std::unique_ptr<QLSamplerLayerRack>> racks;
        juce::Component page;
        page.setSize (1200, 760);

        const double makeStart = qlbench::nowMs();
        for (int i = 0; i < 8; ++i)
        {
            slots.push_back (std::make_unique<QLSynthesiser> (i));
            racks.push_back (std::make_unique<QLSamplerLayerRack> (slots.back()->getHolder(), currentSlot, &commands, nullptr));
            page.addChildComponent (*racks.back());
            racks.back()->setBounds (0, 0, 1200, 760);
        }
        std::printf ("eight racks made in %.1f ms\n", qlbench::nowMs() - makeStart);
        drainControls();

        // Each of these works on its own rack, so the long sound stays in rack 0 and the envelopes
        // in rack 1. The switching that follows goes over all eight, those two filled ones
        // included.
        benchSoundLoad (*racks[0], minutes);
        benchRefresh (*racks[1], slots[1]->getHolder(), rounds);
        benchSwitching (racks, rounds * 4);
        benchResize (*racks[2], rounds * 10);

        // The racks go first because each was made with the holder of its slot, and while the page
        // that has them as children still exists.
        racks.clear();
        slots.clear();
        drainControls();
    }
    QLApplication::setSupportFolderOverride ({});
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
