/*
 * Builds the stereo field's panel and replaces the way its labels are painted. The constructor
 * makes four knobs and their nodes; paintLabels later reads the knobs' current bounds, so the
 * labels follow the layout without positions of their own.
 */
#include "sampler/panels/effects/spatial/QLStereoFieldComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "widgets/freetype/FTFont.h"
#include "sampler/pages/slider/QLSamplerSlider.h"

QLStereoFieldComponent::QLStereoFieldComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "field", "STEREO FIELD", 95, true)
{
    auto* rotate = addKnob ("field_rotate", "ROTATE", 3);
    auto* width = addKnob ("field_width", "WIDTH", 3);
    auto* centre = addKnob ("field_center", "CENTER", 3);
    auto* balance = addKnob ("field_leftright", "LEFT/RIGHT", -6);

    createRoot();
    addPowerNode (addHeader (false), 110.0f);
    auto* row = addRow (addBody (2.0f, 3.0f));
    for (auto* knob : { rotate, width, centre })
        addControlNode (row, knob);
    // Sets the balance knob apart from the other three.
    addControlNode (row, balance)->setMargin (QLFlexNode::Edge::Left, 20.0f);

    setSize (200, 100);
}

QLStereoFieldComponent::~QLStereoFieldComponent() = default;

void QLStereoFieldComponent::paintLabels (juce::Graphics& g)
{
    // A label face that did not load draws no labels.
    if (labelFont == nullptr || ! labelFont->hasFace())
        return;
    // Typeface::Ptr counts a reference to the already loaded face, so nothing is loaded again at a
    // paint.
    g.setFont (juce::Font (juce::Typeface::Ptr (labelFont.get())));
    g.setColour (juce::Colour (labelColour));
    for (const auto& label : getKnobLabels())
        g.drawSingleLineText (label.text, label.xControl->getX() + label.xOffset, label.yControl->getBottom() + 10,
                              juce::Justification::left);
}
