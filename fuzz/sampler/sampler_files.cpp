// The sampler's state files as the main page opens them: with the first byte even the rest is a
// ".fe88" patch, with it odd a ".ferrite" preset file (the preset row's message restored into the
// engine, its sounds' audio read by reference from the same file through the page's provider).
// Either way the engine ends with its slots and no provider left installed.
#include "FuzzGui.h"

#include "app/preferences/QLApplication.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/pages/files/QLSamplerStateFiles.h"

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
    const auto file = qlfuzz::scratchFile ("sampler_files", preset ? "input.ferrite" : "input.fe88", data + 1, size - 1);

    if (preset)
        QLSamplerStateFiles::readPresetFile (engine, file);
    else
        QLSamplerStateFiles::readPatchFile (engine, file);

    if (engine.referenceProvider || engine.getNumSlots() < QLSamplerAudioProcessor::defaultSlots)
        __builtin_trap();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return 0;
}
