#include "../SamplerWidgetTestSupport.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/panels/base/QLFXBase.h"
#include "sampler/panels/base/QLSoloButton.h"
#include "sampler/panels/base/QLVUMeterComponent.h"
#include "sampler/panels/base/SamplerValue.h"

namespace
{
TEST (QLFXBase, RegisteredControlsWriteTheirParameterToTheLayerAndTheEngine)
{
    QLSamplerControlQueue::getInstance().clear();
    QLLayerParameterHolder holder (0, nullptr);
    QLSoloButton solo ("layer_solo", "S");
    juce::Slider gain;
    QLFXBase panel (holder);

    gain.setName ("layer_gain");
    gain.setRange (0.0, 1.0);
    panel.addButton (&solo, true);
    panel.addSlider (&gain, false);
    EXPECT_EQ (panel.findButton ("layer_solo"), &solo);
    EXPECT_EQ (panel.findSlider ("layer_gain"), &gain);
    EXPECT_EQ (panel.findSlider ("nope"), nullptr);
    EXPECT_TRUE (solo.isVisible());
    EXPECT_EQ (gain.getParentComponent(), nullptr);
    EXPECT_FALSE (solo.getWantsKeyboardFocus());

    solo.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((double) holder.effectTree["layer_solo"], 1.0);
    gain.setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ ((double) holder.effectTree["layer_gain"], 0.25);
    EXPECT_EQ (QLSamplerControlQueue::getInstance().getNumPending(), 2);
    QLSamplerControlQueue::getInstance().clear();
}

TEST (QLVUMeterComponent, RepaintsOnlyForChangedValues)
{
    QLVUMeterComponent meter;
    meter.setLevel (0.5f);
    meter.setLevel (0.5f);
    meter.setFalloff (20.0f);
    meter.setFalloff (20.0f);
    meter.setMode (0);
    EXPECT_EQ (meter.getNumRepaints(), 2);

    SamplerValue value ("record_on");
    value.set (0.75f);
    EXPECT_EQ (value.get(), 0.75f);
    EXPECT_EQ (value.getParameterId(), "record_on");
}
}
