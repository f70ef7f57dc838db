/*
 * Pages a strip sideways by moving it inside a clipping holder. A click looks up the children's
 * left edges, picks a neighbouring one and calls scrollTo, which moves the strip. That move comes
 * back through componentMovedOrResized, and layOut then decides from the strip's bounds which
 * arrows show and how much width the holder keeps.
 */
#include "widgets/components/QLComponentPager.h"

#include "app/branding/QLCustomization.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <set>

namespace
{
std::unique_ptr<QLInterfaceButton> qlPagerArrow (const juce::String& name, const juce::String& pathName)
{
    auto button = std::make_unique<QLInterfaceButton> (name, false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (pathName);
    style.toggledOnColour = 0;
    style.fillColour = 0xFFFFFFFF;
    style.outlineColour = 0;
    style.width = style.height = QLComponentPager::buttonSize;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 3;
    style.placement = juce::Justification::centred;
    button->setStyle (style, false);
    button->setRepeatSpeed (QLComponentPager::firstRepeatMs, QLComponentPager::repeatMs);
    return button;
}
}

QLComponentPager::QLComponentPager()
{
    // The pager and the holder let clicks on their empty areas fall through, while the arrows and
    // the strip's children still receive theirs.
    setInterceptsMouseClicks (false, true);
    holder.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (holder);

    leftButton = qlPagerArrow ("leftButton", "arrowleft");
    rightButton = qlPagerArrow ("rightButton", "arrowright");
    addAndMakeVisible (*leftButton);
    addAndMakeVisible (*rightButton);
    leftButton->clicked.connect ([this] (bool) { pageBack(); });
    rightButton->clicked.connect ([this] (bool) { pageForward(); });
}

QLComponentPager::~QLComponentPager()
{
    // The strip can outlive the pager, so it must stop reporting to it. If the caller deleted the
    // strip first, the safe pointer is already null.
    if (content != nullptr)
    {
        content->removeComponentListener (this);
        holder.removeChildComponent (content);
    }
}

void QLComponentPager::setComponent (juce::Component* newContent)
{
    if (content != nullptr)
    {
        content->removeComponentListener (this);
        holder.removeChildComponent (content);
    }
    content = newContent;

    jassert (newContent != nullptr);   // a pager with nothing to page
    if (newContent != nullptr)
    {
        holder.addAndMakeVisible (newContent);
        newContent->setTopLeftPosition (0, 0);
        newContent->addComponentListener (this);
    }
    // The strip was positioned before the listener was added, so no callback has run the layout
    // yet. With null, this hides both arrows and gives the holder the whole area.
    layOut();
}

void QLComponentPager::resized()
{
    layOut();
}

void QLComponentPager::componentMovedOrResized (juce::Component& moved, bool, bool)
{
    if (&moved != content.getComponent())
        return;

    if (moved.getX() == 0)
        leftButton->setVisible (false);
    else if (getWidth() >= moved.getRight())
        rightButton->setVisible (false);
    // This cannot loop, because layOut moves only the arrows and the holder, never the strip.
    layOut();
}

// Chooses the arrows and the holder's bounds from the strip's position. In a pager 200 wide, a 300
// wide strip at x 0 shows only the right arrow, at x 177, and the holder spans 0 to 175. With the
// strip at x -100 its right edge is 200, so both arrows show and the holder spans 25 to 175.
void QLComponentPager::layOut()
{
    const int w = getWidth(), h = getHeight();
    juce::Rectangle<int> area (0, 0, w, h);
    const int buttonY = (int) ((h - buttonSize) * 0.5);

    bool overflowsSideways = false;
    if (content != nullptr && ! area.contains (content->getBounds()))
    {
        const auto bounds = content->getBounds();
        overflowsSideways = bounds.getX() < 0 || bounds.getRight() > w;

        if (overflowsSideways)
        {
            if (bounds.getX() < 0)
            {
                leftButton->setBounds (0, buttonY, buttonSize, buttonSize);
                leftButton->setVisible (true);
                // An arrow takes 25 pixels from the holder: its own 23 and a gap of 2.
                area.setX (25);
                area.setWidth (juce::jmax (0, w - 25));
            }
            else
            {
                leftButton->setVisible (false);
            }

            // The width compared here is already reduced by the left arrow, so showing that arrow
            // can make the right one necessary too.
            if (area.getWidth() < bounds.getRight())
            {
                rightButton->setBounds (w - buttonSize, buttonY, buttonSize, buttonSize);
                rightButton->setVisible (true);
                // The limit keeps the holder's width from going negative in a pager too narrow for
                // both arrows.
                const int x = juce::jmin (w - 25, area.getX());
                area.setX (x);
                area.setWidth (w - 25 - x);
            }
            else
            {
                rightButton->setVisible (false);
            }
        }
    }

    holder.setBounds (area);

    // Overflow in height alone also ends here, since the arrows only page sideways.
    if (! overflowsSideways)
    {
        leftButton->setVisible (false);
        rightButton->setVisible (false);
    }
}

void QLComponentPager::scrollTo (int offsetX, int offsetY)
{
    if (content == nullptr)
        return;

    // The limits use the strip's size with its transform applied, so a scaled strip stops at its
    // scaled end.
    const auto size = content->getLocalBounds().toFloat().transformedBy (content->getTransform());
    const int cw = (int) size.getWidth(), ch = (int) size.getHeight();
    const int hw = holder.getWidth(), hh = holder.getHeight();

    // Never right of the holder's left edge, never leaving a gap at the right while the strip
    // is wider than the holder.
    float x = (float) juce::jmax (juce::jmin (0, hw - cw), juce::jmin (0, -offsetX));
    // The same limits apply vertically. As an example of the sideways case, a 300 wide strip in a
    // 175 wide holder cannot go below -125, so an offset of 200 gives -125. A strip narrower than
    // the holder stays at 0.
    float y = (float) juce::jmax (juce::jmin (0, hh - ch), juce::jmin (0, -offsetY));
    content->getTransform().transformPoint (x, y);
    content->setTopLeftPosition ((int) x, (int) y);
}

std::vector<int> QLComponentPager::childEdges() const
{
    // The set sorts the edges, as the binary searches need, and drops duplicates, so that the next
    // edge is a real step and not a second child at the same x.
    std::set<int> edges;
    if (content != nullptr)
        for (auto* child : content->getChildren())
            edges.insert (getLocalPoint (child, juce::Point<int>()).x);
    return { edges.begin(), edges.end() };
}

void QLComponentPager::pageForward()
{
    const auto edges = childEdges();
    if (edges.empty())
        return;

    // The first edge at or right of the pager's left, and the one after it.
    auto first = std::lower_bound (edges.begin(), edges.end(), 0);
    if (first == edges.end() || std::next (first) == edges.end())
        return;
    // Edges shift with the scroll position and the holder, so the difference from the leftmost one
    // gives an offset within the strip. With edges -75, 25 and 125, the first visible is 25, the
    // next is 125, and the offset is 200.
    scrollTo (*std::next (first) - edges.front(), 0);
}

void QLComponentPager::pageBack()
{
    const auto edges = childEdges();
    if (edges.empty())
        return;

    // The last edge left of the pager's left.
    auto after = std::lower_bound (edges.begin(), edges.end(), 0);
    // No child starts left of the pager, so the strip is already at its start.
    if (after == edges.begin())
        return;
    // With edges -75, 25 and 125, the one before 0 is -75, which gives offset 0, the start of the
    // strip.
    scrollTo (*std::prev (after) - edges.front(), 0);
}
