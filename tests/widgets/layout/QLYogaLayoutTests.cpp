/*
 * Checks how computed Yoga layouts become component bounds, how a node's size is read, and how
 * dragging a bar shifts flex grow between its two neighbours. SplitPanel ties three nodes to three
 * components and lays them out in resized, so a drag shows both in the grow factors and in the
 * component widths. LayoutBarDrag moves the bar through a window's mouse input, while the test
 * without any room sends hand-made events straight to the bar.
 */
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/layout/QLYogaResizableLayoutBar.h"

#include "../WidgetTestSupport.h"

namespace
{
    using Node = QLFlexNode;

    TEST (YogaLayout, ApplyTruncatesAndPlacesChildrenOfNodesWithoutComponents)
    {
        Node root, direct, group, nested;
        root.setFlexDirection (Node::Direction::Row);
        root.setPadding (Node::Edge::Left, 1.6f);
        root.setPadding (Node::Edge::Top, 0.9f);
        direct.setWidth (2.9f);
        direct.setHeight (10.7f);
        group.setWidth (50.5f);
        group.setPadding (Node::Edge::All, 3.5f);
        nested.setHeight (5.9f);
        root.insertChild (&direct, 0);
        root.insertChild (&group, 1);
        group.insertChild (&nested, 0);
        root.calculateLayout (200, 100);

        juce::Component directView, nestedView;
        direct.setContext (&directView);
        nested.setContext (&nestedView);       // group has no component
        // The origin 5, 30 is added to the root's left and top padding: 5 + 1.6 = 6.6 and 30 + 0.9
        // = 30.9, both cut to whole pixels.
        yogaApplyLayout (&root, 5, 30, false);

        // For nested, the parent's already truncated position is carried down: 9 + 3.5 gives 12,
        // where the untruncated 9.5 + 3.5 would give 13. Its width is 50.5 less 3.5 on each side,
        // 43.5, cut to 43.
        EXPECT_EQ (directView.getBounds(), juce::Rectangle<int> (6, 30, 2, 10));   // 6.6, 30.9, 2.9, 10.7
        // group sits at 5 + 4.5 = 9.5 -> 9 and 30.9 -> 30; nested is 3.5 in from there
        EXPECT_EQ (nestedView.getBounds(), juce::Rectangle<int> (12, 33, 43, 5));

        int x = -1, y = -1;
        // x: 3.5 -> 3, + 4.5 -> 7; y: 3.5 -> 3, + 0.9 -> 3 (truncated at every step)
        EXPECT_EQ (yogaAbsolutePosition (&nested, x, y), 3);
        EXPECT_EQ (x, 7);
        EXPECT_EQ (y, 3);
        // The nodes are locals linked by plain pointers, so they are unlinked before they are
        // destroyed.
        group.removeChild (&nested);
        root.removeAllChildren();
    }

    TEST (YogaLayout, NodeSizeIsTheStyleSizeWhenDefinedElseTheComputedOne)
    {
        Node root, child;
        root.insertChild (&child, 0);
        child.setHeight (30);
        // The maximum makes the computed height 20 while the style still says 30, so the test can
        // tell which of the two was returned.
        child.setMaxHeight (20);
        root.calculateLayout (80, 100);
        EXPECT_FLOAT_EQ (child.getLayoutHeight(), 20.0f);
        EXPECT_FLOAT_EQ (yogaNodeHeight (QLYogaNodeRef (&child)), 30.0f);
        EXPECT_FLOAT_EQ (yogaNodeWidth (QLYogaNodeRef (&child)), 80.0f);   // undefined: computed
        root.removeChild (&child);
    }

    // A row of two flex items with an upright bar between them; the panel lays itself out on resized.
    struct SplitPanel : juce::Component
    {
        Node root, left, barNode, right;
        juce::Component leftView, rightView;
        // The bar takes the addresses of left and right, so it is declared after them and
        // destroyed before them.
        QLYogaResizableLayoutBar bar { &left, &right, true };
        // Counts the layouts, so that a test can tell whether a drag step had already caused a new
        // one when moved was emitted.
        int layouts = 0;

        SplitPanel (float growLeft, float growRight)
        {
            root.setFlexDirection (Node::Direction::Row);
            left.setFlexGrow (growLeft);
            right.setFlexGrow (growRight);
            barNode.setWidth (10);
            root.insertChild (&left, 0);
            root.insertChild (&barNode, 1);
            root.insertChild (&right, 2);
            left.setContext (&leftView);
            barNode.setContext (&bar);
            right.setContext (&rightView);
            addAndMakeVisible (leftView);
            addAndMakeVisible (bar);
            addAndMakeVisible (rightView);
        }

        // Members are destroyed in reverse order, the child nodes before root, so root has to let
        // go of them first.
        ~SplitPanel() override { root.removeAllChildren(); }

        void resized() override
        {
            ++layouts;
            root.calculateLayout ((float) getWidth(), (float) getHeight());
            yogaApplyLayout (&root, 0, 0, false);
        }
    };

