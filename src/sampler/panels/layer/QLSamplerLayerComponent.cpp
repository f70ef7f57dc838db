#include "sampler/panels/layer/QLSamplerLayerComponent.h"

namespace
{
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

void QLSamplerLayerComponent::setMaker (Maker maker)
{
    JUCE_ASSERT_MESSAGE_THREAD
    layerComponentMaker() = std::move (maker);
}

std::unique_ptr<QLSamplerLayerComponent> QLSamplerLayerComponent::create (QLLayerParameterHolder& layer, juce::Value& slot,
                                                                          juce::ApplicationCommandManager* manager,
                                                                          QLSamplerMainPage* p)
{
    if (auto& maker = layerComponentMaker())
        if (auto made = maker (layer, slot, manager, p))
            return made;
    return std::make_unique<QLSamplerLayerComponent> (layer, slot, manager, p);
}
