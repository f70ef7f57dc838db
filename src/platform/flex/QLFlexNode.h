#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

/**
    One node of a flexbox layout tree: the program's layout engine for panels that place their
    components with flexbox rules (action panels, preference pages, filter and transfer panels,
    the scripts' Flexbox binding). The API follows the usual node-based flexbox engines: build a
    tree of nodes, set each node's style, call calculateLayout on the root, then read every node's
    computed box. A node only computes numbers; the widgets' layout helpers carry them over to the
    components whose address each node keeps as its context.

    Units and undefined values: every length is in points (pixels). A style value that is not set
    reads back as NaN (QLFlexNode::undefined), and NaN passed to a setter unsets it. Widths,
    heights and the flex basis are "auto" while undefined: the node then takes its size from its
    children (and their margins), or from its measure function when it is a leaf that has one.

    Defaults (the node-based engines' rather than the CSS ones): column direction, flex-shrink 0,
    flex-basis auto, align-items stretch, align-content flex-start, justify-content flex-start,
    relative position, no wrap. A flex value above 0 means flex-grow = flex, below 0 means
    flex-shrink = -flex. Grow factors that add up to less than 1 are counted as 1, so a single
    child with grow 0.75 takes three quarters of the free room; room that an item held at its
    minimum or maximum gives up goes to the other growing items, within that share.

    Computed layouts are relative to the node's owner (left, top, width, height, and right and
    bottom as the distances from the owner's right and bottom edges) and are not rounded.

    Ownership: a node does not own its children. freeRecursive deletes a heap-allocated subtree;
    destroying a node detaches it from its owner and leaves its children without an owner.
    Nodes are used on one thread at a time.
*/
class QLFlexNode
{
public:
    // The enum values are the integers that scripts and stored layouts use.
    enum class Direction    { Column = 0, ColumnReverse = 1, Row = 2, RowReverse = 3 };
    enum class Justify      { FlexStart = 0, Center = 1, FlexEnd = 2, SpaceBetween = 3, SpaceAround = 4, SpaceEvenly = 5 };
    /** SpaceBetween and SpaceAround only have a meaning for align-content; as align-items or
        align-self they are treated as Stretch. Baseline is laid out as FlexStart. */
    enum class Align        { Auto = 0, FlexStart = 1, Center = 2, FlexEnd = 3, Stretch = 4, Baseline = 5, SpaceBetween = 6, SpaceAround = 7 };
    enum class PositionType { Relative = 0, Absolute = 1 };
    enum class Wrap         { NoWrap = 0, Wrap = 1, WrapReverse = 2 };
    /** Kept for the scripts and stored layouts; it does not change the layout. */
    enum class Overflow     { Visible = 0, Hidden = 1, Scroll = 2 };
    /** Start and End are Left and Right (left-to-right layout). A specific edge wins over
        Start/End, which win over Horizontal/Vertical, which win over All. */
    enum class Edge         { Left = 0, Top = 1, Right = 2, Bottom = 3, Start = 4, End = 5, Horizontal = 6, Vertical = 7, All = 8 };

    /** The answer of a measure function: the content size of a leaf. */
    struct Size { float width = 0.0f, height = 0.0f; };
    /** Called for a leaf (a node without children) whose size is not fully given: the width and
        height it may take, either of which may be undefined (NaN). */
    using MeasureFunction = std::function<Size (float width, float height)>;

    static constexpr float undefined = std::numeric_limits<float>::quiet_NaN();
    static bool isUndefined (float value) noexcept  { return std::isnan (value); }

    QLFlexNode() = default;
    ~QLFlexNode();

    /** A node on the heap, to be released with freeRecursive (or delete). */
    static QLFlexNode* create()  { return new QLFlexNode(); }
    /** Deletes the node and, depth first, every node below it; the node is first taken out of
        its owner. Null does nothing. Only for nodes made with new / create. */
    static void freeRecursive (QLFlexNode* node);

    //==============================================================================
    // Tree

    /** Inserts child at index (clamped to 0..count). A child that already has an owner, the node
        itself, or null is refused: the refusal is logged ("Child already has a parent, it must be
        removed first." for an owned child) and false is returned; the tree is unchanged. */
    bool insertChild (QLFlexNode* child, int index);
    /** Makes a node (owned by this one) after the last child, carrying the context and with the
        width and height that are not undefined, and returns it. */
    QLFlexNode* appendNewChild (void* childContext = nullptr, float width = undefined, float height = undefined);
    /** Takes child out of this node (no-op when it is not one of its children); not deleted. */
    void removeChild (QLFlexNode* child);
    void removeAllChildren();
    int getChildCount() const noexcept                { return (int) children.size(); }
    /** Null for an index out of range. */
    QLFlexNode* getChild (int index) const noexcept;
    QLFlexNode* getOwner() const noexcept             { return owner; }

    /** The pointer the node's user hangs on it (the component it positions); never touched here. */
    void setContext (void* newContext) noexcept       { context = newContext; }
    void* getContext() const noexcept                 { return context; }

    /** A leaf's content size; only used while the node has no children. */
    void setMeasureFunction (MeasureFunction function);
    bool hasMeasureFunction() const noexcept          { return measure != nullptr; }

