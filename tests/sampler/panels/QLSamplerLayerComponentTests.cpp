/*
 * Checks that the static create function returns a plain panel until a maker is installed, the
 * maker's panel while it is installed, and a plain one again after it is cleared.
 */
#include "../SamplerWidgetTestSupport.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/panels/layer/QLSamplerLayerComponent.h"

namespace
{
// Tells an installed panel from a plain one by its type and keeps the prefixes it was asked to
// highlight.
struct RecordingLayerPanel : QLSamplerLayerComponent
{
    using QLSamplerLayerComponent::QLSamplerLayerComponent;
    void highlightEffect (const juce::String& prefix) override  { highlighted.add (prefix); }
    juce::StringArray highlighted;
};

TEST (QLSamplerLayerComponent, ThePageGetsTheInstalledPanelOrAPlainOne)
{
    QLLayerParameterHolder holder (2, nullptr);
    juce::Value slot (2);
    juce::ApplicationCommandManager commands;

    auto plain = QLSamplerLayerComponent::create (holder, slot, &commands, nullptr);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (dynamic_cast<RecordingLayerPanel*> (plain.get()), nullptr);
    plain->highlightEffect ("eq");   // a plain panel has nothing to highlight
    EXPECT_EQ (&plain->getCurrentSlotValue(), &slot);
    EXPECT_EQ (plain->getCommandManager(), &commands);

    // The maker is shared by the whole process and has to pass all four arguments on to the panel
    // it builds.
    QLSamplerLayerComponent::setMaker ([] (QLLayerParameterHolder& l, juce::Value& v, juce::ApplicationCommandManager* m,
                                           QLSamplerMainPage* p) { return std::make_unique<RecordingLayerPanel> (l, v, m, p); });
    auto made = QLSamplerLayerComponent::create (holder, slot, &commands, nullptr);
    auto* recording = dynamic_cast<RecordingLayerPanel*> (made.get());
    ASSERT_NE (recording, nullptr);
    made->highlightEffect ("phaser");
    EXPECT_EQ (recording->highlighted, juce::StringArray ("phaser"));

    // An empty function brings back the plain panel. Without this reset, tests that run later
    // would still get recording panels.
    QLSamplerLayerComponent::setMaker ({});
    EXPECT_EQ (dynamic_cast<RecordingLayerPanel*> (QLSamplerLayerComponent::create (holder, slot, &commands, nullptr).get()), nullptr);
}
}
