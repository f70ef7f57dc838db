/*
 * Computes flexbox positions and sizes for a tree of nodes, using NaN throughout to mean "not
 * set". A layout run clears the cached measurements, sizes the root from its style or the
 * available space, and then works down the tree. For each container it measures the children,
 * breaks them into lines, settles flexible lengths and cross sizes, and finally places and lays
 * out each child. Measuring and performing share one routine and write into the same layout fields
 * of the node, so a measured size is copied out before the next call overwrites it. Style setters
 * and tree edits mark the node and its owners dirty, and a finished run clears those marks for the
 * subtree.
 */
#include "platform/flex/QLFlexNode.h"

#include "QLJuce.h"

#include <algorithm>

namespace
{
    using FlexEdge = QLFlexNode::Edge;

    // NaN compares unequal even to itself, so a test for an unset value has to go through isnan
    // and cannot use ==.
    bool flexDefined (float v) noexcept   { return ! std::isnan (v); }
    float flexOr (float v, float fallback) noexcept  { return std::isnan (v) ? fallback : v; }

    bool flexIsRow (QLFlexNode::Direction d) noexcept
    {
        return d == QLFlexNode::Direction::Row || d == QLFlexNode::Direction::RowReverse;
    }

    bool flexIsReverse (QLFlexNode::Direction d) noexcept
    {
        return d == QLFlexNode::Direction::RowReverse || d == QLFlexNode::Direction::ColumnReverse;
    }

    // The value that applies to one physical edge, following the precedence of the edge kinds.
    float flexEdgeValue (const std::array<float, 9>& e, FlexEdge physical) noexcept
    {
        // The array is indexed by the numeric value of Edge, so the enum order and the nine slots
        // must stay in step. The most specific set value wins: the edge itself, then Start or End,
        // then the axis, then All. With All = 4, Horizontal = 8 and Left = 2, the left edge gets
        // 2, the right 8 and the top 4. Start is tied to Left and End to Right. The result is NaN
        // when none of them is set.
        auto at = [&e] (FlexEdge x) { return e[(size_t) x]; };
        if (flexDefined (at (physical)))
            return at (physical);

        const bool horizontal = physical == FlexEdge::Left || physical == FlexEdge::Right;
        if (physical == FlexEdge::Left && flexDefined (at (FlexEdge::Start)))  return at (FlexEdge::Start);
        if (physical == FlexEdge::Right && flexDefined (at (FlexEdge::End)))   return at (FlexEdge::End);

        const auto axis = horizontal ? FlexEdge::Horizontal : FlexEdge::Vertical;
        if (flexDefined (at (axis)))
            return at (axis);
        return at (FlexEdge::All);
    }

    // The minimum is applied last and so wins over a smaller maximum: 100 with a minimum of 80 and
    // a maximum of 60 becomes 60, then 80. A NaN limit means no limit on that side.
    float flexClamp (float v, float minV, float maxV) noexcept
    {
        if (flexDefined (maxV) && v > maxV) v = maxV;
        if (flexDefined (minV) && v < minV) v = minV;
        return v;
    }

    // Physical edges of the leading and trailing sides of an axis.
    FlexEdge flexLeading (QLFlexNode::Direction d) noexcept
    {
        switch (d)
        {
            case QLFlexNode::Direction::Row:           return FlexEdge::Left;
            case QLFlexNode::Direction::RowReverse:    return FlexEdge::Right;
            case QLFlexNode::Direction::ColumnReverse: return FlexEdge::Bottom;
            case QLFlexNode::Direction::Column:        break;
        }
        return FlexEdge::Top;
    }

    FlexEdge flexTrailing (QLFlexNode::Direction d) noexcept
    {
        switch (d)
        {
            case QLFlexNode::Direction::Row:           return FlexEdge::Right;
            case QLFlexNode::Direction::RowReverse:    return FlexEdge::Left;
            case QLFlexNode::Direction::ColumnReverse: return FlexEdge::Top;
            case QLFlexNode::Direction::Column:        break;
        }
        return FlexEdge::Bottom;
    }
}

//==============================================================================
/*  The layout algorithm: the flexbox line-breaking, flexible-length and alignment steps over
    points, without rounding. layoutNode sizes one node (its border box given, or NaN for "from
    the content") and, in the performing pass, places its children and lays each one out in
    turn. Measuring passes only size; they are cached per node for the run of calculateLayout. */
struct QLFlexLayoutPass
{
    // Working state of one in-flow child during a single layoutNode call. Sizes are border-box
    // sizes without margins, and positions run from the container's leading edges, so reversed
    // directions are mirrored only when the child is finally placed.
    struct Item
    {
        QLFlexNode* node = nullptr;
        // The basis stays fixed once computed, while main starts as the basis bounded by the
        // limits and is rewritten when flexible lengths are resolved. Both are needed because
        // growing and shrinking always start again from the basis.
        float basis = 0, main = 0, cross = 0;
        float marginMainLead = 0, marginMainTrail = 0, marginCrossLead = 0, marginCrossTrail = 0;
        float minMain = 0, maxMain = 0, minCross = 0, maxCross = 0;
        QLFlexNode::Align align = QLFlexNode::Align::Stretch;
        bool frozen = false;
        float mainPos = 0, crossPos = 0;

        float marginsMain() const noexcept   { return marginMainLead + marginMainTrail; }
        float marginsCross() const noexcept  { return marginCrossLead + marginCrossTrail; }
    };

    // A half-open range of indices into the items vector, from first up to but not including end.
    // crossOffset counts from the inner edge of the leading cross padding.
    struct Line
    {
        size_t first = 0, end = 0;
        float crossSize = 0, crossOffset = 0;
    };

