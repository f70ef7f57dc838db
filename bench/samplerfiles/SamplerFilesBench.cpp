// The sampler's state files: a save and a load of a ".ferrite" preset and of a ".fe88" patch for
// 8 slots of 4 stereo 48 kHz sounds each (30 s by default), where every audio appears twice, so
// that the preset shows one FLAC encode and one decode per distinct reference. Prints the times,
// the file sizes, the encoder and decoder calls and the process's peak memory.
//
//   bench_samplerfiles [seconds per sound = 30]

#include "BenchSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/files/QLSamplerStateFiles.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstdlib>

namespace
{
using qlbench::nowMs;

// Builds one stereo test sound whose content depends on the seed in two ways: the seed starts the
// noise generator and also sets the pitch. Seed 1 steps 0.013 radians per frame and seed 16 steps
// 0.058, so no two of the buffers main makes hold the same samples.
QLSharedAudio benchFilesAudio (int frames, int seed)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    juce::Random random (seed);
    double phase = 0.0;
    const double step = 0.01 + 0.003 * seed;
    for (int i = 0; i < frames; ++i, phase += step)
    {
        // The noise lies between -0.025 and 0.025. One value is added on the left and subtracted
        // on the right, so the channels differ beyond the sine and cosine, and peaks stay near
        // 0.325.
        const float noise = 0.05f * (random.nextFloat() - 0.5f);
        audio->setSample (0, i, 0.3f * (float) std::sin (phase) + noise);
        audio->setSample (1, i, 0.3f * (float) std::cos (phase) - noise);
    }
    return audio;
}

// Makes the record that goes with a sound. The index is in both the path and the file name, so the
// 32 records stay distinct even where two of them share one audio.
QLSharedAttributes benchFilesRecord (int index)
{
    auto attributes = std::make_shared<playerAttributes>();
    attributes->sourcePath = "/nowhere/sound" + juce::String (index) + ".wav";
    attributes->metadata = boost::make_shared<QLCFDictionary>();
    attributes->metadata->setString ("sound" + juce::String (index) + ".wav", "Filename");
    attributes->metadata->setInt (48000, "SampleRate");
    return attributes;
}

// Adds up the sounds over all slots. It is printed after the save and again after the load, so the
// two figures can be compared.
int soundsIn (const QLSamplerAudioProcessor& engine)
{
    int n = 0;
    for (int s = 0; s < engine.getNumSlots(); ++s)
        n += engine.getSlot (s)->getNumSounds();
    return n;
}
}

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 30.0;
    juce::ScopedJuceInitialiser_GUI gui;
    qlbench::SilentBenchLogger silent;
    // The logger is passed by pointer and not owned, so it has to outlive its use; the end of main
    // sets it back to null before this local goes.
    juce::Logger::setCurrentLogger (&silent);

    // createTempFile only picks an unused path, so the folder has to be created separately.
    const auto work = juce::File::createTempFile ("qlsamplerfilesbench");
    work.createDirectory();
    // Set before main first asks for the application instance just below.
    QLApplication::setSupportFolderOverride (work);
    {
        auto app = QLApplication::getInstance();
        app->ferritePrefs.setProperty ("libraryPath", work.getFullPathName(), nullptr);

        // At 30 s this is 1,440,000 frames, or about 11.5 MB of floats per stereo sound and 184 MB
        // for the 16 distinct ones.
        const int frames = (int) (seconds * 48000.0);
        // 8 * 4 / 2 gives 16. Sounds 10 and 11, for example, both take audio 5 and go to slots 2
        // and 3.
        constexpr int slots = 8, soundsPerSlot = 4, distinct = slots * soundsPerSlot / 2;
        std::vector<QLSharedAudio> audio;
        for (int i = 0; i < distinct; ++i)
            audio.push_back (benchFilesAudio (frames, i + 1));

        const auto preset = work.getChildFile ("bench.ferrite");
        const auto patch = work.getChildFile ("bench.fe88");
        // Read once the audio exists but before any engine does, so the peak printed at the end
        // can be set against it.
        const long baseKB = qlbench::procStatusKB ("VmRSS");

        {
            QLSamplerAudioProcessor engine;
            engine.prepareToPlay (48000.0, 512);
            // Sound k of the 32 plays audio k / 2: every audio twice, in different slots.
            for (int k = 0; k < slots * soundsPerSlot; ++k)
                engine.getSlot (k % slots)->addSound (benchFilesRecord (k), audio[(size_t) (k / 2)], 48000, {}, -1, k % slots + 1, false);
            // Gives the message loop 50 ms outside the timed part, so that messages still pending
            // from the setup do not run into the save.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

            QLSamplerStateFiles::Counts saved;
            double t = nowMs();
            const auto result = QLSamplerStateFiles::writePresetFile (engine, preset, &saved);
            const double presetSaveMs = nowMs() - t;

            t = nowMs();
            const auto patched = QLSamplerStateFiles::writePatchFile (engine, patch);
            const double patchSaveMs = nowMs() - t;

            std::printf ("sounds %d of %.0f s stereo 48 kHz, %d distinct\n", soundsIn (engine), seconds, distinct);
            std::printf ("preset save  %8.0f ms  %s  %lld bytes  references %d  encodes %d\n", presetSaveMs,
                         result.wasOk() ? "ok" : result.getErrorMessage().toRawUTF8(), (long long) preset.getSize(),
                         saved.references, saved.encodes);
            std::printf ("patch save   %8.1f ms  %s  %lld bytes\n", patchSaveMs,
                         patched.wasOk() ? "ok" : patched.getErrorMessage().toRawUTF8(), (long long) patch.getSize());
        }

        {
            // A new engine, so the sounds counted after the load can only come from the file. The
            // saving engine has already been destroyed with its scope.
            QLSamplerAudioProcessor engine;
            engine.prepareToPlay (48000.0, 512);
            QLSamplerStateFiles::Counts read;
            const double t = nowMs();
            const bool loaded = QLSamplerStateFiles::readPresetFile (engine, preset, &read);
            const double presetLoadMs = nowMs() - t;
            std::printf ("preset load  %8.0f ms  %s  sounds %d  references %d  decodes %d\n", presetLoadMs,
                         loaded ? "ok" : "failed", soundsIn (engine), read.references, read.decodes);
        }

        {
            // The patch names sources that are not there: its load is the message and the slots.
            QLSamplerAudioProcessor engine;
            // Ignores the record it is asked about and returns a null audio, so no sample data is
            // supplied during this load.
            engine.sourceProvider = [] (QLSharedAttributes) { return QLSharedAudio(); };
            const double t = nowMs();
            const bool loaded = QLSamplerStateFiles::readPatchFile (engine, patch);
            std::printf ("patch load   %8.1f ms  %s (sources not on this machine)\n", nowMs() - t, loaded ? "ok" : "failed");
        }

        // VmHWM is the highest resident size over the life of the process, so it covers the saves
        // as well as the loads.
        std::printf ("peak memory  %ld MB (audio held: %ld MB at the start)\n", qlbench::procStatusKB ("VmHWM") / 1024,
                     baseKB / 1024);
    }
    // By now the inner scope has ended, and the engines and the application handle with it, so the
    // folder can be removed.
    QLApplication::setSupportFolderOverride ({});
    work.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
