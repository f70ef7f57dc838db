// The sampler's state files as the main page opens them: with the first byte even the rest is a
// ".fe88" patch, with it odd a ".ferrite" preset file (the preset row's message restored into the
// engine, its sounds' audio read by reference from the same file through the page's provider).
// With bit 1 also set the rest is no whole file but a preset message (its length in two bytes,
// little-endian, then its bytes) and a sound's bytes: the message is saved as the preset of a
// store this process keeps, with the sound's bytes under every reference its sounds name, and
// that file is opened, so that every sample a preset names reaches the decoders. Either way the
// engine ends with its slots and no provider left installed.
#include "FuzzGui.h"

#include "app/preferences/QLApplication.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/pages/files/QLSamplerStateFiles.h"
#include "sampler/presets/store/QLFerriteDatabase.h"
#include "protocol/codec/QLProtoCodec.h"

#include "sampler.pb.h"
#include "sampler.ql.h"

#include <boost/make_shared.hpp>

#include <set>

namespace
{
QLSamplerAudioProcessor& samplerFilesEngine()
{
    static QLApplication::Ptr app = []
    {
        QLApplication::setSupportFolderOverride (qlfuzz::scratchFolder ("sampler_files"));
        return QLApplication::getInstance();
    }();
    static auto* engine = []
    {
        auto* e = new QLSamplerAudioProcessor();
        // Sources of another machine: nothing is read outside the input.
        e->sourceProvider = [] (QLSharedAttributes) { return QLSharedAudio(); };
        return e;
    }();
    return *engine;
}
}

/** The preset file of the structured inputs: the message as its preset, the sound under each
    reference the message names; false when the message names none or the store refuses it. */
bool samplerFilesBuildPreset (const juce::File& file, const uint8_t* data, size_t size)
{
    if (size < 2)
        return false;
    const size_t length = juce::jmin ((size_t) (data[0] | (data[1] << 8)), size - 2);
    const auto message = boost::make_shared<juce::MemoryBlock> (data + 2, length);
    const auto sound = boost::make_shared<juce::MemoryBlock> (data + 2 + length, size - 2 - length);
    const auto preset = QLProtoCodec::parsed<SamplerPreset> (*message);
    if (! preset.has_value() || sound->isEmpty())
        return false;

    std::vector<QLFerriteDatabase::SampleData> samples;
    std::set<juce::String> named;
    for (const auto& slot : preset->slots())
        for (const auto& data : slot.sound_list())
            for (const auto* reference : { &data.audio_hash(), &data.unprocessed_audio_hash() })
            {
                // Named as the engine names it when it asks the store.
                const auto name = QLUTF8Text::toString (reference->c_str());
                if (name.isNotEmpty() && named.insert (name).second)
                    samples.emplace_back (name, sound);
            }

    // One store for many inputs, open from one to the next as a user's store stays open (opening
    // it and making its schema took a fifth of each input); one that grows with every reference
    // ever named is made again now and then.
    // (Never destroyed at exit, after the statics its connection uses.)
    static QLFerriteDatabase* store = nullptr;
    static int saves = 0;
    if (++saves % 256 == 0 || store == nullptr || ! store->isOpen())
    {
        delete store;
        file.deleteFile();
        store = new QLFerriteDatabase (file.getParentDirectory(), file.getFileName());
    }
    return store->isOpen() && store->savePreset (QLFerriteDatabase::presetRowName, message, samples).wasOk();
}

// The engine (voices, effect chains, the application's preferences) takes seconds to make under
// instrumentation: made here, outside the per-input time limit, not in the first input.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    qlfuzz::startGui();
    samplerFilesEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    qlfuzz::startGui();
    if (size == 0)
        return 0;

    auto& engine = samplerFilesEngine();
    const bool preset = (data[0] & 1) != 0;
    juce::File file;
    if (preset && (data[0] & 2) != 0)
    {
        file = qlfuzz::scratchFolder ("sampler_files").getChildFile ("built.ferrite");
        if (! samplerFilesBuildPreset (file, data + 1, size - 1))
            return 0;
    }
    else
    {
        file = qlfuzz::scratchFile ("sampler_files", preset ? "input.ferrite" : "input.fe88", data + 1, size - 1);
    }

    if (preset)
        QLSamplerStateFiles::readPresetFile (engine, file);
    else
        QLSamplerStateFiles::readPatchFile (engine, file);

    if (engine.referenceProvider || engine.getNumSlots() < QLSamplerAudioProcessor::defaultSlots)
        __builtin_trap();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    qlfuzz::releasePooledStrings();
    return 0;
}
