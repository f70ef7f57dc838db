// Stored MIDI-learn mappings: a slot state's "midiLearn" JSON text, parsed and restored for a
// processor, then read back. Whatever the text holds, only objects with both "controller" and
// "parameter" become mappings, and every one of them reads back.
#include "FuzzSupport.h"

#include "foundation/audio/QLPlainAudioProcessor.h"
#include "platform/text/QLJSONReader.h"
#include "sampler/engine/midi/QLMidiLearn.h"

namespace
{
class FuzzLearnProcessor : public QLPlainAudioProcessor
{
public:
    const juce::String getName() const override  { return "fuzz"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    FuzzLearnProcessor processor;
    auto learn = QLMidiLearn::getInstance();

    const auto stored = QLJSONReader::read (qlfuzz::text (data, size));
    learn->restoreMappings (stored, &processor);

    int expected = 0;
    if (auto* list = stored.getArray())
        for (const auto& row : *list)
            if (auto* object = row.getDynamicObject())
                expected += object->hasProperty ("controller") && object->hasProperty ("parameter") ? 1 : 0;

    const auto back = learn->saveMappings (&processor);
    if (back.size() != expected)
        std::abort();
    learn->getMappingTree();
    learn->removeProcessor (&processor);
    if (learn->getNumMappings() != 0)
        std::abort();
    return 0;
}
