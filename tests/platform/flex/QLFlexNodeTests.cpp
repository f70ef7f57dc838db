/*
 * Checks the flexbox layout engine by building small node trees, running calculateLayout on the
 * root with a given room, and comparing the boxes it leaves on the nodes with sums worked out by
 * hand. Most trees come from a fixture that holds the root and its children, so a test sets
 * styles, lays out once or several times, and reads positions back. Several tests change a style
 * and lay the same tree out again, so a later result must not keep anything from the earlier one.
 * The last two tests turn from geometry to ownership, refused insertions, dirty marks and the
 * release of heap nodes.
 */
#include "platform/flex/QLFlexNode.h"

#include "QLTestSupport.h"

#include <memory>

namespace
{
    using Node = QLFlexNode;
    using Edge = QLFlexNode::Edge;

    // A root and its children on the stack; children are detached when the fixture goes.
    struct FlexTree
    {
        Node root;
        // Declared after root, so the children are destroyed first, while root still exists.
        // Holding them by pointer keeps the references from add() valid when the vector grows and
        // moves its elements.
        std::vector<std::unique_ptr<Node>> kids;

        // Appends a child after those already there. A side left out stays undefined, which leaves
        // it to stretching, growing, measuring or the aspect ratio.
        Node& add (float width = Node::undefined, float height = Node::undefined)
        {
            kids.push_back (std::make_unique<Node>());
            auto& k = *kids.back();
            k.setWidth (width);
            k.setHeight (height);
            root.insertChild (&k, root.getChildCount());
            return k;
        }
    };

    // Left and top are relative to the node's owner, not to the root: a grandchild at the start of
    // a nested column is expected at 0, 0 even when that column sits at 64.
    struct Box { float left, top, width, height; };

    void expectBox (const Node& n, Box b, const char* what)
    {
        // The tests share these four checks and often run them in a loop, so the trace is what
        // tells which node and case a failed line belongs to.
        SCOPED_TRACE (what);
        EXPECT_FLOAT_EQ (n.getLayoutLeft(), b.left);
        EXPECT_FLOAT_EQ (n.getLayoutTop(), b.top);
        EXPECT_FLOAT_EQ (n.getLayoutWidth(), b.width);
        EXPECT_FLOAT_EQ (n.getLayoutHeight(), b.height);
    }

    // Pins numbers rather than names. Checking a late enumerator also catches one inserted or
    // removed ahead of it, since that would shift its value.
    TEST (FlexNode, EnumValuesAreTheStoredIntegers)
    {
        EXPECT_EQ ((int) Node::Direction::Column, 0);
        EXPECT_EQ ((int) Node::Direction::RowReverse, 3);
        EXPECT_EQ ((int) Node::Justify::SpaceAround, 4);
        EXPECT_EQ ((int) Node::Align::Stretch, 4);
        EXPECT_EQ ((int) Node::Align::SpaceBetween, 6);
        EXPECT_EQ ((int) Node::Align::SpaceAround, 7);
        EXPECT_EQ ((int) Node::PositionType::Absolute, 1);
        EXPECT_EQ ((int) Node::Wrap::WrapReverse, 2);
        EXPECT_EQ ((int) Node::Overflow::Scroll, 2);
        EXPECT_EQ ((int) Node::Edge::All, 8);
    }

    TEST (FlexNode, DefaultsAreColumnNoShrinkAutoBasisAndStretch)
    {
        Node n;
        EXPECT_EQ (n.getFlexDirection(), Node::Direction::Column);
        EXPECT_EQ (n.getAlignItems(), Node::Align::Stretch);
        EXPECT_EQ (n.getAlignContent(), Node::Align::FlexStart);
        EXPECT_TRUE (Node::isUndefined (n.getFlexBasis()));
        EXPECT_TRUE (Node::isUndefined (n.getFlexGrow()));
        EXPECT_TRUE (Node::isUndefined (n.getWidth()));
        EXPECT_EQ (n.resolvedFlexShrink(), 0.0f);

        // The flex shorthand is kept apart from the grow factor: it changes what the resolved
        // getters give, while getFlexGrow still reports that no factor was set.
        n.setFlex (2.0f);
        EXPECT_EQ (n.resolvedFlexGrow(), 2.0f);
        EXPECT_TRUE (Node::isUndefined (n.getFlexGrow()));   // read back as set
        // A negative shorthand means shrink without growing, so the resolved factors become 0 and
        // 1 in place of the default shrink of 0.
        n.setFlex (-1.0f);
        EXPECT_EQ (n.resolvedFlexGrow(), 0.0f);
        EXPECT_EQ (n.resolvedFlexShrink(), 1.0f);
    }