    // Negative padding or border counts as zero, each on its own, so a negative padding cannot eat
    // into the border. Margins get no such bound and may be negative.
    static float paddingBorder (const QLFlexNode& n, FlexEdge e)
    {
        return std::max (0.0f, flexOr (flexEdgeValue (n.style.padding, e), 0.0f))
             + std::max (0.0f, flexOr (flexEdgeValue (n.style.border, e), 0.0f));
    }

    static float border (const QLFlexNode& n, FlexEdge e)
    {
        return std::max (0.0f, flexOr (flexEdgeValue (n.style.border, e), 0.0f));
    }

    static float margin (const QLFlexNode& n, FlexEdge e)
    {
        return flexOr (flexEdgeValue (n.style.margin, e), 0.0f);
    }

    // The lower limit is at least the node's own padding and border, so a box never becomes
    // smaller than its frame. With 10 of padding on both sides and a minWidth of 5 the result is
    // 20.
    static float minSize (const QLFlexNode& n, bool horizontal)
    {
        const float pb = horizontal ? paddingBorder (n, FlexEdge::Left) + paddingBorder (n, FlexEdge::Right)
                                    : paddingBorder (n, FlexEdge::Top) + paddingBorder (n, FlexEdge::Bottom);
        return std::max (pb, flexOr (horizontal ? n.style.minWidth : n.style.minHeight, 0.0f));
    }

    // May be NaN, which flexClamp reads as no upper limit.
    static float maxSize (const QLFlexNode& n, bool horizontal)
    {
        return horizontal ? n.style.maxWidth : n.style.maxHeight;
    }

    // NaN passes through unchanged so that a side still waiting for its content is not turned into
    // the minimum size.
    static float clampSize (const QLFlexNode& n, float v, bool horizontal)
    {
        if (! flexDefined (v))
            return v;
        return flexClamp (v, minSize (n, horizontal), maxSize (n, horizontal));
    }

    static bool aspect (const QLFlexNode& n) noexcept
    {
        return flexDefined (n.style.aspectRatio) && n.style.aspectRatio > 0.0f;
    }

    // Reduces the alignment to the values the positioning code handles. The space-sharing values
    // and an Auto left on the parent become Stretch, and Baseline is treated as FlexStart.
    static QLFlexNode::Align resolvedAlign (const QLFlexNode& parent, const QLFlexNode& child) noexcept
    {
        auto a = child.style.alignSelf == QLFlexNode::Align::Auto ? parent.style.alignItems : child.style.alignSelf;
        if (a == QLFlexNode::Align::SpaceBetween || a == QLFlexNode::Align::SpaceAround || a == QLFlexNode::Align::Auto)
            return QLFlexNode::Align::Stretch;
        if (a == QLFlexNode::Align::Baseline)
            return QLFlexNode::Align::FlexStart;
        return a;
    }

    // The size a node takes for the given border-box constraints (NaN = from its content).
    static QLFlexNode::Size measureNode (QLFlexNode& n, float width, float height)
    {
        // NaN is matched explicitly because two unset constraints would otherwise never compare
        // equal, and each content measurement would be repeated. Results depend on the styles
        // below the node, which is why the entries live only for one layout run.
        for (auto& c : n.measureCache)
            if ((c.width == width || (std::isnan (c.width) && std::isnan (width)))
                && (c.height == height || (std::isnan (c.height) && std::isnan (height))))
                return c.result;

        // The measuring pass writes its answer into n.layout, so the result is copied at once. A
        // later measurement with other constraints, or the performing pass, replaces those fields.
        layoutNode (n, width, height, false);
        QLFlexNode::Size result { n.layout.width, n.layout.height };
        n.measureCache.push_back ({ width, height, result });
        return result;
    }

