#include "widgets/layout/QLYogaLayout.h"

#include "QLJuce.h"

void yogaApplyLayout (QLFlexNode* node, int xOffset, int yOffset, bool flag)
{
    if (node == nullptr)
        return;

    for (int i = 0; i < node->getChildCount(); ++i)
    {
        auto* child = node->getChild (i);
        const int x = (int) ((float) xOffset + child->getLayoutLeft());
        const int y = (int) ((float) yOffset + child->getLayoutTop());

        if (auto* component = static_cast<juce::Component*> (child->getContext()))
            component->setBounds (x, y, (int) child->getLayoutWidth(), (int) child->getLayoutHeight());

        yogaApplyLayout (child, x, y, flag);
    }
}

void yogaApplyRootLayout (QLFlexNode* root)
{
    if (root != nullptr)
        yogaApplyLayout (root, (int) root->getLayoutLeft(), (int) root->getLayoutTop(), false);
}

int yogaAbsolutePosition (const QLFlexNode* node, int& x, int& y)
{
    x = 0;
    y = 0;
    for (auto* n = node; n != nullptr; n = n->getOwner())
    {
        x = (int) ((float) x + n->getLayoutLeft());
        y = (int) ((float) y + n->getLayoutTop());
    }
    return y;
}

float yogaNodeWidth (QLYogaNodeRef ref)
{
    const float styled = ref.node->getWidth();
    return QLFlexNode::isUndefined (styled) ? ref.node->getLayoutWidth() : styled;
}

float yogaNodeHeight (QLYogaNodeRef ref)
{
    const float styled = ref.node->getHeight();
    return QLFlexNode::isUndefined (styled) ? ref.node->getLayoutHeight() : styled;
}
