#include "sampler/panels/sound/QLXtraComponentHolder.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/controls/QLJoystick.h"
#include "sampler/panels/base/QLFXBase.h"
#include "sampler/panels/base/SamplerValue.h"
#include "sampler/panels/sound/QLFramedPanel.h"
#include "widgets/layout/QLYogaLayout.h"

QLXtraComponentHolder::QLXtraComponentHolder (juce::ValueTree layerTree, QLFXBase* fxBase)
    : root (QLFlexNode::create())
{
    joyX = std::make_unique<SamplerValue> ("layer_joyx");
    joyY = std::make_unique<SamplerValue> ("layer_joyy");

    const double x = (double) layerTree.getProperty ("layer_joyx", 0.5);
    const double y = (double) layerTree.getProperty ("layer_joyy", 0.5);
    // The records start at the layer's position before anything listens to them, so that sharing
    // them with the pad neither moves it back to 0 nor sends the start position to the sampler.
    joyX->getValue() = x;
    joyY->getValue() = y;

    joystick = std::make_unique<QLJoystick>();
    addAndMakeVisible (*joystick);
    joystick->setInvertY (true);
    joystick->setRange (0.0, 1.0, 0.0, 1.0, 0.0);
    // The pad's values are the parameter values the panel sends.
    joystick->getXValue().referTo (joyX->getValue());
    joystick->getYValue().referTo (joyY->getValue());
    joystick->setValues (x, y, true);

    jassert (fxBase != nullptr);
    if (fxBase != nullptr)
    {
        fxBase->addSamplerValue (joyX.get());
        fxBase->addSamplerValue (joyY.get());
    }

    root->setMargin (QLFlexNode::Edge::Left, 20.0f);
    root->setFlexGrow (1.0f);
    auto* pad = root->appendNewChild (static_cast<juce::Component*> (joystick.get()));
    pad->setFlexGrow (1.0f);
    pad->setMargin (QLFlexNode::Edge::All, 5.0f);
}

QLXtraComponentHolder::~QLXtraComponentHolder()
{
    QLFlexNode::freeRecursive (root);
}

void QLXtraComponentHolder::paint (juce::Graphics& g)
{
    QLFramedPanel::paint (g, getWidth(), getHeight(), juce::translate ("XTRA"));
}

void QLXtraComponentHolder::resized()
{
    root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (root);
    const int side = juce::jmin (joystick->getWidth(), joystick->getHeight());
    joystick->setSize (side, side);
}
