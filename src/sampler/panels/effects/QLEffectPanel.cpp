/*
 * Builds, lays out, paints and takes down the parts that effect panels share. A derived
 * constructor calls createRoot first, since addHeader and addBody append to root unchecked, and
 * then hangs rows and controls below them. Knobs are owned here while the base's maps hold plain
 * pointers to them, which is why destruction has to unregister each one. Labels store their
 * controls, not positions, so they follow the layout at each paint.
 */
#include "sampler/panels/effects/QLEffectPanel.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
using PanelEdge = QLFlexNode::Edge;
}

QLEffectPanel::QLEffectPanel (QLLayerParameterHolder& h, const juce::String& prefix, const juce::String& text,
                              int width, bool atWidth)
    : QLFXBase (h), title (text), titleWidth (width), layoutAtWidth (atWidth)
{
    setComponentID (prefix);
    powerButton = std::make_unique<QLOnOffButton> (prefix + "_on");
    addButton (powerButton.get(), true);
}

QLEffectPanel::~QLEffectPanel()
{
    // The tree goes before the controls its nodes were given. QLMeteredEffectPanel frees it in its
    // own destructor, so root can already be null here.
    QLFlexNode::freeRecursive (root);
    root = nullptr;

    // The maps never own their controls: each leaves them before it is deleted, newest first.
    while (! ownedControls.empty())
    {
        auto* control = ownedControls.back().get();
        const auto id = control->getName().toStdString();
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
        {
            slider->removeListener (this);
            // The count comes first because operator[] would insert an empty entry, and the
            // comparison spares an entry that belongs to another control with the same id. Lookup
            // is by the control's name, so an entry filed under a different name would stay
            // behind.
            if (samplerSliders.count (id) != 0 && samplerSliders[id] == slider)
                samplerSliders.erase (id);
            if (sliders.count (id) != 0 && sliders[id] == slider)
                sliders.erase (id);
        }
        ownedControls.pop_back();
    }
    powerButton->removeListener (this);
    const auto powerId = powerButton->getName().toStdString();
    if (buttons.count (powerId) != 0 && buttons[powerId] == powerButton.get())
        buttons.erase (powerId);
    powerButton.reset();
}

QLSamplerSlider* QLEffectPanel::addKnob (const juce::String& parameterId, const juce::String& label, int labelOffset)
{
    auto knob = std::make_unique<QLSamplerSlider> (parameterId, juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setPopupDisplayEnabled (true, true, this, 2000);
    // The plain pointer is taken before the move empties knob; ownedControls keeps the slider
    // alive until the destructor.
    auto* made = knob.get();
    ownedControls.push_back (std::move (knob));
    addSamplerSlider (made, true);
    addLabel (label, made, made, labelOffset);
    return made;
}

void QLEffectPanel::addLabel (const juce::String& text, juce::Component* xControl, juce::Component* yControl, int xOffset)
{
    // Both controls must be non-null and outlive the label, as paintLabels dereferences them
    // unchecked.
    labels.push_back ({ text, xControl, yControl, xOffset });
}

QLFlexNode* QLEffectPanel::createRoot()
{
    root = QLFlexNode::create();
    root->setFlexDirection (QLFlexNode::Direction::Column);
    root->setHeight (100.0f);
    return root;
}

QLFlexNode* QLEffectPanel::addHeader (bool asRow)
{
    auto* header = root->appendNewChild();
    header->setMargin (PanelEdge::All, 3.0f);
    header->setFlexDirection (asRow ? QLFlexNode::Direction::Row : QLFlexNode::Direction::Column);
    return header;
}

QLFlexNode* QLEffectPanel::addPowerNode (QLFlexNode* header, float width)
{
    auto* node = header->appendNewChild (powerButton.get(), width, 15.0f);
    node->setMargin (PanelEdge::Top, 4.0f);
    node->setMargin (PanelEdge::Left, 2.0f);
    return node;
}

QLFlexNode* QLEffectPanel::addBody (float top, float left)
{
    auto* body = root->appendNewChild();
    body->setFlexDirection (QLFlexNode::Direction::Column);
    body->setMargin (PanelEdge::All, 3.0f);
    // In Yoga a single edge takes precedence over All: top 0 and left 5 leave 3 on the right and
    // bottom only.
    body->setMargin (PanelEdge::Top, top);
    body->setMargin (PanelEdge::Left, left);
    return body;
}

QLFlexNode* QLEffectPanel::addRow (QLFlexNode* parent)
{
    auto* row = parent->appendNewChild();
    row->setFlexDirection (QLFlexNode::Direction::Row);
    return row;
}

QLFlexNode* QLEffectPanel::addControlNode (QLFlexNode* row, juce::Component* control, float width, float height)
{
    return row->appendNewChild (control, width, height);
}

QLFlexNode* QLEffectPanel::addFiller (QLFlexNode* row, float grow)
{
    auto* filler = row->appendNewChild();
    // Spare space is shared in proportion to grow: with 80 pixels left, fillers of 1 and 3 get 20
    // and 60.
    filler->setFlexGrow (grow);
    return filler;
}

void QLEffectPanel::paint (juce::Graphics& g)
{
    paintBackground (g);
    paintLabels (g);
    paintExtras (g);
    drawTitle (g, title, titleWidth);
}

void QLEffectPanel::paintLabels (juce::Graphics& g)
{
    for (const auto& label : labels)
        drawLabel (g, label.text, label.xControl->getX() + label.xOffset, label.yControl->getBottom());
}

void QLEffectPanel::resized()
{
    if (root == nullptr)
        return;
    root->calculateLayout (layoutAtWidth ? (float) getWidth() : QLFlexNode::undefined, QLFlexNode::undefined);
    yogaApplyLayout (root, 0, 0, false);
    // The height comes from the tree, so setSize may call resized once more. That call finds the
    // same height, as the layout depends at most on the width, and the unchanged size ends the
    // recursion: 300 x 80 becomes 300 x 100 and stays there.
    setSize (getWidth(), (int) root->getLayoutHeight());
}