    // Always leaves the border-box size in n.layout. With perform set it also places the whole
    // subtree. The position of n itself is left to the caller, who calls place afterwards.
    static void layoutNode (QLFlexNode& n, float width, float height, bool perform)
    {
        const auto& s = n.style;

        // Own size: what the caller gives, bounded, with the aspect ratio filling a missing side.
        width = clampSize (n, width, true);
        // Both sides are bounded before the aspect ratio is applied, so a derived side follows
        // from the bounded one and is then bounded in turn.
        height = clampSize (n, height, false);
        if (aspect (n))
        {
            // The ratio is width over height and is used only when exactly one side is known: a
            // width of 200 with a ratio of 2 gives a height of 100. When both are given the ratio
            // has no say.
            if (flexDefined (width) && ! flexDefined (height))       height = clampSize (n, width / s.aspectRatio, false);
            else if (flexDefined (height) && ! flexDefined (width))  width = clampSize (n, height * s.aspectRatio, true);
        }

        const float pbLeft = paddingBorder (n, FlexEdge::Left), pbRight = paddingBorder (n, FlexEdge::Right);
        const float pbTop = paddingBorder (n, FlexEdge::Top), pbBottom = paddingBorder (n, FlexEdge::Bottom);

        if (n.children.empty())
        {
            // The measure function is asked only when a side is open. It works in content-box
            // terms, so padding and border come off before the call and go back on after it, and
            // an open side is passed as NaN.
            if (n.measure != nullptr && (! flexDefined (width) || ! flexDefined (height)))
            {
                const float innerW = flexDefined (width) ? std::max (0.0f, width - pbLeft - pbRight) : QLFlexNode::undefined;
                const float innerH = flexDefined (height) ? std::max (0.0f, height - pbTop - pbBottom) : QLFlexNode::undefined;
                const auto content = n.measure (innerW, innerH);
                if (! flexDefined (width))   width = clampSize (n, content.width + pbLeft + pbRight, true);
                if (! flexDefined (height))  height = clampSize (n, content.height + pbTop + pbBottom, false);
            }
            // A side that is still open has no content to size it, so it collapses to padding plus
            // border, subject to the limits.
            n.layout.width = flexDefined (width) ? width : clampSize (n, pbLeft + pbRight, true);
            n.layout.height = flexDefined (height) ? height : clampSize (n, pbTop + pbBottom, false);
            return;
        }

        const auto dir = s.direction;
        const bool row = flexIsRow (dir);
        // The cross axis runs top to bottom or left to right. Only WrapReverse turns it round, by
        // swapping which physical edges count as leading and trailing.
        const auto crossDir = row ? QLFlexNode::Direction::Column : QLFlexNode::Direction::Row;
        const bool wrapReverse = s.wrap == QLFlexNode::Wrap::WrapReverse;
        const auto crossLeadEdge = wrapReverse ? flexTrailing (crossDir) : flexLeading (crossDir);
        const auto crossTrailEdge = wrapReverse ? flexLeading (crossDir) : flexTrailing (crossDir);

        // Leading and trailing follow the direction, so for RowReverse the leading padding is the
        // right one. The steps below therefore work in flow order and need no special case for
        // reversal.
        const float pbMainLead = paddingBorder (n, flexLeading (dir)), pbMainTrail = paddingBorder (n, flexTrailing (dir));
        const float pbCrossLead = paddingBorder (n, crossLeadEdge), pbCrossTrail = paddingBorder (n, crossTrailEdge);

        float mainSize = row ? width : height;
        float crossSize = row ? height : width;
        // The inner sizes are the room for children. They stay NaN when the container is sized by
        // its content and are filled in later, the main one before line breaking and the cross one
        // after the lines are known.
        float innerMain = flexDefined (mainSize) ? std::max (0.0f, mainSize - pbMainLead - pbMainTrail) : QLFlexNode::undefined;
        float innerCross = flexDefined (crossSize) ? std::max (0.0f, crossSize - pbCrossLead - pbCrossTrail) : QLFlexNode::undefined;

        // These helpers translate between width and height and main and cross, so that the steps
        // are written once for rows and columns. measureAxes has to swap its arguments for a
        // column because measureNode takes width first.
        auto childMainStyle = [row] (const QLFlexNode& c) { return row ? c.style.width : c.style.height; };
        auto childCrossStyle = [row] (const QLFlexNode& c) { return row ? c.style.height : c.style.width; };
        auto measuredMain = [row] (QLFlexNode::Size sz) { return row ? sz.width : sz.height; };
        auto measuredCross = [row] (QLFlexNode::Size sz) { return row ? sz.height : sz.width; };
        auto measureAxes = [row] (QLFlexNode& c, float main, float cross)
        {
            return row ? measureNode (c, main, cross) : measureNode (c, cross, main);
        };

        // 1. The items and their hypothetical main sizes.
        std::vector<Item> items;
        items.reserve (n.children.size());
        for (auto* child : n.children)
        {
            // Absolute children take no room in the flow. They are handled at the end, once the
            // container's size is final.
            if (child->style.positionType == QLFlexNode::PositionType::Absolute)
                continue;

            Item it;
            it.node = child;
            it.marginMainLead = margin (*child, flexLeading (dir));
            it.marginMainTrail = margin (*child, flexTrailing (dir));
            it.marginCrossLead = margin (*child, crossLeadEdge);
            it.marginCrossTrail = margin (*child, crossTrailEdge);
            it.minMain = minSize (*child, row);
            it.maxMain = maxSize (*child, row);
            it.minCross = minSize (*child, ! row);
            it.maxCross = maxSize (*child, ! row);
            it.align = resolvedAlign (n, *child);

            // The basis comes from flexBasis, then from the style size along the main axis, then
            // from measuring the content. A set flexBasis thus overrides a set width in a row.
            float basis = child->style.flexBasis;
            if (! flexDefined (basis))
                basis = childMainStyle (*child);
            if (! flexDefined (basis))
            {
                // In a single-line container of known cross size, a stretched child is measured at
                // the cross size it will end up with. In a column this gives content that wraps,
                // such as text, its real width, so the measured height fits. With wrapping the
                // line size is not known yet, so the side stays open.
                float cross = childCrossStyle (*child);
                if (! flexDefined (cross) && it.align == QLFlexNode::Align::Stretch && flexDefined (innerCross)
                    && s.wrap == QLFlexNode::Wrap::NoWrap)
                    cross = std::max (0.0f, innerCross - it.marginsCross());
                basis = measuredMain (measureAxes (*child, QLFlexNode::undefined, cross));
            }
            // A basis never goes below the child's own padding and border.
            const float childPaddingBorder = row ? paddingBorder (*child, FlexEdge::Left) + paddingBorder (*child, FlexEdge::Right)
                                                 : paddingBorder (*child, FlexEdge::Top) + paddingBorder (*child, FlexEdge::Bottom);
            it.basis = std::max (basis, childPaddingBorder);
            // This is the hypothetical size: line breaking and the choice between growing and
            // shrinking use it, not the raw basis.
            it.main = flexClamp (it.basis, it.minMain, it.maxMain);
            items.push_back (it);
        }

        // A container sized by its content: the longest line, bounded by its own limits.
        if (! flexDefined (innerMain))
        {
            float used = 0;
            for (auto& it : items)
                used += it.main + it.marginsMain();
            // If the container's own maximum cuts the content size down, innerMain ends up smaller
            // than the sum of the items, and the following steps wrap or shrink them as for a
            // fixed size.
            mainSize = clampSize (n, used + pbMainLead + pbMainTrail, row);
            innerMain = std::max (0.0f, mainSize - pbMainLead - pbMainTrail);
        }

        // 2. Lines.
        std::vector<Line> lines;
        {
            Line line;
            float used = 0;
            for (size_t i = 0; i < items.size(); ++i)
            {
                const float size = items[i].main + items[i].marginsMain();
                // An item moves to a new line only if the current one already holds something, so
                // an item wider than the container gets a line to itself and no empty line is
                // made. The small tolerance keeps float rounding from breaking a line that fits
                // exactly.
                if (s.wrap != QLFlexNode::Wrap::NoWrap && i > line.first && used + size > innerMain + 0.001f)
                {
                    line.end = i;
                    lines.push_back (line);
                    line = Line();
                    line.first = i;
                    used = 0;
                }
                used += size;
            }
            // The last line is pushed even when there are no items, as with only absolute
            // children. The later use of lines.front() depends on at least one line being present.
            line.end = items.size();
            lines.push_back (line);
        }

        // 3. Flexible lengths, line by line: grow into free room or shrink out of missing room,
        //    freezing items at their limits and handing the rest on until nothing changes.
        for (auto& line : lines)
        {
            float used = 0;
            for (size_t i = line.first; i < line.end; ++i)
                used += items[i].main + items[i].marginsMain();
            // The direction is decided once per line from the hypothetical sizes and does not
            // change while items are being frozen.
            const bool growing = innerMain - used > 0;

            for (size_t i = line.first; i < line.end; ++i)
            {
                auto& it = items[i];
                const float factor = growing ? it.node->resolvedFlexGrow() : it.node->resolvedFlexShrink();
                // An item that cannot flex, or a line that fits exactly, keeps its hypothetical
                // size. The others go back to their unbounded basis, from which their share is
                // computed.
                it.frozen = factor <= 0.0f || (innerMain - used == 0.0f);
                if (! it.frozen)
                    it.main = it.basis;
            }

            float initialFree = 0;
            // Each pass either ends the loop or freezes at least one item, so one pass more than
            // the number of items is enough.
            for (size_t pass = 0; pass <= line.end - line.first; ++pass)
            {
                float remaining = innerMain, factors = 0;
                for (size_t i = line.first; i < line.end; ++i)
                {
                    const auto& it = items[i];
                    // Frozen items take up their settled size and the rest their basis, so the
                    // remainder is what the unfrozen items must share. It is negative when
                    // shrinking.
                    remaining -= it.marginsMain() + (it.frozen ? it.main : it.basis);
                    // Shrinking is weighted by basis, so large items give up more. For bases of 80
                    // and 40 with a shrink factor of 1 in a room of 100, 20 is missing and the
                    // weights add up to 120, which gives about 66.7 and 33.3.
                    if (! it.frozen)
                        factors += growing ? it.node->resolvedFlexGrow() : it.node->resolvedFlexShrink() * it.basis;
                }
                if (pass == 0)
                    initialFree = remaining;
                // Nothing is left that can flex, and going on would divide by zero.
                if (factors <= 0.0f)
                    break;
                // Grow factors that add up to less than 1 take only that share of the line's
                // free room as it was before any item met its limit; what an item held at its
                // limit gives back still goes to the others.
                if (growing && factors < 1.0f)
                {
                    // Dividing here and setting the sum to 1 leaves the share formula below
                    // unchanged. One item with a basis of 0 and a grow factor of 0.5 in a room of
                    // 100 has remaining = 50 / 0.5 = 100, and then receives 100 * 0.5 / 1 = 50.
                    remaining = std::min (remaining, initialFree * factors) / factors;
                    factors = 1.0f;
                }

                float violation = 0;
                for (size_t i = line.first; i < line.end; ++i)
                {
                    auto& it = items[i];
                    if (it.frozen)
                        continue;
                    const float factor = growing ? it.node->resolvedFlexGrow() : it.node->resolvedFlexShrink() * it.basis;
                    const float target = it.basis + remaining * factor / factors;
                    it.main = flexClamp (target, it.minMain, it.maxMain);
                    // Sums what the limits added or took away. A positive total means the minimums
                    // pushed the line over its room, a negative one that the maximums left room
                    // unused.
                    violation += it.main - target;
                }

                // No net change from the limits means the shares add up to the available room, so
                // the sizes stand.
                if (std::abs (violation) < 0.0001f)
                    break;
                // Only items on the side that dominates are frozen, since the others may still
                // move. Take three items with a basis of 0 and a grow factor of 1 in 300, the
                // first limited to 50: each target is 100, the total violation is -50, the first
                // is frozen at 50, and the next pass gives the other two 125 each.
                for (size_t i = line.first; i < line.end; ++i)
                {
                    auto& it = items[i];
                    if (it.frozen)
                        continue;
                    const float target = it.main;
                    const bool atMin = target <= it.minMain + 0.0001f && violation > 0;
                    const bool atMax = flexDefined (it.maxMain) && target >= it.maxMain - 0.0001f && violation < 0;
                    if (atMin || atMax)
                        it.frozen = true;
                }
            }
        }

        // 4. Cross sizes of the items and of the lines.
        for (auto& it : items)
        {
            auto& c = *it.node;
            // This must follow the flexible lengths, because both the aspect ratio and content
            // measurement depend on the final main size, for example the height of wrapped text at
            // its final width. A cross size set in the style comes first.
            float cross = childCrossStyle (c);
            if (! flexDefined (cross) && aspect (c))
                cross = row ? it.main / c.style.aspectRatio : it.main * c.style.aspectRatio;
            if (! flexDefined (cross))
                cross = measuredCross (measureAxes (c, it.main, QLFlexNode::undefined));
            it.cross = flexClamp (cross, it.minCross, it.maxCross);
        }

        for (auto& line : lines)
        {
            // A line is as tall as its largest item including margins, and never below zero even
            // if negative margins outweigh the item.
            line.crossSize = 0;
            for (size_t i = line.first; i < line.end; ++i)
                line.crossSize = std::max (line.crossSize, items[i].cross + items[i].marginsCross());
        }

        if (! flexDefined (innerCross))
        {
            float total = 0;
            for (auto& line : lines)
                total += line.crossSize;
            // Bounding the total can leave innerCross larger or smaller than the sum of the lines.
            // The line distribution that follows absorbs the difference.
            crossSize = clampSize (n, total + pbCrossLead + pbCrossTrail, ! row);
            innerCross = std::max (0.0f, crossSize - pbCrossLead - pbCrossTrail);
        }

        if (s.wrap == QLFlexNode::Wrap::NoWrap)
        {
            // A single line takes the container's whole inner cross size instead of that of its
            // largest item, so that stretching and centring work against the container.
            lines.front().crossSize = innerCross;
        }
        else
        {
            float total = 0;
            for (auto& line : lines)
                total += line.crossSize;
            // Can be negative when the lines overflow. Center and FlexEnd still apply it, so the
            // lines spill over the leading side, while the stretching and spacing cases ignore it.
            const float extra = innerCross - total;
            const float count = (float) lines.size();
            float offset = 0, between = 0;
            switch (s.alignContent)
            {
                case QLFlexNode::Align::Center:       offset = extra / 2; break;
                case QLFlexNode::Align::FlexEnd:      offset = extra; break;
                case QLFlexNode::Align::Stretch:
                    // The extra room is shared equally, not by size: 30 extra over two lines adds
                    // 15 to each.
                    if (extra > 0)
                        for (auto& line : lines)
                            line.crossSize += extra / count;
                    break;
                // The test for more than one line keeps count - 1 from being zero.
                case QLFlexNode::Align::SpaceBetween: if (extra > 0 && lines.size() > 1) between = extra / (count - 1); break;
                // Half a gap goes before the first line: 60 extra over three lines gives gaps of
                // 20 and a first offset of 10.
                case QLFlexNode::Align::SpaceAround:  if (extra > 0) { between = extra / count; offset = between / 2; } break;
                case QLFlexNode::Align::Auto: case QLFlexNode::Align::FlexStart: case QLFlexNode::Align::Baseline: break;
            }
            for (auto& line : lines)
            {
                line.crossOffset = offset;
                offset += line.crossSize + between;
            }
        }

        // 5. Positions: justification along the main axis, alignment across it.
        for (auto& line : lines)
        {
            float used = 0;
            for (size_t i = line.first; i < line.end; ++i)
                used += items[i].main + items[i].marginsMain();
            // What is left after growing and shrinking. It is positive if nothing could grow
            // enough and negative if the items overflow.
            const float free = innerMain - used;
            const float count = (float) (line.end - line.first);
            float lead = 0, between = 0;
            // With 60 free and three items, SpaceBetween gives gaps of 30, SpaceAround gaps of 20
            // with 10 in front, and SpaceEvenly 15 everywhere. On overflow SpaceBetween packs from
            // the start, while SpaceAround and SpaceEvenly centre the items so that they spill
            // equally on both sides.
            switch (s.justify)
            {
                case QLFlexNode::Justify::Center:       lead = free / 2; break;
                case QLFlexNode::Justify::FlexEnd:      lead = free; break;
                case QLFlexNode::Justify::SpaceBetween: if (free > 0 && count > 1) between = free / (count - 1); break;
                case QLFlexNode::Justify::SpaceAround:  if (free > 0) { between = free / count; lead = between / 2; } else lead = free / 2; break;
                case QLFlexNode::Justify::SpaceEvenly:  if (free > 0) { between = free / (count + 1); lead = between; } else lead = free / 2; break;
                case QLFlexNode::Justify::FlexStart:    break;
            }

            float pos = pbMainLead + lead;
            for (size_t i = line.first; i < line.end; ++i)
            {
                auto& it = items[i];
                // Margins of neighbouring items add up and do not collapse. The recorded position
                // is the border-box edge, after the leading margin.
                pos += it.marginMainLead;
                it.mainPos = pos;
                pos += it.main + it.marginMainTrail + between;

                // Stretching waits until here because the line's cross size may have grown in the
                // alignContent step. A set cross size or an aspect ratio takes precedence, and the
                // item's limits still hold, so a stretched item can be smaller than its line.
                if (it.align == QLFlexNode::Align::Stretch && ! flexDefined (childCrossStyle (*it.node)) && ! aspect (*it.node))
                    it.cross = flexClamp (std::max (0.0f, line.crossSize - it.marginsCross()), it.minCross, it.maxCross);

                // Computed after stretching, so a fully stretched item has no room left. A
                // negative value lets a centred item overhang its line on both sides.
                const float room = line.crossSize - it.cross - it.marginsCross();
                float alignOffset = 0;
                if (it.align == QLFlexNode::Align::Center)        alignOffset = room / 2;
                else if (it.align == QLFlexNode::Align::FlexEnd)  alignOffset = room;
                it.crossPos = pbCrossLead + line.crossOffset + it.marginCrossLead + alignOffset;
            }
        }

        // Written before the measuring pass returns, because measureNode reads its answer here,
        // and before absolute children are handled, because layoutAbsolute takes the owner's size
        // from here.
        n.layout.width = row ? mainSize : crossSize;
        n.layout.height = row ? crossSize : mainSize;

        if (! perform)
            return;

        const bool mainReverse = flexIsReverse (dir);
        for (auto& it : items)
        {
            auto& c = *it.node;
            // Turns flow positions into physical ones by mirroring them in the container. In a
            // RowReverse container 300 wide, an item of 50 at flow position 10 gets a left of 300
            // - 10 - 50 = 240.
            const float mainPhysical = mainReverse ? mainSize - it.mainPos - it.main : it.mainPos;
            const float crossPhysical = wrapReverse ? crossSize - it.crossPos - it.cross : it.crossPos;
            float left = row ? mainPhysical : crossPhysical;
            float top = row ? crossPhysical : mainPhysical;

            // A relative node's offsets move it from where the flow put it.
            const float offLeft = flexEdgeValue (c.style.position, FlexEdge::Left), offRight = flexEdgeValue (c.style.position, FlexEdge::Right);
            const float offTop = flexEdgeValue (c.style.position, FlexEdge::Top), offBottom = flexEdgeValue (c.style.position, FlexEdge::Bottom);
            // Left wins over right and top over bottom. A right offset of 5 moves the node 5 to
            // the left. Siblings keep their places because the flow is already settled.
            left += flexDefined (offLeft) ? offLeft : (flexDefined (offRight) ? -offRight : 0.0f);
            top += flexDefined (offTop) ? offTop : (flexDefined (offBottom) ? -offBottom : 0.0f);

            const float w = row ? it.main : it.cross, h = row ? it.cross : it.main;
            // The child's size must be in its layout before place runs, since the right and bottom
            // distances are derived from it.
            layoutNode (c, w, h, true);
            place (c, left, top, n.layout.width, n.layout.height);
        }

        for (auto* child : n.children)
            if (child->style.positionType == QLFlexNode::PositionType::Absolute)
                layoutAbsolute (n, *child);
    }

