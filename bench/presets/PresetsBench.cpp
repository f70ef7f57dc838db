// Times the sampler's preset store, library scan and tag index:
//  - saving and loading a ".ferrite" file of 128 sounds of 10 s stereo at 48 kHz (the FLAC
//    streams are made once and shared, so the resident memory shows whether a save copies them);
//  - the browser's scan of 5,000 tagged presets in 200 folders: total time, the number of tree
//    rebuilds on the message thread, the time spent there copying trees, and the time to the
//    scan's end;
//  - rebuilding the tag index for 5,000 presets with 5 tags each, and the latency of a search
//    and of the tag menu.
//
//   bench_presets [sounds = 128] [presets = 5000]

#include "BenchSupport.h"

#include "app/preferences/QLApplication.h"
#include "sampler/engine/sound/QLSamplerSoundArchiver.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "sampler/presets/store/QLFerriteDatabase.h"
#include "sampler/presets/tags/QLSamplerPresetTagSearcher.h"
#include "sampler/presets/tags/SamplerTagScanner.h"
#include "sampler.pb.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
using qlbench::SilentBenchLogger;
using qlbench::procStatusKB;
using qlbench::nowMs;

// An empty tagsJson leaves both the tags and the uuid unset, which is how benchStore gets an
// untagged preset. With tags, each call draws a new random uuid.
juce::MemoryBlock presetBytes (const juce::String& tagsJson)
{
    SamplerPreset preset;
    preset.set_version (1);
    preset.set_output_gain (1.0f);
    auto* slot = preset.add_slots();
    slot->set_version (1);
    slot->set_params_tree (std::string (2000, 'p'));
    if (tagsJson.isNotEmpty())
    {
        preset.set_tags_json (tagsJson.toStdString());
        preset.set_uuid (juce::Uuid().toString().toStdString());
    }
    juce::MemoryBlock bytes (preset.ByteSizeLong());
    preset.SerializeToArray (bytes.getData(), (int) bytes.getSize());
    return bytes;
}

// The moduli differ, so the tag families have different numbers of values and combine in many
// ways. Preset 600 gets CAT18>SUB5, MOOD2, LIB1, D11 and K95. Library uses a division instead, so
// 500 consecutive presets share one value and 5,000 presets make LIB0 to LIB9.
juce::String tagsFor (int preset)
{
    return "{\"Category\": \"CAT" + juce::String (preset % 97) + ">SUB" + juce::String (preset % 7) + "\", \"Mood\": \"MOOD"
         + juce::String (preset % 13) + "\", \"Library\": \"LIB" + juce::String (preset / 500) + "\", \"Designer\": \"D"
         + juce::String (preset % 31) + "\", \"Kit\": \"K" + juce::String (preset % 101) + "\"}";
}

void benchStore (const juce::File& folder, int sounds)
{
    const int rate = 48000, frames = rate * 10;
    juce::AudioBuffer<float> audio (2, frames);
    // The fixed seed gives the same samples on each run, which keeps the FLAC sizes comparable.
    // The noise added below, within 0.005 either way, is audio the encoder cannot predict away as
    // it can the two sines.
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.3f * std::sin ((float) i * 0.01f * (float) (c + 1)) + 0.01f * (random.nextFloat() - 0.5f));

    // Eight distinct streams, shared by the sounds in turn.
    std::vector<QLFerriteDatabase::Block> streams;
    size_t streamBytes = 0;
    for (int s = 0; s < 8; ++s)
    {
        // The gain builds up from pass to pass, from 0.97 for the first stream to about 0.78 for
        // the eighth, so each stream holds different audio.
        audio.applyGain (0.97f);
        auto block = boost::make_shared<juce::MemoryBlock>();
        QLSamplerSoundArchiver::writeFlac (audio, rate, *block);
        streamBytes += block->getSize();
        streams.push_back (block);
    }

    std::vector<QLFerriteDatabase::SampleData> samples;
    size_t totalBytes = 0;
    for (int s = 0; s < sounds; ++s)
    {
        // The sounds take the streams in turn by pointer: sound1, sound9 and sound17 all refer to
        // stream 1.
        samples.push_back ({ "sound" + juce::String (s), streams[(size_t) s % streams.size()] });
        totalBytes += streams[(size_t) s % streams.size()]->getSize();
    }

    // VmRSS is the memory resident now, VmHWM the highest it has been in the process's life. The
    // peaks therefore include the encoding above, and the one after loading cannot be lower than
    // the one after saving.
    const long rssBefore = procStatusKB ("VmRSS:");
    const double saveStart = nowMs();
    juce::Result saved = juce::Result::ok();
    {
        // The inner scope destroys the store before the clock is read, so its closing work counts
        // as part of the save, and the load below goes through a new store object.
        QLFerriteDatabase store (folder, "bench.ferrite");
        saved = store.savePreset ("Test Preset", boost::make_shared<juce::MemoryBlock> (presetBytes ({})), samples);
    }
    const double saveMs = nowMs() - saveStart;
    const long peakAfterSave = procStatusKB ("VmHWM:");

    const double loadStart = nowMs();
    size_t decodedFrames = 0;
    {
        QLFerriteDatabase store (folder, "bench.ferrite");
        const auto preset = store.loadPreset ("Test Preset");
        // A sound that fails to load adds no frames, so the printed total doubles as a check: 128
        // sounds of 480,000 frames make 61,440,000.
        for (int s = 0; s < sounds; ++s)
            if (auto buffer = store.loadSampleData ("sound" + juce::String (s)))
                decodedFrames += (size_t) buffer->getNumSamples();
    }
    const double loadMs = nowMs() - loadStart;

    std::printf ("ferrite store: %d sounds of 10 s stereo, %.1f MB of FLAC (%zu MB in distinct streams held in memory), file %.1f MB\n",
                 sounds, (double) totalBytes / 1.0e6, streamBytes / 1000000, (double) folder.getChildFile ("bench.ferrite").getSize() / 1.0e6);
    std::printf ("  save %.0f ms (%s), load and decode %.0f ms (%zu frames)\n", saveMs, saved.wasOk() ? "ok" : saved.getErrorMessage().toRawUTF8(),
                 loadMs, decodedFrames);
    std::printf ("  resident before save %ld MB, peak after save %ld MB, peak after load %ld MB\n",
                 rssBefore / 1024, peakAfterSave / 1024, procStatusKB ("VmHWM:") / 1024);
}