    // The room is split by factor over the sum of factors: 350 * 1 / 1.75 = 200 and 350 * 0.75 /
    // 1.75 = 150. A sum below 1 is not scaled up, so 0.75 of 400 gives 300 and leaves 100 empty.
    // The height of 100 comes from the default stretch.
    TEST (FlexNode, ChildrenGrowByTheirWeights)
    {
        struct Case { float room, growA, growB, widthA, widthB; };
        const Case cases[] = {
            { 350, 1.0f, 0.75f, 200, 150 },
            { 300, 1.0f, 1.0f, 150, 150 },
            { 400, 0.75f, 0.0f, 300, 0 },     // factors below 1 in all take only their share
            { 400, 0.25f, 0.25f, 100, 100 },
        };
        for (auto c : cases)
        {
            FlexTree t;
            t.root.setFlexDirection (Node::Direction::Row);
            auto& a = t.add();
            auto& b = t.add();
            a.setFlexGrow (c.growA);
            b.setFlexGrow (c.growB);
            t.root.calculateLayout (c.room, 100);
            expectBox (a, { 0, 0, c.widthA, 100 }, "first");
            expectBox (b, { c.widthA, 0, c.widthB, 100 }, "second");
        }
    }

    // Shares of a row (side panels with minimums around a centre): room that a child held at its
    // minimum does not take goes to the others, so shares that add up to 1 fill the row, and
    // shares below 1 in all keep to their part of it.
    TEST (FlexNode, RoomAChildAtItsMinimumGivesUpGoesToTheOthers)
    {
        // The first child's share of 1000 would be 100, so it is held at 185. With factors adding
        // up to 1, the other two split the remaining 815 by 0.65 / 0.9 and 0.25 / 0.9, about 588.6
        // and 226.4. With 0.1 + 0.5 the second still takes 0.5 of the full 1000, and 315 stays
        // empty.
        struct Case { float growB, growC, widthB, widthC; };
        const Case cases[] = {
            { 0.65f, 0.25f, 815.0f * 0.65f / 0.9f, 815.0f * 0.25f / 0.9f },
            { 0.5f, 0.0f, 500, 0 },
        };
        for (auto c : cases)
        {
            FlexTree t;
            t.root.setFlexDirection (Node::Direction::Row);
            auto& a = t.add (0);   // grows from no width, as a side panel does
            auto& b = t.add();
            auto& d = t.add();
            a.setFlexGrow (0.1f);
            a.setMinWidth (185);
            b.setFlexGrow (c.growB);
            d.setFlexGrow (c.growC);
            t.root.calculateLayout (1000, 100);
            expectBox (a, { 0, 0, 185, 100 }, "held at its minimum");
            expectBox (b, { 185, 0, c.widthB, 100 }, "second");
            expectBox (d, { 185 + c.widthB, 0, c.widthC, 100 }, "third");
        }
    }

    // Margins come off the stretched width: 200 - 20 = 180 for the first child and 200 - 7 - 3 =
    // 190 for the second. The second starts at 10 + 50 - 5 = 55, so a negative margin pulls it up
    // over the one before.
    TEST (FlexNode, PerEdgeAndNegativeMarginsMoveAndNarrowChildren)
    {
        FlexTree t;
        auto& a = t.add (Node::undefined, 50);
        auto& b = t.add (Node::undefined, 30);
        a.setMargin (Edge::Left, 20);
        a.setMargin (Edge::Top, 10);
        b.setMargin (Edge::Top, -5);
        b.setMargin (Edge::Horizontal, 7);
        b.setMargin (Edge::Right, 3);      // the specific edge wins over Horizontal
        t.root.calculateLayout (200, 300);

        expectBox (a, { 20, 10, 180, 50 }, "margin left and top");
        expectBox (b, { 7, 55, 190, 30 }, "negative top margin");
    }

    TEST (FlexNode, EndAlignmentAndReversedDirections)
    {
        FlexTree t;
        t.root.setFlexDirection (Node::Direction::Row);
        t.root.setJustifyContent (Node::Justify::FlexEnd);
        t.root.setAlignItems (Node::Align::FlexEnd);
        auto& a = t.add (50, 20);
        auto& b = t.add (30, 10);
        // The children use 80 of 300, so the 220 left over goes in front of them. Across the row
        // each sits on the bottom edge: 100 - 20 = 80 and 100 - 10 = 90.
        t.root.calculateLayout (300, 100);
        expectBox (a, { 220, 80, 50, 20 }, "end, first");
        expectBox (b, { 270, 90, 30, 10 }, "end, second");

        t.root.setJustifyContent (Node::Justify::FlexStart);
        t.root.setFlexDirection (Node::Direction::RowReverse);
        t.root.setPadding (Edge::Right, 10);
        // In a reversed row FlexStart means the right side: 300 - 10 - 50 = 240 for the first
        // child, then 240 - 30 = 210 for the second. The vertical positions stay, as alignItems is
        // still FlexEnd.
        t.root.calculateLayout (300, 100);
        expectBox (a, { 240, 80, 50, 20 }, "row reverse starts at the right padding");
        expectBox (b, { 210, 90, 30, 10 }, "row reverse, second");
        EXPECT_FLOAT_EQ (a.getLayoutRight(), 10.0f);
    }

