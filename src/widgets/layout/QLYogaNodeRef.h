#pragma once

class QLFlexNode;

/** A handle on one layout node, the target that animations of a node's width or height are
    given (the getter is yogaNodeWidth / yogaNodeHeight, the setter the node's setWidth /
    setHeight). It does not own the node. */
struct QLYogaNodeRef
{
    explicit QLYogaNodeRef (QLFlexNode* n) noexcept : node (n) {}

    QLFlexNode* node = nullptr;
};
