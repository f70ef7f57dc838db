/*
 * Shows one curve as a menu item by placing a CurveDrawer, set up for display only, in a square at
 * the right. The item's own paint adds the highlight and the tick. The drawer is a child and
 * paints afterwards, so its filled background covers whatever lies beneath that square.
 */
#include "CurveHolder.h"

CurveHolder::CurveHolder (QLCurveSpliner::Ptr spliner, bool)
    : juce::PopupMenu::CustomComponent (true),
      drawer (std::move (spliner))
{
    drawer.showGrid();
    drawer.hidePoints();
    drawer.setBackgroundColour (juce::Colour (0xff262323));
    drawer.setGridColour (juce::Colour (0xff494141));
    drawer.setCurveColour (juce::Colour (0xffbd6a6a));
    // Clicks go to the menu item, not to the drawing's point editing.
    drawer.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (drawer);
}

void CurveHolder::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 84;
    idealHeight = 84;
}

void CurveHolder::resized()
{
    // The square's side is the item height: an item 150 wide and 84 high puts the drawing at x =
    // 66.
    drawer.setBounds (getWidth() - getHeight(), 0, getHeight(), getHeight());
}

void CurveHolder::paint (juce::Graphics& g)
{
    if (isItemHighlighted())
        g.fillAll (juce::Colour (0xffa7bac6));

    if (isCurrent)
    {
        juce::Path tick;
        tick.startNewSubPath (0.0f, 0.55f);
        tick.lineTo (0.35f, 0.9f);
        tick.lineTo (1.0f, 0.1f);
        tick.lineTo (0.9f, 0.0f);
        tick.lineTo (0.35f, 0.7f);
        tick.lineTo (0.1f, 0.45f);
        tick.closeSubPath();

        const int h = getHeight();
        // At the ideal height of 84 the tick gets 84 - 60 = 24 pixels each way; at 60 or less the
        // area is empty and no tick is drawn.
        const juce::Rectangle<float> area (30.0f, 30.0f, (float) juce::jmax (0, h - 60), (float) juce::jmax (0, h - 60));
        if (! area.isEmpty())
        {
            g.setColour (juce::Colour (0xffd3d3d3));
            g.fillPath (tick, tick.getTransformToScaleToFit (area, true));
        }
    }
}