    // Two children of 50 in 300 leave 200 free. Center puts 100 in front, SpaceBetween puts 200
    // between them, and SpaceAround gives each child 100, half on either side, so the lefts are 50
    // and 50 + 50 + 100 = 200.
    TEST (FlexNode, JustifyDistributesTheFreeRoom)
    {
        struct Case { Node::Justify justify; float leftA, leftB; };
        const Case cases[] = {
            { Node::Justify::Center, 100, 150 },
            { Node::Justify::SpaceBetween, 0, 250 },
            { Node::Justify::SpaceAround, 50, 200 },
        };
        for (auto c : cases)
        {
            FlexTree t;
            t.root.setFlexDirection (Node::Direction::Row);
            t.root.setJustifyContent (c.justify);
            auto& a = t.add (50, 10);
            auto& b = t.add (50, 10);
            t.root.calculateLayout (300, 100);
            EXPECT_FLOAT_EQ (a.getLayoutLeft(), c.leftA) << (int) c.justify;
            EXPECT_FLOAT_EQ (b.getLayoutLeft(), c.leftB) << (int) c.justify;
        }
    }

    // Edges of an absolute child count from the inside of the owner's border and ignore its
    // padding, whereas the child in flow starts after both, at 2 + 8 = 10. Opposite edges with no
    // width set give the width: 200 - 2 - 2 - 10 - 20 = 166. A right or bottom edge alone places
    // the box from the far side: 200 - 2 - 10 - 40 = 148.
    TEST (FlexNode, AbsoluteChildrenTakeTheirEdgesFromTheOwner)
    {
        FlexTree t;
        t.root.setBorder (Edge::All, 2);
        t.root.setPadding (Edge::All, 8);
        auto& flow = t.add (Node::undefined, 40);
        auto& stretched = t.add();
        stretched.setPositionType (Node::PositionType::Absolute);
        stretched.setPosition (Edge::Left, 10);
        stretched.setPosition (Edge::Right, 20);
        stretched.setPosition (Edge::Top, 5);
        stretched.setHeight (30);
        auto& corner = t.add (40, 20);
        corner.setPositionType (Node::PositionType::Absolute);
        corner.setPosition (Edge::Right, 10);
        corner.setPosition (Edge::Bottom, 10);
        t.root.calculateLayout (200, 100);

        expectBox (flow, { 10, 10, 180, 40 }, "in flow, inside padding and border");
        expectBox (stretched, { 12, 7, 166, 30 }, "left and right edges");
        EXPECT_FLOAT_EQ (stretched.getLayoutRight(), 22.0f);
        EXPECT_FLOAT_EQ (stretched.getLayoutBottom(), 63.0f);
        expectBox (corner, { 148, 68, 40, 20 }, "right and bottom edges");
    }

    // Border and padding add up on an edge: 15 on the left and 10 on the others, which leaves 200
    // - 15 - 10 = 175 by 80 for the child. The root keeps the full size it was given.
    TEST (FlexNode, PaddingAndBorderInsetTheChildren)
    {
        FlexTree t;
        t.root.setPadding (Edge::All, 10);
        t.root.setBorder (Edge::Left, 5);
        auto& a = t.add();
        a.setFlexGrow (1);
        t.root.calculateLayout (200, 100);
        expectBox (a, { 15, 10, 175, 80 }, "grown child");
        expectBox (t.root, { 0, 0, 200, 100 }, "root");
    }

