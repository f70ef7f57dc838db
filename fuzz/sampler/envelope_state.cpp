// A drawn envelope's state as XML text, as the clipboard or a layer's stored tree gives it: read
// into the free and the two-state envelope editor, which then draw it, resize and yield their
// curve table and state tree. Any input gives a table of exactly 1000 entries and a state tree
// that reads back into the same number of points. The same text is also read as a layer state's
// or preset's envelope property ("ampenvelope", "tsepanenvelope", ...): through the guarded
// reader the layer rack and the engine use, with no filter on its content, into the engine's
// curve tables.
#include "FuzzGui.h"

#include "foundation/formats/QLJuceXml.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/pages/envelope/QLEnvelopeComponent.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    qlfuzz::startGui();

    const auto text = qlfuzz::text (data, size);
    if (auto xml = parseJuceXml (text))
    {
        const auto property = juce::ValueTree::fromXml (*xml);
        if (property.hasType ("envelopes"))
            for (const int points : { 100000, 1000 })
                QLLayerParameterHolder::createEnvelopeTable (property, points, 0.5f);
    }

    const auto state = QLEnvelopeComponent::parseStateText (text);
    if (! state.isValid())
        return 0;

    QLEnvelopeComponent freeForm ("fuzz");
    QLTwoStateEnvelopeComponent steps ("fuzz");
    for (QLEnvelopeComponent* editor : { &freeForm, static_cast<QLEnvelopeComponent*> (&steps) })
    {
        editor->onChange = [] {};
        editor->setDefaultLevel (0.5f);
        editor->setSize (300, 120);
        editor->setShowGrid (true);
        editor->setState (state, true);
        editor->setSize (173, 61);

        juce::Image image (juce::Image::ARGB, 173, 61, true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);

        if (editor->createCurveTable().size() != 1000)
            __builtin_trap();
        const auto written = editor->createStateTree();
        const int points = editor->getNumPoints();
        editor->setState (written, false);
        if (editor->getNumPoints() != juce::jmax (1, points))
            __builtin_trap();
    }
    return 0;
}