    // Right and bottom are distances to the owner's far edges, not coordinates: a child 100 wide
    // at left 20 in an owner of 300 gets a right of 180.
    static void place (QLFlexNode& c, float left, float top, float ownerWidth, float ownerHeight)
    {
        c.layout.left = left;
        c.layout.top = top;
        c.layout.right = ownerWidth - left - c.layout.width;
        c.layout.bottom = ownerHeight - top - c.layout.height;
    }

    // An absolute child: its edges are measured from the owner's border box less the border; a
    // side without edges falls back on the owner's justification and alignment.
    static void layoutAbsolute (QLFlexNode& n, QLFlexNode& c)
    {
        const float W = n.layout.width, H = n.layout.height;
        const float bl = border (n, FlexEdge::Left), br = border (n, FlexEdge::Right);
        const float bt = border (n, FlexEdge::Top), bb = border (n, FlexEdge::Bottom);
        const float ml = margin (c, FlexEdge::Left), mr = margin (c, FlexEdge::Right);
        const float mt = margin (c, FlexEdge::Top), mb = margin (c, FlexEdge::Bottom);
        const float pl = flexEdgeValue (c.style.position, FlexEdge::Left), pr = flexEdgeValue (c.style.position, FlexEdge::Right);
        const float pt = flexEdgeValue (c.style.position, FlexEdge::Top), pbm = flexEdgeValue (c.style.position, FlexEdge::Bottom);

        float w = c.style.width, h = c.style.height;
        // Two opposite edges fix a missing size. In an owner 200 wide with borders of 1, a left of
        // 10 and a right of 20 leave 168 before margins. A size set in the style is kept, and then
        // the left or top edge decides the position.
        if (! flexDefined (w) && flexDefined (pl) && flexDefined (pr))
            w = std::max (0.0f, W - bl - br - pl - pr - ml - mr);
        if (! flexDefined (h) && flexDefined (pt) && flexDefined (pbm))
            h = std::max (0.0f, H - bt - bb - pt - pbm - mt - mb);
        // Fills a side that is still open from the aspect ratio or the content, and bounds both by
        // the child's limits. The position needs the final size when it is counted from the right
        // or bottom.
        const auto size = measureNode (c, w, h);
        w = size.width;
        h = size.height;

        const bool row = flexIsRow (n.style.direction);
        const bool reverse = flexIsReverse (n.style.direction);
        // Finds the position on one axis when neither edge is set. Unlike the edge case it stays
        // inside the owner's padding as well as its border.
        auto fallback = [&] (bool horizontal, float size, float lead, float trail)
        {
            const float pLead = horizontal ? paddingBorder (n, FlexEdge::Left) : paddingBorder (n, FlexEdge::Top);
            const float pTrail = horizontal ? paddingBorder (n, FlexEdge::Right) : paddingBorder (n, FlexEdge::Bottom);
            const float total = horizontal ? W : H;
            int where = 0;   // 0 start, 1 centre, 2 end
            // The owner's main axis follows its justification and the other axis the child's
            // alignment. The spacing values have no meaning for a single box and count as start.
            if (horizontal == row)
            {
                where = n.style.justify == QLFlexNode::Justify::Center ? 1 : (n.style.justify == QLFlexNode::Justify::FlexEnd ? 2 : 0);
                // Swaps start and end for a reversed direction, as 2 - 0 = 2 and 2 - 2 = 0. The
                // centre stays where it is.
                if (reverse && where != 1) where = 2 - where;
            }
            else
            {
                const auto a = resolvedAlign (n, c);
                where = a == QLFlexNode::Align::Center ? 1 : (a == QLFlexNode::Align::FlexEnd ? 2 : 0);
                if (n.style.wrap == QLFlexNode::Wrap::WrapReverse && where != 1) where = 2 - where;
            }
            // Centres the box together with its margins: a size of 50 in a total of 200 without
            // padding or margins lands at 75.
            if (where == 1) return pLead + (total - pLead - pTrail - size - lead - trail) / 2 + lead;
            if (where == 2) return total - pTrail - size - trail;
            return pLead + lead;
        };

        // Left is tried before right, and top before bottom. A set edge counts from the inside of
        // the border and ignores the owner's padding.
        const float left = flexDefined (pl) ? bl + pl + ml : (flexDefined (pr) ? W - br - pr - mr - w : fallback (true, w, ml, mr));
        const float top = flexDefined (pt) ? bt + pt + mt : (flexDefined (pbm) ? H - bb - pbm - mb - h : fallback (false, h, mt, mb));

        layoutNode (c, w, h, true);
        place (c, left, top, W, H);
    }

