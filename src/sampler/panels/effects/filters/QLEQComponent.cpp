/*
 * Builds the equaliser's panel as columns side by side, without the header and body that the other
 * effect panels use. From left to right come the power button, the input gain, a row with the band
 * knobs, and the output gain. Columns appear in the order they are appended, so moving an
 * addColumn call moves its controls on screen.
 */
#include "sampler/panels/effects/filters/QLEQComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLEQComponent::QLEQComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "eq", "EQ", 39, false)
{
    auto* levelIn = addKnob ("eq_levelin", "IN GAIN", -5);
    auto* bass = addKnob ("eq_low", "BASS", 7);
    auto* lowFreq = addKnob ("eq_freqlow", "LOW FREQ", -7);
    auto* mid = addKnob ("eq_mid", "MID", 11);
    // The knob titled MID FREQ uses the id eq_freqhigh; treble has no frequency knob of its own.
    auto* midFreq = addKnob ("eq_freqhigh", "MID FREQ", -7);
    auto* treble = addKnob ("eq_high", "TREBLE", 3);
    auto* output = addKnob ("eq_output", "OUT GAIN", -8);

    using Edge = QLFlexNode::Edge;
    createRoot();
    // Has to be set for the columns to lie next to each other.
    root->setFlexDirection (QLFlexNode::Direction::Row);
    const auto addColumn = [this] (float width)
    {
        auto* column = root->appendNewChild (nullptr, width);
        column->setFlexDirection (QLFlexNode::Direction::Column);
        column->setMargin (Edge::All, 3.0f);
        return column;
    };

    // Without a width of its own the button follows the 60 pixel column.
    addPowerNode (addColumn (60.0f), QLFlexNode::undefined);

    addControlNode (addColumn (30.0f), levelIn, QLFlexNode::undefined, 25.0f)->setMargin (Edge::Top, 35.0f);

    auto* row = addRow (addColumn (QLFlexNode::undefined));
    addControlNode (row, bass);
    for (auto* knob : { lowFreq, mid, midFreq, treble })
    {
        const bool frequency = knob == lowFreq || knob == midFreq;
        // A frequency knob's 32 pixels and the 8 above it make 40, so its bottom edge lines up
        // with the 40 pixel MID and TREBLE knobs.
        auto* node = addControlNode (row, knob, frequency ? 32.0f : 40.0f, frequency ? 32.0f : 40.0f);
        node->setMargin (Edge::Horizontal, 5.0f);
        if (frequency)
            node->setMargin (Edge::Top, 8.0f);
    }
    addFiller (row, 0.8f);

    auto* outNode = addControlNode (addColumn (75.0f), output, QLFlexNode::undefined, 25.0f);
    outNode->setMargin (Edge::Top, 35.0f);
    outNode->setMargin (Edge::Left, 10.0f);

    setSize (400, 100);
}

QLEQComponent::~QLEQComponent() = default;