    TEST (FlexNode, AColumnOfUndefinedHeightMeasuresItsChildrenAndMargins)
    {
        FlexTree t;
        t.root.setPadding (Edge::Vertical, 4);
        t.add (Node::undefined, 20);
        auto& b = t.add (Node::undefined, 30);
        b.setMargin (Edge::Vertical, 5);
        auto& nested = t.add();          // a column of its own, sized by its child
        // Not held by the fixture's list, so the test has to take it out of the nested column
        // itself before it goes out of scope.
        Node grandChild;
        grandChild.setHeight (12);
        nested.insertChild (&grandChild, 0);
        t.root.calculateLayout (100, Node::undefined);

        // Padding, heights and margins simply add up to 80; the nested column, having no height of
        // its own, contributes its child's 12.
        EXPECT_FLOAT_EQ (t.root.getLayoutHeight(), 4 + 20 + 5 + 30 + 5 + 12 + 4);
        EXPECT_FLOAT_EQ (b.getLayoutTop(), 4 + 20 + 5);
        expectBox (nested, { 0, 64, 100, 12 }, "nested column");
        expectBox (grandChild, { 0, 0, 100, 12 }, "grandchild");
        nested.removeChild (&grandChild);
    }

    // The widths add up to 120 in a room of 100. With the default shrink of 0 the second child
    // runs over the edge; once it may shrink it takes the whole 20 off, down to 40. A minimum of
    // 50 then stops it early, and the row overflows by 10 again.
    TEST (FlexNode, ARowNarrowerThanItsChildrenKeepsFixedWidthsAndShrinksOnlyShrinkableOnes)
    {
        FlexTree t;
        t.root.setFlexDirection (Node::Direction::Row);
        auto& a = t.add (60, 10);
        auto& b = t.add (60, 10);
        t.root.calculateLayout (100, 50);
        expectBox (a, { 0, 0, 60, 10 }, "fixed, first");
        expectBox (b, { 60, 0, 60, 10 }, "fixed, overflowing");

        b.setFlexShrink (1);
        t.root.calculateLayout (100, 50);
        expectBox (a, { 0, 0, 60, 10 }, "fixed keeps its width");
        expectBox (b, { 60, 0, 40, 10 }, "shrinkable gives way");

        b.setMinWidth (50);
        t.root.calculateLayout (100, 50);
        EXPECT_FLOAT_EQ (b.getLayoutWidth(), 50.0f);
    }

    TEST (FlexNode, LimitsWrapAndAspectRatio)
    {
        {
            // Equal factors would give 150 each; the 50 that the first child may not take past its
            // maximum goes to the second.
            FlexTree t;
            t.root.setFlexDirection (Node::Direction::Row);
            auto& a = t.add();
            auto& b = t.add();
            a.setFlexGrow (1);
            b.setFlexGrow (1);
            a.setMaxWidth (100);
            t.root.calculateLayout (300, 10);
            EXPECT_FLOAT_EQ (a.getLayoutWidth(), 100.0f);
            EXPECT_FLOAT_EQ (b.getLayoutWidth(), 200.0f);
        }
        {
            // Two children fill 80, and a third would reach 120, past the 100 available. The first
            // line is as high as its tallest child, 15, so the second starts there and the root
            // ends at 15 + 10 = 25.
            FlexTree t;
            t.root.setFlexDirection (Node::Direction::Row);
            t.root.setFlexWrap (Node::Wrap::Wrap);
            t.add (40, 10);
            t.add (40, 15);
            auto& c = t.add (40, 10);
            t.root.calculateLayout (100, Node::undefined);
            expectBox (c, { 0, 15, 40, 10 }, "wrapped onto the second line");
            EXPECT_FLOAT_EQ (t.root.getLayoutHeight(), 25.0f);
        }
        {
            // The ratio is width over height, so a width of 50 with ratio 2 gives a height of 25.
            FlexTree t;
            t.root.setAlignItems (Node::Align::FlexStart);
            auto& a = t.add (50);
            a.setAspectRatio (2.0f);
            t.root.calculateLayout (200, 200);
            expectBox (a, { 0, 0, 50, 25 }, "height from the aspect ratio");
        }
    }

    TEST (FlexNode, WrappedLinesFollowAlignContentAndReversedAxesStartAtTheEnd)
    {
        // Two widths of 60 do not fit in 100, so the wrapping cases make lines of 10 and 20 with
        // 70 free: Center puts 35 above them, FlexEnd 70. WrapReverse stacks lines from the
        // bottom, at 100 - 10 = 90 and 90 - 20 = 70. The unwrapped reversed column reaches the
        // same tops along its main axis.
        struct Case { Node::Direction direction; Node::Wrap wrap; Node::Align content; Box first, second; };
        const Case cases[] = {
            { Node::Direction::Row, Node::Wrap::Wrap, Node::Align::Center, { 0, 35, 60, 10 }, { 0, 45, 60, 20 } },
            { Node::Direction::Row, Node::Wrap::Wrap, Node::Align::FlexEnd, { 0, 70, 60, 10 }, { 0, 80, 60, 20 } },
            { Node::Direction::Row, Node::Wrap::WrapReverse, Node::Align::FlexStart, { 0, 90, 60, 10 }, { 0, 70, 60, 20 } },
            { Node::Direction::ColumnReverse, Node::Wrap::NoWrap, Node::Align::FlexStart, { 0, 90, 60, 10 }, { 0, 70, 60, 20 } },
        };
        for (auto c : cases)
        {
            FlexTree t;
            t.root.setFlexDirection (c.direction);
            t.root.setFlexWrap (c.wrap);
            t.root.setAlignContent (c.content);
            t.root.setAlignItems (Node::Align::FlexStart);
            auto& a = t.add (60, 10);
            auto& b = t.add (60, 20);
            t.root.calculateLayout (100, 100);
            expectBox (a, c.first, "first");
            expectBox (b, c.second, "second");
        }
    }

