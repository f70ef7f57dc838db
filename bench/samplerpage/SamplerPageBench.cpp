// The sampler page's share of the message thread while it shows eight slots that play: the
// page's 40 ms poll, the slot list's 33 ms meters and the repaints they cause, with one strip
// whose artwork cannot be decoded. An audio thread renders the engine in real time with notes
// on every slot, so the meters move. Prints the message thread's CPU time per second of wall
// time and how often the unreadable artwork was decoded.
//
//   bench_samplerpage [seconds] [silent|hidden]   (default 3 s with notes playing and the
//                                                 window shown; needs a display, e.g. xvfb-run)

#include "BenchSupport.h"

#include "app/preferences/QLApplication.h"
#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/main/QLFerriteMainPage.h"
#include "sampler/pages/window/QLSamplerWindow.h"
#include "sampler/pages/slots/QLSlotHolder.h"
#include "sampler/pages/slots/QLSlotTrack.h"

#include <boost/make_shared.hpp>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <time.h>

namespace
{
/** JUCE's forgiving X error handler comes with an application object, which the benchmark has
    none of; Xlib's default one would end the process on the first harmless error. */
void ignoreXErrors()
{
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL))
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
        if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
    }
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

QLSharedAudio sineSeconds (double seconds, double rate)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, (int) (seconds * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio->getNumSamples(); ++i)
            audio->setSample (ch, i, 0.5f * (float) std::sin (i * 0.05 * (ch + 1)));
    return audio;
}
}

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 3.0;
    const auto mode = QLUTF8Text::toString (argc > 2 ? argv[2] : nullptr);
    const bool playing = mode != "silent";
    const bool hidden = mode == "hidden";
    ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI gui;
    qlbench::SilentBenchLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    juce::TemporaryFile supportName;
    const auto support = supportName.getFile();
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();
    const auto library = support.getChildFile ("Ferrite");
    library.createDirectory();
    app->ferritePrefs.setProperty ("libraryPath", library.getFullPathName(), nullptr);

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    auto sound = sineSeconds (4.0, rate);
    QLSynthLoaderThread::setBufferConverter ([sound] (const juce::String&, boost::shared_ptr<QLCFDictionary>,
                                                      std::shared_ptr<VSTPlugInSupport>, const juce::ValueTree&,
                                                      const QLSynthLoaderThread::ProgressFunction&) { return sound; });
    QLFerriteMainPage::installAsSamplerPage();

    auto engine = std::make_unique<QLSamplerAudioProcessor>();
    engine->setPlayConfigDetails (2, 2, rate, block);
    engine->prepareToPlay (rate, block);
    auto page = engine->createSamplerPage();
    auto* mainPage = dynamic_cast<QLFerriteMainPage*> (page.get());

    // A sound in every slot, loaded as the player loads one.
    for (int slot = 0; slot < engine->getNumSlots(); ++slot)
    {
        playerAttributes request;
        request.sourcePath = "/bench/sine" + juce::String (slot) + ".wav";
        request.metadata = boost::make_shared<QLCFDictionary>();
        request.metadata->setString ("sine" + juce::String (slot) + ".wav", "Filename");
        if (slot == 1)
        {
            // This sound's artwork cannot be read.
            request.metadata->setString ("0badc0de", "hash");
            juce::MemoryBlock garbage;
            garbage.append ("\xff\xd8 this is no picture", 20);
            request.metadata->setData (garbage, "Picture");
        }
        engine->loadIntoSlot (request, slot);
        const auto deadline = qlbench::nowMs() + 10000.0;
        while (! engine->getSlot (slot)->getHolder().hasLoadedSound() && qlbench::nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    QLSamplerWindow window (nullptr, "Quillon Sampler", page.get());
    window.setSize (1200, 800);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    auto& strip = *mainPage->getSlotHolder().getTrack (1);
    // For comparison: the same run with the window hidden (what the message thread does anyway).
    if (hidden)
        window.setVisible (false);

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        int blocks = 0;
        auto next = std::chrono::steady_clock::now();
        while (running && playing)
        {
            midi.clear();
            if (blocks % 40 == 0)
                for (int channel = 1; channel <= 8; ++channel)
                    midi.addEvent (juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100), 0);
            if (blocks % 40 == 30)
                for (int channel = 1; channel <= 8; ++channel)
                    midi.addEvent (juce::MidiMessage::noteOff (channel, 60), 0);
            buffer.clear();
            engine->processBlock (buffer, midi);
            ++blocks;
            next += std::chrono::microseconds ((long) (1.0e6 * block / rate));
            std::this_thread::sleep_until (next);
        }
    });

    const auto wallStart = qlbench::nowMs();
    const auto cpuStart = threadCpuMs();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    const auto cpu = threadCpuMs() - cpuStart;
    const auto wall = qlbench::nowMs() - wallStart;
    running = false;
    audio.join();

    float meterPeak = 0.0f;
    for (int slot = 0; slot < engine->getNumSlots(); ++slot)
        meterPeak = juce::jmax (meterPeak, engine->getSlot (slot)->getHolder().getMeterLevel (0));

    std::printf ("sampler page, 8 strips, %s, %.1f s shown\n", hidden ? "window hidden" : playing ? "meters running" : "silent", wall / 1000.0);
    std::printf ("  message thread: %.1f ms CPU per second (%.2f %%)\n", cpu / (wall / 1000.0), 100.0 * cpu / wall);
    std::printf ("  unreadable artwork decoded %d time(s) over %d sound record(s); loudest slot meter %.3f\n",
                 strip.getNumPictureDecodes(), strip.getSoundRecord() != nullptr ? 1 : 0, meterPeak);

    window.clearContentComponent();
    page.reset();
    engine.reset();
    QLSynthLoaderThread::setBufferConverter (nullptr);
    QLSamplerMainPage::setMaker (nullptr);
    juce::Logger::setCurrentLogger (nullptr);
    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    support.deleteRecursively();
    return 0;
}