    struct LayoutBarDrag : ::testing::Test
    {
        widgettest::DesktopWindow window { 400, 100 };

        void drag (SplitPanel& panel, std::vector<juce::Point<int>> steps)
        {
            window.addAndMakeVisible (panel);
            panel.setBounds (0, 0, 310, 100);
            // The centre can be read only after setBounds, whose call to resized gives the bar its
            // place. Of the 310 pixels the bar takes 10, which leaves 300 for the two items.
            const auto start = panel.bar.getBounds().getCentre();
            window.drag (start, steps);
        }
    };

    TEST_F (LayoutBarDrag, DraggingPastEitherEndHoldsTheFirstGrowAndGivesTheSecondTheRest)
    {
        struct Case { float growLeft, growRight; int dx; float expectLeft, expectRight; };
        // The sum of the two grows is kept. With 0.75 + 0.75 = 1.5, holding the left at 1 leaves
        // 0.5 for the right; with a sum of 1, a tenth more on the left turns 0.5 and 0.5 into 0.6
        // and 0.4.
        const Case cases[] = {
            { 0.5f, 0.5f, 1000, 1.0f, 0.0f },
            { 0.5f, 0.5f, -1000, 0.0f, 1.0f },
            { 0.75f, 0.75f, 1000, 1.0f, 0.5f },    // a total above 1: never below total - 1
            { 0.5f, 0.5f, 31, 0.6f, 0.4f },         // span 310: 31 pixels is a tenth
        };
        for (auto c : cases)
        {
            SplitPanel panel (c.growLeft, c.growRight);
            int moves = 0;
            panel.bar.moved.connect ([&] { ++moves; });
            // Both steps are offsets from the start of the drag, not from each other, so steps of
            // 15 and 31 end at 31 pixels. Each one emits moved once.
            drag (panel, { { c.dx / 2, 0 }, { c.dx, 0 } });
            EXPECT_NEAR (panel.left.getFlexGrow(), c.expectLeft, 0.001f) << c.dx;
            EXPECT_NEAR (panel.right.getFlexGrow(), c.expectRight, 0.001f) << c.dx;
            EXPECT_EQ (moves, 2);
            EXPECT_EQ (panel.leftView.getWidth(), (int) panel.left.getLayoutWidth());   // laid out again
            window.removeChildComponent (&panel);
        }
    }

    TEST_F (LayoutBarDrag, UndefinedGrowsShareTheDragAsAFractionOfTheSpan)
    {
        // Neither item takes room: the span is the bar's own 10 pixels.
        SplitPanel panel (Node::undefined, Node::undefined);
        int moves = 0, layoutsAtLastMove = 0;
        // The layout count is read inside the handler, which shows that the panel was laid out
        // before moved was emitted, not afterwards.
        panel.bar.moved.connect ([&] { ++moves; layoutsAtLastMove = panel.layouts; });
        // The undefined grows count as 0. Three pixels of a span of 10 give the left 0.3, and the
        // right gets the rest of a total of 0, which is -0.3.
        drag (panel, { { 2, 0 }, { 3, 0 } });
        EXPECT_NEAR (panel.left.getFlexGrow(), 0.3f, 0.0001f);
        EXPECT_NEAR (panel.right.getFlexGrow(), -0.3f, 0.0001f);
        EXPECT_EQ (moves, 2);
        EXPECT_GE (layoutsAtLastMove, 3);   // the first layout and one for each step
        window.removeChildComponent (&panel);
    }

    // Builds a left-button event whose press was at the origin, so x is also the distance dragged.
    // Any x other than 0 marks the mouse as having moved since the press.
    juce::MouseEvent layoutBarEvent (juce::Component& bar, float x)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, 0.0f }, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                 &bar, &bar, now, { 0.0f, 0.0f }, now, 1, x != 0.0f };
    }

    TEST (YogaLayoutBar, ItemsWithoutAnyRoomKeepUsableGrows)
    {
        // Nothing between the two ends: a drag has no span to be a share of.
        Node root, left, right;
        root.setFlexDirection (Node::Direction::Row);
        root.insertChild (&left, 0);
        root.insertChild (&right, 1);
        // A width of 0 leaves the drag a span of 0. Dividing the 25 pixels by it would put
        // infinity into the grows, so they are expected to stay 0, though moved is still emitted.
        root.calculateLayout (0, 10);
        QLYogaResizableLayoutBar bar (&left, &right, true);
        int moves = 0;
        bar.moved.connect ([&] { ++moves; });

        bar.mouseDown (layoutBarEvent (bar, 0.0f));
        bar.mouseDrag (layoutBarEvent (bar, 25.0f));
        EXPECT_EQ (left.getFlexGrow(), 0.0f);
        EXPECT_EQ (right.getFlexGrow(), 0.0f);
        EXPECT_EQ (moves, 1);
        root.removeAllChildren();
    }
}