    // Walks the whole subtree, absolute children included, because any node may have been measured
    // during the run.
    static void clearCaches (QLFlexNode& n)
    {
        n.measureCache.clear();
        for (auto* c : n.children)
            clearCaches (*c);
    }
};

//==============================================================================
QLFlexNode::~QLFlexNode()
{
    // Deleting a node detaches it from both sides but does not delete its children. They become
    // roots of their own, and whoever holds them must free them, or freeRecursive must be used
    // instead.
    if (owner != nullptr)
        owner->removeChild (this);
    for (auto* c : children)
        c->owner = nullptr;
}

// Deletes the node and everything below it, after detaching it from its owner. A null pointer is
// ignored.
void QLFlexNode::freeRecursive (QLFlexNode* node)
{
    if (node == nullptr)
        return;
    if (node->owner != nullptr)
        node->owner->removeChild (node);

    // The list is moved out first, so that the recursion does not change the vector being iterated
    // and the destructor finds no children that have already been deleted.
    auto kids = std::move (node->children);
    node->children.clear();
    for (auto* c : kids)
    {
        // Without an owner, the recursive call skips removeChild and does not reach back into the
        // node being torn down.
        c->owner = nullptr;
        freeRecursive (c);
    }
    delete node;
}

// Creates a node and adds it as the last child. An undefined width or height leaves the new node's
// style untouched. The returned pointer stays in the tree, and freeRecursive on an owner deletes
// it too.
QLFlexNode* QLFlexNode::appendNewChild (void* childContext, float width, float height)
{
    auto* node = create();
    node->setContext (childContext);
    if (! isUndefined (width))
        node->setWidth (width);
    if (! isUndefined (height))
        node->setHeight (height);
    insertChild (node, getChildCount());
    return node;
}

