#include "database/search/ExpressionNode.h"

#include <vector>

ExpressionNode::~ExpressionNode()
{
    // A term of thousands of words is a tree thousands of levels deep: free it level by level
    // rather than recursing once per level.
    std::vector<std::unique_ptr<ExpressionNode>> pending;

    if (left != nullptr)   pending.push_back (std::move (left));
    if (right != nullptr)  pending.push_back (std::move (right));

    while (! pending.empty())
    {
        auto node = std::move (pending.back());
        pending.pop_back();

        if (node->left != nullptr)   pending.push_back (std::move (node->left));
        if (node->right != nullptr)  pending.push_back (std::move (node->right));
    }
}

std::unique_ptr<ExpressionNode> ExpressionNode::deepCopy() const
{
    auto copy = std::make_unique<ExpressionNode> (kind, text);
    copy->flags = flags;

    if (left != nullptr)   copy->left = left->deepCopy();
    if (right != nullptr)  copy->right = right->deepCopy();

    return copy;
}
