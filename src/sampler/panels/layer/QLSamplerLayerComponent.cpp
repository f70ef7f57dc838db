/*
 * Supplies the plain form of a layer's panel and the factory that picks which form a slot gets.
 * create() asks the installed maker first and otherwise builds the plain class, so its caller gets
 * a panel either way. The setters here just keep what they are given for a fuller panel to use,
 * while reverse() and requestLoad() act on the layer and its slot.
 */
#include "sampler/panels/layer/QLSamplerLayerComponent.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"

namespace
{
    // Built on first use, so a maker can be installed at start-up whatever the order in which
    // static objects are set up.
    QLSamplerLayerComponent::Maker& layerComponentMaker()
    {
        static QLSamplerLayerComponent::Maker maker;
        return maker;
    }
}

QLSamplerLayerComponent::QLSamplerLayerComponent (QLLayerParameterHolder& l, juce::Value& slot,
                                                  juce::ApplicationCommandManager* manager, QLSamplerMainPage* p)
    : QLFXBase (l), currentSlot (slot), commandManager (manager), page (p)
{
}

QLSamplerLayerComponent::~QLSamplerLayerComponent() = default;

void QLSamplerLayerComponent::highlightEffect (const juce::String&) {}

void QLSamplerLayerComponent::refreshFromLayer() {}

void QLSamplerLayerComponent::requestLoad()
{
    if (loadAction)
        loadAction (layer.slotIndex);
}

void QLSamplerLayerComponent::setEnvelopePositions (float first, float second)
{
    envelopePositions = { first, second };
}

void QLSamplerLayerComponent::setVoicePositions (const juce::ValueTree& positions)
{
    voicePositions = positions;
}

void QLSamplerLayerComponent::reverse()
{
    // Both offsets are read before either is written, as each new value needs the other's old one:
    // 0.2 and 0.7 become 0.3 and 0.8.
    const auto start = layer.getParameterValue ("layer_startoffset");
    const auto stop = layer.getParameterValue ("layer_stopoffset");
    setLayerParameter ("layer_startoffset", 1.0f - stop);
    setLayerParameter ("layer_stopoffset", 1.0f - start);
}

void QLSamplerLayerComponent::setMaker (Maker maker)
{
    JUCE_ASSERT_MESSAGE_THREAD
    layerComponentMaker() = std::move (maker);
}

std::unique_ptr<QLSamplerLayerComponent> QLSamplerLayerComponent::create (QLLayerParameterHolder& layer, juce::Value& slot,
                                                                          juce::ApplicationCommandManager* manager,
                                                                          QLSamplerMainPage* p)
{
    // An empty maker and one that returns null both end at the plain panel below.
    if (auto& maker = layerComponentMaker())
        if (auto made = maker (layer, slot, manager, p))
            return made;
    return std::make_unique<QLSamplerLayerComponent> (layer, slot, manager, p);
}