// Returns false and leaves the tree unchanged for a null child, the node itself, a child that
// already has an owner, or an ancestor. Each refusal is logged and raises an assertion in debug
// builds.
bool QLFlexNode::insertChild (QLFlexNode* child, int index)
{
    if (child == nullptr || child == this)
    {
        juce::Logger::writeToLog ("QLFlexNode: a node cannot be its own child or null.");
        jassertfalse;
        return false;
    }
    if (child->owner != nullptr)
    {
        // Inserting an owned node would put it in two trees; the caller must remove it first.
        juce::Logger::writeToLog ("Child already has a parent, it must be removed first.");
        jassertfalse;
        return false;
    }
    // Climbs from this node to the root. Finding the child on the way means it is an ancestor, and
    // inserting it would close a loop on which every recursive walk would run forever.
    for (auto* n = this; n != nullptr; n = n->owner)
    {
        if (n == child)
        {
            juce::Logger::writeToLog ("QLFlexNode: a node cannot be inserted below itself.");
            jassertfalse;
            return false;
        }
    }

    // An index out of range is pulled to the nearest end: with three children, 10 appends and -1
    // inserts at the front.
    index = juce::jlimit (0, (int) children.size(), index);
    children.insert (children.begin() + index, child);
    child->owner = this;
    markDirty();
    return true;
}

