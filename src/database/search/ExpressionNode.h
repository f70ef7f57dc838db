#pragma once

#include "QLJuce.h"

#include <cstdint>
#include <memory>

/**
    One node of a parsed search term. Operators own their operands: a binary operator has a
    left and a right child, a Not only a left one. The kind numbers double as the operators'
    precedence while parsing, so their values matter.
*/
struct ExpressionNode
{
    enum Kind : int32_t
    {
        NoOperator = 0,
        OpenParen = 2,
        CloseParen = 3,   // only ever a parser token, never stored
        Or = 4,
        And = 5,
        Not = 6,
        Equal = 7,
        Greater = 9,
        Less = 10,
        Term = 13,
        Quoted = 14,
        Braced = 15,
        Prefix = 16,
        Contains = 17,
        All = 18,
        None = 19
    };

    enum Flags : uint32_t
    {
        needsSqlFlag = 1u << 0   // a full-text match cannot express this node or a node below it
    };

    ExpressionNode() = default;
    ExpressionNode (int32_t nodeKind, const juce::String& nodeText = {}) : text (nodeText), kind (nodeKind) {}
    ~ExpressionNode();

    bool needsSql() const noexcept          { return (flags & needsSqlFlag) != 0; }
    void setNeedsSql() noexcept             { flags |= needsSqlFlag; }

    bool isComparison() const noexcept      { return isComparison (kind); }
    static bool isComparison (int32_t k) noexcept  { return k == Equal || k == Greater || k == Less; }

    /** A copy of this node and everything below it. */
    std::unique_ptr<ExpressionNode> deepCopy() const;

    juce::String text;
    int32_t kind = NoOperator;
    std::unique_ptr<ExpressionNode> left, right;
    uint32_t flags = 0;

    JUCE_DECLARE_NON_COPYABLE (ExpressionNode)
};
