/*
 * Builds the chopper's panel and draws the chosen wave shape beside its selector. A change of the
 * selector's value, by either of two callbacks, only asks for a repaint; paintExtras then turns
 * the value into an index and the index into a path. No shape is stored, so the drawing cannot lag
 * behind the value. Both callbacks must be detached before the panel's own members go.
 */
#include "sampler/panels/effects/modulation/QLAmplitudeModComponent.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/pages/slider/QLLookupSlider.h"
#include "sampler/panels/base/SamplerValueListener.h"

// The order of the shape names is tied to the case numbers in createShapePath: a name inserted in
// the middle shifts the drawings of those after it.
QLAmplitudeModComponent::QLAmplitudeModComponent (QLLayerParameterHolder& h)
    : QLEffectPanel (h, "amplitude", "CHOPPER", 74, false),
      shapeNames ({ "Sine", "Triangle", "Square", "Saw", "Reverse Saw", "Exp Triangle", "Random", "Rnd Smooth", "Rnd Square" })
{
    auto* rate = addKnob ("amplitude_rate", "RATE", 7);
    auto* depth = addKnob ("amplitude_depth", "DEPTH", 4);

    auto selector = std::make_unique<QLSimpleLookupSlider> ("amplitude_shape", holder->effectTree, "SHAPE");
    // The raw pointer is taken before the move, which leaves the unique_ptr empty; ownedControls
    // keeps the selector alive from then on.
    shapeSelector = selector.get();
    ownedControls.push_back (std::move (selector));
    shapeSelector->setItems (shapeNames);
    shapeSelector->setLookupMode (true);
    addSlider (shapeSelector, true);
    shapeSelector->onChange = [this] { repaint(); };
    shapeListener = std::make_unique<SamplerValueListener> ([this] (juce::Value&) { repaint(); });
    shapeSelector->getValueObject().addListener (shapeListener.get());
    // Placed across by the selector but down by the depth knob, so it lines up with the knob
    // labels although the selector is only 20 pixels high.
    addLabel ("SHAPE", shapeSelector, depth, 27);

    auto* smooth = addKnob ("amplitude_smooth", "SMOOTH", 2);

    createRoot();
    addPowerNode (addHeader (false), 95.0f);
    auto* row = addRow (addBody (2.0f, 3.0f));
    addControlNode (row, rate);
    addControlNode (row, depth);
    addControlNode (row, shapeSelector, 80.0f, 20.0f)->setAlignSelf (QLFlexNode::Align::Center);
    // Leaves room for the drawing, which starts 10 pixels after the selector and is 15 wide: 25 of
    // the 30 pixels.
    addControlNode (row, smooth)->setMargin (QLFlexNode::Edge::Left, 30.0f);

    setSize (250, 100);
}

// The selector sits in the inherited ownedControls and so outlives shapeListener, a member of this
// class; left attached, its value would keep a pointer to a deleted listener.
QLAmplitudeModComponent::~QLAmplitudeModComponent()
{
    shapeSelector->onChange = nullptr;
    shapeSelector->getValueObject().removeListener (shapeListener.get());
}

int QLAmplitudeModComponent::getShapeIndex() const
{
    // Scales 0 .. 1 to the last index and cuts off the fraction: 0.5 gives 4 (Reverse Saw), 0.99
    // gives 7.92 and so 7, and only 1.0 reaches 8.
    return (int) (shapeSelector->getValue() * (double) (shapeNames.size() - 1));
}

// Each shape starts and ends on the middle line, y 47.5; smaller y is higher on the screen.
juce::Path QLAmplitudeModComponent::createShapePath (int index, float d)
{
    const float e = d + 15.0f;
    juce::Path path;
    path.startNewSubPath (d, 47.5f);
    const auto through = [&path] (std::initializer_list<juce::Point<float>> points)
    {
        for (auto point : points)
            path.lineTo (point);
    };

    switch (index)
    {
        case 0:
            through ({ { d + 1.875f, 42.5f }, { d + 3.75f, 40.0f }, { d + 5.625f, 42.5f }, { d + 9.375f, 52.5f },
                       { d + 11.25f, 55.0f }, { d + 13.125f, 52.5f }, { d + 15.0f, 47.5f } });
            break;
        case 1:
        case 5:   // the exponential triangle is drawn as the plain one
            through ({ { d + 3.75f, 40.0f }, { d + 11.25f, 55.0f }, { e, 47.5f } });
            break;
        case 2:
            through ({ { d, 40.0f }, { d + 7.5f, 40.0f }, { d + 7.5f, 55.0f }, { e, 55.0f }, { e, 47.5f } });
            break;
        case 3:
            through ({ { d, 55.0f }, { e, 40.0f }, { e, 47.5f } });
            break;
        case 4:
            through ({ { d, 40.0f }, { e, 55.0f }, { e, 47.5f } });
            break;
        // Like the square, but high for 5 of the 15 pixels instead of half.
        case 8:
            through ({ { d, 40.0f }, { d + 5.0f, 40.0f }, { d + 5.0f, 55.0f }, { e, 55.0f }, { e, 47.5f } });
            break;
        // Takes 6 and 7, and also an index outside 0 .. 8.
        default:
        {
            // The random shapes: a jagged line from a sequence restarted at every paint, so it
            // looks the same each time.
            juce::Random random (0);
            // The mask clears the sign bit, so the remainder is 0 .. 99 and y stays within 40 ..
            // 54.85; a remainder of 50 gives 47.5.
            for (int k = 1; k <= 13; ++k)
                path.lineTo (d + (float) k, 40.0f + (float) ((random.nextInt() & 0x7fffffff) % 100) * 15.0f / 100.0f);
            path.lineTo (e, 47.5f);
            break;
        }
    }
    return path;
}

void QLAmplitudeModComponent::paintExtras (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    const float d = (float) (shapeSelector->getX() + shapeSelector->getWidth() + 10);
    g.strokePath (createShapePath (getShapeIndex(), d), juce::PathStrokeType (1.0f));
}
