#pragma once

#include "platform/flex/QLFlexNode.h"
#include "widgets/layout/QLYogaNodeRef.h"

/*  Carrying a computed flexbox layout over to JUCE components. A node's context, when set, is
    the juce::Component it positions. Layout values are truncated to pixels, never rounded. */

/** Sets the bounds of the component of every node below `node` (the node itself is not moved):
    a child's bounds are (x offset + its left, y offset + its top, its width, its height), each
    truncated; its own children are placed with its truncated position as their offsets, also
    when it has no component. The flag is handed down and not otherwise used. Callers compute the
    root's layout first. */
void yogaApplyLayout (QLFlexNode* node, int xOffset, int yOffset, bool flag);

/** yogaApplyLayout from the root's own computed place, so that the root's margins move every
    component below it: the form for a root that is laid out over its component's whole area. */
void yogaApplyRootLayout (QLFlexNode* root);

/** The node's position relative to its root's parent: the computed offsets of the node and its
    owners added up, truncating at each step. Returns y. */
int yogaAbsolutePosition (const QLFlexNode* node, int& x, int& y);

/** The style width (height) when it is defined, else the computed one. */
float yogaNodeWidth (QLYogaNodeRef ref);
float yogaNodeHeight (QLYogaNodeRef ref);