// Only detaches; the child is not deleted and the caller has to keep track of it. A pointer that
// is not a child of this node changes nothing and does not mark it dirty.
void QLFlexNode::removeChild (QLFlexNode* child)
{
    auto found = std::find (children.begin(), children.end(), child);
    if (found == children.end())
        return;
    children.erase (found);
    child->owner = nullptr;
    markDirty();
}

// The children are released without being deleted, just as in removeChild.
void QLFlexNode::removeAllChildren()
{
    for (auto* c : children)
        c->owner = nullptr;
    children.clear();
    markDirty();
}

// An index out of range, negative ones included, gives a null pointer.
QLFlexNode* QLFlexNode::getChild (int index) const noexcept
{
    return index >= 0 && index < (int) children.size() ? children[(size_t) index] : nullptr;
}

// Marks the node dirty on each call, since the new function is not compared with the old one. The
// function has an effect only while the node has no children.
void QLFlexNode::setMeasureFunction (MeasureFunction function)
{
    measure = std::move (function);
    markDirty();
}

void QLFlexNode::markDirty() noexcept
{
    // The climb stops at the first dirty node, relying on the rule that the owners of a dirty node
    // are dirty as well. Code that clears the flag on an owner must therefore clear it on
    // everything below too, as clearDirty does.
    for (auto* n = this; n != nullptr && ! n->dirty; n = n->owner)
        n->dirty = true;
    dirty = true;
}

void QLFlexNode::clearDirty() noexcept
{
    dirty = false;
    for (auto* c : children)
        c->clearDirty();
}