    /** Marks the node and its owners as needing a new layout (style setters do it too). */
    void markDirty() noexcept;
    bool isDirty() const noexcept                     { return dirty; }

    //==============================================================================
    // Layout

    /** Lays out this node as a root in the given room (either may be undefined): a root whose
        style width (or height) is undefined takes the room's width (or height), or its content's
        when the room is undefined too. Clears the dirty marks of the tree. */
    void calculateLayout (float availableWidth, float availableHeight);

    float getLayoutLeft() const noexcept    { return layout.left; }
    float getLayoutTop() const noexcept     { return layout.top; }
    float getLayoutRight() const noexcept   { return layout.right; }
    float getLayoutBottom() const noexcept  { return layout.bottom; }
    float getLayoutWidth() const noexcept   { return layout.width; }
    float getLayoutHeight() const noexcept  { return layout.height; }

    //==============================================================================
    // Style. Getters return the value as set (NaN when unset, the default for enums).

    void setFlexDirection (Direction);
    void setJustifyContent (Justify);
    void setAlignContent (Align);
    void setAlignItems (Align);
    void setAlignSelf (Align);
    void setPositionType (PositionType);
    void setFlexWrap (Wrap);
    void setOverflow (Overflow);

    void setFlex (float);
    void setFlexGrow (float);
    void setFlexShrink (float);
    /** NaN is auto. */
    void setFlexBasis (float);

    void setWidth (float);
    void setHeight (float);
    void setMinWidth (float);
    void setMinHeight (float);
    void setMaxWidth (float);
    void setMaxHeight (float);
    /** Width divided by height; NaN (or not above 0) removes it. */
    void setAspectRatio (float);

    /** Offsets of a relative node, or the edges of an absolute one within its owner. */
    void setPosition (Edge, float);
    /** Margins may be negative. */
    void setMargin (Edge, float);
    void setPadding (Edge, float);
    void setBorder (Edge, float);

    Direction getFlexDirection() const noexcept     { return style.direction; }
    Justify getJustifyContent() const noexcept      { return style.justify; }
    Align getAlignContent() const noexcept          { return style.alignContent; }
    Align getAlignItems() const noexcept            { return style.alignItems; }
    Align getAlignSelf() const noexcept             { return style.alignSelf; }
    PositionType getPositionType() const noexcept   { return style.positionType; }
    Wrap getFlexWrap() const noexcept               { return style.wrap; }
    Overflow getOverflow() const noexcept           { return style.overflow; }
    float getFlex() const noexcept                  { return style.flex; }
    float getFlexGrow() const noexcept              { return style.flexGrow; }
    float getFlexShrink() const noexcept            { return style.flexShrink; }
    float getFlexBasis() const noexcept             { return style.flexBasis; }
    float getWidth() const noexcept                 { return style.width; }
    float getHeight() const noexcept                { return style.height; }
    float getMinWidth() const noexcept              { return style.minWidth; }
    float getMinHeight() const noexcept             { return style.minHeight; }
    float getMaxWidth() const noexcept              { return style.maxWidth; }
    float getMaxHeight() const noexcept             { return style.maxHeight; }
    float getAspectRatio() const noexcept           { return style.aspectRatio; }
    float getPosition (Edge e) const noexcept       { return style.position[(size_t) e]; }
    float getMargin (Edge e) const noexcept         { return style.margin[(size_t) e]; }
    float getPadding (Edge e) const noexcept        { return style.padding[(size_t) e]; }
    float getBorder (Edge e) const noexcept         { return style.border[(size_t) e]; }

    /** The grow and shrink factors the layout uses (flex-grow, else flex above 0, else 0;
        flex-shrink, else -flex for a flex below 0, else 0). */
    float resolvedFlexGrow() const noexcept;
    float resolvedFlexShrink() const noexcept;

private:
    using Edges = std::array<float, 9>;
    static Edges unsetEdges() noexcept { Edges e; e.fill (undefined); return e; }

    struct Style
    {
        Direction direction = Direction::Column;
        Justify justify = Justify::FlexStart;
        Align alignContent = Align::FlexStart, alignItems = Align::Stretch, alignSelf = Align::Auto;
        PositionType positionType = PositionType::Relative;
        Wrap wrap = Wrap::NoWrap;
        Overflow overflow = Overflow::Visible;
        float flex = undefined, flexGrow = undefined, flexShrink = undefined, flexBasis = undefined;
        float width = undefined, height = undefined;
        float minWidth = undefined, minHeight = undefined, maxWidth = undefined, maxHeight = undefined;
        float aspectRatio = undefined;
        Edges position = unsetEdges(), margin = unsetEdges(), padding = unsetEdges(), border = unsetEdges();
    };

    struct Layout
    {
        float left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    };

    struct MeasureCacheEntry { float width, height; Size result; };

    friend struct QLFlexLayoutPass;

    void setStyleValue (float& field, float value);
    void clearDirty() noexcept;

    Style style;
    Layout layout;
    std::vector<QLFlexNode*> children;
    QLFlexNode* owner = nullptr;
    void* context = nullptr;
    MeasureFunction measure;
    std::vector<MeasureCacheEntry> measureCache;
    bool dirty = true;

    QLFlexNode (const QLFlexNode&) = delete;
    QLFlexNode& operator= (const QLFlexNode&) = delete;
};