    // SpaceBetween has no meaning for a single item across the axis, so it acts as stretch and the
    // first child gets the full 200. The second one's own alignment wins over the root's: (200 -
    // 40) / 2 = 80.
    TEST (FlexNode, AlignSpaceBetweenOnItemsStretchesAndCenterCentres)
    {
        FlexTree t;
        t.root.setAlignItems (Node::Align::SpaceBetween);
        auto& a = t.add (Node::undefined, 10);
        auto& b = t.add (40, 10);
        b.setAlignSelf (Node::Align::Center);
        t.root.calculateLayout (200, 100);
        EXPECT_FLOAT_EQ (a.getLayoutWidth(), 200.0f);
        EXPECT_FLOAT_EQ (b.getLayoutLeft(), 80.0f);
    }

    TEST (FlexNode, AMeasuredLeafSizesItsAutoSide)
    {
        FlexTree t;
        // Without this the default stretch would widen the leaf to 200, and the measured width
        // would not show.
        t.root.setAlignItems (Node::Align::FlexStart);
        auto& leaf = t.add();
        leaf.setPadding (Edge::All, 2);
        leaf.setMeasureFunction ([] (float, float) { return Node::Size { 30, 12 }; });
        t.root.calculateLayout (200, Node::undefined);
        expectBox (leaf, { 0, 0, 34, 16 }, "measured plus padding");
    }

    TEST (FlexNode, AnOwnedChildIsRefusedAndTheTreeStaysAsItWas)
    {
        qltest::LogCapture log;
        Node first, second, child;
        ASSERT_TRUE (first.insertChild (&child, 0));
        EXPECT_EQ (child.getOwner(), &first);

        // A refusal has to be complete: it returns false and logs, and neither the new owner's
        // child list nor the child's owner changes.
        EXPECT_FALSE (second.insertChild (&child, 0));
        EXPECT_TRUE (log.contains ("Child already has a parent, it must be removed first."));
        EXPECT_EQ (second.getChildCount(), 0);
        EXPECT_EQ (child.getOwner(), &first);
        // The root of the tree has no owner, so the ownership check alone would let this through;
        // it is refused because the node would end up below itself.
        EXPECT_FALSE (child.insertChild (&first, 0));   // no cycles either

        first.removeChild (&child);
        EXPECT_EQ (child.getOwner(), nullptr);
        EXPECT_TRUE (second.insertChild (&child, 5));    // index clamped
        EXPECT_EQ (second.getChild (0), &child);
        EXPECT_EQ (second.getChild (1), nullptr);
        // Locals are destroyed in reverse order, so the child would go before the node that still
        // lists it; the link is cut first.
        second.removeAllChildren();
    }

    TEST (FlexNode, DirtyMarksReachTheRootAndFreeRecursiveReleasesTheSubtree)
    {
        auto* root = Node::create();
        auto* child = Node::create();
        auto* grandChild = Node::create();
        root->insertChild (child, 0);
        child->insertChild (grandChild, 0);
        int marker = 0;
        grandChild->setContext (&marker);
        EXPECT_EQ (grandChild->getContext(), &marker);

        root->calculateLayout (100, 100);
        EXPECT_FALSE (root->isDirty());
        // A style change marks the node's owners up to the root, so a layout started at the root
        // can tell that something below it changed.
        grandChild->setHeight (20);
        EXPECT_TRUE (child->isDirty());
        EXPECT_TRUE (root->isDirty());

        // Frees the grandchild too, so neither pointer may be used after this.
        Node::freeRecursive (child);       // taken out of its owner first
        EXPECT_EQ (root->getChildCount(), 0);
        Node::freeRecursive (root);
        // Null is accepted and does nothing.
        Node::freeRecursive (nullptr);
    }
}
