/*
 * Draws a rounded frame and runs the flexbox layout of what sits on it. Each resize first
 * calculates the node tree for the new size and then applies the result, so a node added later has
 * no effect until the next resize.
 */
#include "sampler/panels/overview/QLSamplerOverviewBG.h"

#include "platform/flex/QLFlexNode.h"
#include "widgets/layout/QLYogaLayout.h"

QLSamplerOverviewBG::QLSamplerOverviewBG()
    : layoutNode (QLFlexNode::create())
{
}

QLSamplerOverviewBG::~QLSamplerOverviewBG()
{
    QLFlexNode::freeRecursive (layoutNode);
}

void QLSamplerOverviewBG::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    juce::Path outer;
    // The stroke is centred on this path and covers -0.5 to 1.5 pixels, so the component's edge
    // clips its outer half pixel.
    outer.addRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 5.0f, 5.0f);
    g.setColour (juce::Colours::black);
    g.fillPath (outer);
    g.setColour (juce::Colour (outlineColour));
    g.strokePath (outer, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path inner;
    inner.addRoundedRectangle (x + 2.5f, y + 2.5f, juce::jmax (w - 5.0f, 0.0f), juce::jmax (h - 5.0f, 0.0f), 5.0f, 5.0f);
    g.setColour (juce::Colour (fillColour));
    g.fillPath (inner);
}

void QLSamplerOverviewBG::resized()
{
    layoutNode->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (layoutNode);
}