// Runs the message loop in slices of 2 ms and tests done between them, so it must be called on the
// message thread. It returns in the same way on success and on timeout, and only the caller's own
// state tells the two apart.
void runLoopUntil (const std::function<bool()>& done, double timeoutMs)
{
    const double end = nowMs() + timeoutMs;
    while (! done() && nowMs() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

void benchScan (const juce::File& library, int presets)
{
    const int folders = 200;
    for (int f = 0; f < folders; ++f)
        library.getChildFile ("Folder" + juce::String (f)).createDirectory();
    for (int p = 0; p < presets; ++p)
    {
        const auto bytes = presetBytes (tagsFor (p));
        library.getChildFile ("Folder" + juce::String (p % folders)).getChildFile ("preset" + juce::String (p) + ".fe88")
            .replaceWithData (bytes.getData(), bytes.getSize());
    }

    auto app = QLApplication::getInstance();
    app->ferritePrefs.setProperty ("libraryPath", library.getFullPathName(), nullptr);

    double reloadMs = 0.0;
    // Started before the panel is constructed, so the scan time includes building the panel.
    const double start = nowMs();
    QLSamplerPresetsComponent panel (app->ferritePrefs, nullptr);
    panel.setSize (900, 500);
    auto* scanner = panel.getScanner();
    // The handler already in place is kept and called from the wrapper, so its work is still done
    // while the time of each call is added up. The copy must come before the assignment, or the
    // wrapper would call itself.
    auto reload = scanner->onTreeChanged;
    scanner->onTreeChanged = [&] { const double t = nowMs(); reload(); reloadMs += nowMs() - t; };
    double finishedAt = 0.0, indexMs = 0.0;
    auto finish = scanner->onScanFinished;
    // finishedAt is taken before the original handler runs, so the scan time leaves out that
    // handler's work, which indexMs measures by itself. Zero in finishedAt means the scan is still
    // running, and the wait below relies on that.
    scanner->onScanFinished = [&] { finishedAt = nowMs(); finish(); indexMs = nowMs() - finishedAt; };

    runLoopUntil ([&] { return finishedAt > 0.0; }, 120000.0);

    std::printf ("scan: %d presets in %d folders: scan finished after %.0f ms; %d tree rebuilds on the message thread taking %.0f ms, "
                 "and %.0f ms there copying the scan's snapshots; index built in %.0f ms\n",
                 presets, folders, finishedAt - start, panel.getReloadCount(), reloadMs, scanner->getCopyMilliseconds(), indexMs);
}

void benchIndex (int presets)
{
    PresetInfoMap map (101);
    for (int p = 0; p < presets; ++p)
        map.set ("/library/Folder" + juce::String (p % 200) + "/preset" + juce::String (p) + ".fe88",
                 { -1, juce::JSON::parse (tagsFor (p)), juce::Uuid().toString() });

    QLSamplerPresetTagSearcher searcher;
    // The map is filled and its JSON parsed before the clock starts, so only the rebuild is timed.
    const double start = nowMs();
    searcher.rebuildIndex (map);
    const double rebuildMs = nowMs() - start;

    auto* element = new juce::DynamicObject();
    element->setProperty ("key", "Category");
    // Of the 97 categories tagsFor makes, CAT5 and CAT50 to CAT59 start this way, which is 565 of
    // 5,000 presets.
    element->setProperty ("value", "CAT5*");
    const juce::var selection (juce::Array<juce::var> { juce::var (element) });

    const int rounds = 200;
    int found = 0;
    double t = nowMs();
    for (int i = 0; i < rounds; ++i)
        if (auto ids = searcher.search (selection))
            found = ids->countNumberOfSetBits();
    const double searchMs = (nowMs() - t) / rounds;

    t = nowMs();
    juce::var menu;
    for (int i = 0; i < 20; ++i)
        menu = searcher.getTagMenu ({});
    const double menuMs = (nowMs() - t) / 20;

    std::printf ("index: %d presets x 5 tags rebuilt in %.0f ms; search %.3f ms (%d presets); tag menu %.2f ms (%d families)\n",
                 presets, rebuildMs, searchMs, found, menuMs, menu.size());
}
}

int main (int argc, char** argv)
{
    const int sounds = argc > 1 ? std::atoi (argv[1]) : 128;
    const int presets = argc > 2 ? std::atoi (argv[2]) : 5000;

    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    juce::ScopedJuceInitialiser_GUI juce;
    SilentBenchLogger silent;
    // JUCE keeps only a raw pointer to the logger, so it is set back to null before silent goes
    // out of scope at the end of main.
    juce::Logger::setCurrentLogger (&silent);

    const auto work = juce::File::createTempFile ("presetsbench");
    work.createDirectory();
    // Set before benchScan first asks for the application, so the temporary support folder is
    // already in place by then.
    QLApplication::setSupportFolderOverride (work.getChildFile ("support"));

    benchStore (work, sounds);
    benchScan (work.getChildFile ("library"), presets);
    benchIndex (presets);

    QLApplication::setSupportFolderOverride ({});
    work.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
