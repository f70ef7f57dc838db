// The rack controller's costs:
//  - a parameter touch as a plug-in reports it from its own thread
//    (QLVSTHQController::audioProcessorParameterChanged): time per call, and the heap
//    allocations and mutex locks on that thread (the aim is none of either);
//  - recalling a rack of 24 plug-ins from a preset of the preset database;
//  - saveLastState with 24 plug-ins.
//
//   bench_rack [touches] [plug-in file]
//       touches: calls per run (default 2000000); plug-in: a VST 3 bundle (default the test
//       plug-in of this build, tests/plugins)

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/state/QLVSTPresetDB.h"
#include "rack/hosting/QLVSTSource.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <thread>

namespace
{
// Thread-local, so only the thread that sets it is counted while other threads go on allocating
// unseen. With a constant initialiser, reading it inside malloc runs no setup code.
thread_local bool benchCounting = false;
std::atomic<long> benchAllocations { 0 }, benchLocks { 0 };
}

// Functions of these names in the executable take the place of glibc's for the process, its shared
// libraries included. free is left alone because the blocks still come from glibc's own heap.
extern "C"
{
// Called directly, because looking up the next malloc with dlsym could itself allocate and come
// back here.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size)
{
    if (benchCounting)
        ++benchAllocations;
    return __libc_realloc (block, size);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // Looked up once and kept. pthread_mutex_trylock is not intercepted, so only calls to the
    // blocking lock count, whether or not they had to wait.
    static const auto next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (benchCounting)
        ++benchLocks;
    return next (mutex);
}
}

namespace
{
double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Takes the first type found in the file, and gives an empty description when the format is absent
// or the file holds none; main tests fileOrIdentifier for that. The result is a copy because found
// deletes its entries.
juce::PluginDescription describe (QLVSTHQController& rack, const juce::String& path)
{
    juce::OwnedArray<juce::PluginDescription> found;
    if (auto* format = rack.getFormat ("VST3"))
        format->findAllTypesForFile (found, path);
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Text that is not a number reads as 0 and is raised to 1,000, which also keeps the division
    // by touches valid.
    const long touches = argc > 1 ? juce::jmax (1000L, std::atol (argv[1])) : 2000000L;
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto path = argc > 2 ? QLUTF8Text::toString (argv[2])
                               : exe.getParentDirectory().getChildFile ("../../tests/plugins/VST3/QLTestPlugIn.vst3").getFullPathName();

    const auto support = juce::File::createTempFile ("rackbench");
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();

    {
        QLPlugInDatabase catalogue (support);
        auto rack = QLVSTHQController::getInstance();
        QLVSTSource chain (nullptr, true);
        // These handlers hold a reference to chain, so they must be cleared before it goes out of
        // scope, as the end of this block does.
        rack->getSlotState = [&chain] (int slot) { return chain.getSlotState (slot); };
        rack->setPlugIn = [&chain] (QLVSTEffect::Ptr effect, int slot, bool bypass) { chain.setPlugIn (effect, slot, bypass); };
        rack->removePlugIn = [&chain] (int slot) { chain.removePlugIn (slot); };

        const auto description = describe (*rack, path);
        if (description.fileOrIdentifier.isEmpty())
        {
            std::printf ("no plug-in in %s\n", path.toRawUTF8());
            return 1;
        }

        auto row = boost::make_shared<QLCFDictionary>();
        row->setString (description.manufacturerName, "manufacturer");
        row->setInt64 (description.uniqueId, "pluginID");
        row->setString ("VST3", "format");
        row->setString (description.name, "product_name");
        row->setString (description.fileOrIdentifier, "pluginpath");
        row->setString (description.createIdentifierString(), "identifier");
        catalogue.addPlugInDescription (row);

        // Touches: one plug-in touched over and over (the cached slot), then two alternating (a
        // search of the slots each time).
        for (int slot : { 0, 23 })
            rack->openPlugInInSlot (description, rack->getFormat ("VST3"), slot, false, false);
        auto* first = rack->getSlotEffect (0)->getInstance();
        auto* last = rack->getSlotEffect (23)->getInstance();

        for (const bool alternate : { false, true })
        {
            benchAllocations = 0;
            benchLocks = 0;
            double elapsed = 0.0;
            std::thread plugInThread ([&]
            {
                // Switched on inside the thread, so that starting it is not counted, and off again
                // before the thread winds down.
                benchCounting = true;
                const auto start = std::chrono::steady_clock::now();
                // Calls cycle through parameters 0, 1 and 2. When alternating, odd calls go to
                // last, so i = 0, 1, 2, 3 touch first/0, last/1, first/2 and last/0.
                for (long i = 0; i < touches; ++i)
                    rack->audioProcessorParameterChanged (alternate && (i & 1) ? last : first, (int) (i % 3), 0.5f);
                elapsed = millisecondsSince (start);
                benchCounting = false;
            });
            plugInThread.join();
            rack->applyPendingTouches();
            std::printf ("touch (%s): %.1f ns per call, %ld allocations, %ld locks in %ld calls\n",
                         alternate ? "two plug-ins alternating" : "one plug-in",
                         elapsed * 1.0e6 / (double) touches, benchAllocations.load(), benchLocks.load(), touches);
        }

        // A rack of 24.
        for (int slot = 1; slot < 23; ++slot)
            rack->openPlugInInSlot (description, rack->getFormat ("VST3"), slot, false, false);
        // Slots 0 and 23 are still filled from the touch runs, so the loop above completes the 24.
        // Running the message loop gives work queued by the opening a chance to finish before the
        // saves are timed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        constexpr int saves = 20;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < saves; ++i)
            rack->saveLastState();
        std::printf ("saveLastState with 24 plug-ins: %.2f ms (mean of %d), file %lld bytes\n", millisecondsSince (start) / saves,
                     saves, (long long) QLVSTHQController::getLastStateFile().getSize());

        // Stored while the rack is full, since the recalls below load what savePreset puts under
        // this id.
        const int presetId = rack->getPresetDatabase().addPreset (juce::ValueTree (QLVSTPresetDB::presetType, { { "name", "bench" } }), 0);
        rack->savePreset (presetId);

        constexpr int recalls = 5;
        double total = 0.0, worst = 0.0;
        for (int i = 0; i < recalls; ++i)
        {
            start = std::chrono::steady_clock::now();
            const auto result = rack->loadPresetById (presetId);
            // Taken before the result is printed and the message loop runs, so neither counts as
            // recall time.
            const auto took = millisecondsSince (start);
            total += took;
            worst = juce::jmax (worst, took);
            if (! result.isVoid())
                std::printf ("recall reported: %s\n", juce::JSON::toString (result, true).toRawUTF8());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        // Counted once, after the last recall; fewer than 24 means that some plug-ins did not come
        // back.
        int filled = 0;
        for (int slot = 0; slot < 24; ++slot)
            filled += rack->getSlotEffect (slot) != nullptr ? 1 : 0;
        std::printf ("recall of a 24-plug-in preset: %.1f ms mean, %.1f ms worst (%d runs), %d slots filled\n", total / recalls,
                     worst, recalls, filled);

        // The plug-ins close while the handlers still reach chain, and only then are the handlers
        // cleared. The loop after that handles messages still queued while chain and catalogue
        // exist.
        rack->closeAllPlugIns (false);
        rack->getSlotState = nullptr;
        rack->setPlugIn = nullptr;
        rack->removePlugIn = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // This reference is dropped before the override is lifted and the support folder deleted.
    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    support.deleteRecursively();
    return 0;
}