// Runs a full layout with this node as the root, whether or not it is dirty. NaN for an available
// size means that the side is unbounded and, unless the style sets it, follows from the content.
void QLFlexNode::calculateLayout (float availableWidth, float availableHeight)
{
    // Setters only mark nodes dirty and leave measurements alone, so anything cached under earlier
    // styles must go before the run.
    QLFlexLayoutPass::clearCaches (*this);

    const float ml = QLFlexLayoutPass::margin (*this, Edge::Left), mr = QLFlexLayoutPass::margin (*this, Edge::Right);
    const float mt = QLFlexLayoutPass::margin (*this, Edge::Top), mb = QLFlexLayoutPass::margin (*this, Edge::Bottom);

    float width = style.width, height = style.height;
    // The available space includes the root's margins, so 400 available with margins of 10 on both
    // sides gives a width of 380. A size set in the style is used as it is, and layoutNode applies
    // the limits.
    if (! flexDefined (width) && flexDefined (availableWidth))
        width = std::max (0.0f, availableWidth - ml - mr);
    if (! flexDefined (height) && flexDefined (availableHeight))
        height = std::max (0.0f, availableHeight - mt - mb);

    QLFlexLayoutPass::layoutNode (*this, width, height, true);

    const float offLeft = flexEdgeValue (style.position, Edge::Left), offTop = flexEdgeValue (style.position, Edge::Top);
    const float left = ml + flexOr (offLeft, 0.0f), top = mt + flexOr (offTop, 0.0f);
    // Without an available size the owner's extent is built from the root's own box, so that the
    // right and bottom distances come out as exactly the margins there.
    QLFlexLayoutPass::place (*this, left, top,
                             flexDefined (availableWidth) ? availableWidth : layout.width + left + mr,
                             flexDefined (availableHeight) ? availableHeight : layout.height + top + mb);

    QLFlexLayoutPass::clearCaches (*this);
    clearDirty();
}

//==============================================================================
float QLFlexNode::resolvedFlexGrow() const noexcept
{
    // An explicit flexGrow wins, even when it is 0. Otherwise a positive flex serves as the grow
    // factor and a negative one as the shrink factor: flex 2 grows by 2 and does not shrink, flex
    // -1 shrinks by 1 and does not grow.
    if (flexDefined (style.flexGrow))
        return style.flexGrow;
    if (flexDefined (style.flex) && style.flex > 0.0f)
        return style.flex;
    return 0.0f;
}

float QLFlexNode::resolvedFlexShrink() const noexcept
{
    if (flexDefined (style.flexShrink))
        return style.flexShrink;
    if (flexDefined (style.flex) && style.flex < 0.0f)
        return -style.flex;
    // With neither value set an item does not shrink, so overflowing children keep their size.
    return 0.0f;
}

// The field must belong to this node's own style, because it is this node that gets marked dirty.
// Two NaN values count as equal here; otherwise clearing a value that is already unset would ask
// for a new layout each time.
void QLFlexNode::setStyleValue (float& field, float value)
{
    if (field == value || (std::isnan (field) && std::isnan (value)))
        return;
    field = value;
    markDirty();
}

// Generates setters that mark the node dirty only when the value really changes, as setStyleValue
// does for the float fields.
#define QL_FLEX_ENUM_SETTER(name, type, member) \
    void QLFlexNode::name (type value) { if (style.member != value) { style.member = value; markDirty(); } }

QL_FLEX_ENUM_SETTER (setFlexDirection, Direction, direction)
QL_FLEX_ENUM_SETTER (setJustifyContent, Justify, justify)
QL_FLEX_ENUM_SETTER (setAlignContent, Align, alignContent)
QL_FLEX_ENUM_SETTER (setAlignItems, Align, alignItems)
QL_FLEX_ENUM_SETTER (setAlignSelf, Align, alignSelf)
QL_FLEX_ENUM_SETTER (setPositionType, PositionType, positionType)
QL_FLEX_ENUM_SETTER (setFlexWrap, Wrap, wrap)
QL_FLEX_ENUM_SETTER (setOverflow, Overflow, overflow)
#undef QL_FLEX_ENUM_SETTER

void QLFlexNode::setFlex (float v)        { setStyleValue (style.flex, v); }
void QLFlexNode::setFlexGrow (float v)    { setStyleValue (style.flexGrow, v); }
void QLFlexNode::setFlexShrink (float v)  { setStyleValue (style.flexShrink, v); }
void QLFlexNode::setFlexBasis (float v)   { setStyleValue (style.flexBasis, v); }
void QLFlexNode::setWidth (float v)       { setStyleValue (style.width, v); }
void QLFlexNode::setHeight (float v)      { setStyleValue (style.height, v); }
void QLFlexNode::setMinWidth (float v)    { setStyleValue (style.minWidth, v); }
void QLFlexNode::setMinHeight (float v)   { setStyleValue (style.minHeight, v); }
void QLFlexNode::setMaxWidth (float v)    { setStyleValue (style.maxWidth, v); }
void QLFlexNode::setMaxHeight (float v)   { setStyleValue (style.maxHeight, v); }

void QLFlexNode::setAspectRatio (float v)
{
    // Zero, negative and NaN ratios are all stored as undefined, which keeps the divisions by the
    // ratio during layout away from zero.
    setStyleValue (style.aspectRatio, (flexDefined (v) && v > 0.0f) ? v : undefined);
}

// Stores the value under the edge kind it was given for, without spreading it to physical edges.
// Which kind applies is decided on reading by flexEdgeValue, so the order in which edges are set
// does not matter.
void QLFlexNode::setPosition (Edge e, float v)  { setStyleValue (style.position[(size_t) e], v); }
void QLFlexNode::setMargin (Edge e, float v)    { setStyleValue (style.margin[(size_t) e], v); }
void QLFlexNode::setPadding (Edge e, float v)   { setStyleValue (style.padding[(size_t) e], v); }
void QLFlexNode::setBorder (Edge e, float v)    { setStyleValue (style.border[(size_t) e], v); }
