// MIDI reaching the sampler from its two inputs: the bytes are cut into messages of one to three
// bytes (the first byte of each group gives its length and its input), the secondary input's go
// through its queue, the main input's into a block. Whatever arrives, every block comes back
// with finite audio and every held-note set stays within the 128 notes.
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"

#include <cmath>

namespace
{
QLSamplerAudioProcessor& sampler()
{
    static QLApplication::Ptr app = []
    {
        QLApplication::setSupportFolderOverride (qlfuzz::scratchFolder ("sampler_midi_input"));
        return QLApplication::getInstance();
    }();
    static auto* processor = []
    {
        auto* p = new QLSamplerAudioProcessor();
        p->prepareToPlay (48000.0, 512);
        return p;
    }();
    return *processor;
}
}

// The engine (the application's preferences, voices, effect chains) takes most of a second to
// make under instrumentation: made here, outside the per-input time limit, not in the first input.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    sampler();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    auto& processor = sampler();

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();

    size_t i = 0;
    int position = 0;
    while (i < size)
    {
        const auto header = data[i++];
        const int length = 1 + header % 3;
        if (i + (size_t) length > size)
            break;
        const juce::MidiMessage message (data + i, length, 0.0);
        i += (size_t) length;

        if ((header & 0x80) != 0)
            processor.pushSecondaryMidi (message);
        else
            midi.addEvent (message, position);
        position = (position + (header >> 3)) % 512;

        if ((header & 0x40) != 0)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
        }
    }
    processor.processBlock (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 512; ++s)
            if (! std::isfinite (buffer.getSample (c, s)))
                __builtin_trap();
    if (processor.heldNotesMain.getHighestBit() > 127 || processor.heldNotesSecondary.getHighestBit() > 127)
        __builtin_trap();

    processor.allNotesOff();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return 0;
}
