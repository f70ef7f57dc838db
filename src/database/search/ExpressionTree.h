#pragma once

#include "database/search/ExpressionNode.h"

#include <deque>
#include <limits>

/**
    Parses one search term into an ExpressionNode tree by operator precedence.

    Words side by side are joined by the default operator; "," is Or, "+" And, "-" Not,
    "^", "<" and ">" restrict their right side to the field named on their left, parentheses
    group. Malformed input is never an error: unbalanced parentheses and operators that lack
    operands are dropped, and the root is whatever operand is left on top.

    The tree stays owned by the parser until release() hands it over.
*/
class ExpressionTree
{
public:
    ExpressionTree() = default;
    ~ExpressionTree() = default;

    /** Parses text, replacing anything parsed before. defaultOperator is ExpressionNode::And or Or.
        With allWordsPlain every plain word becomes a Term; otherwise a word whose first character
        lies above U+00FF becomes a Contains. */
    void parse (const juce::String& text, int32_t defaultOperator, bool allWordsPlain);

    /** The root of the parsed tree, or nullptr when the text held nothing to search. */
    ExpressionNode* getRoot() const noexcept;

    /** Takes the root away from the parser; the caller owns it afterwards. */
    std::unique_ptr<ExpressionNode> release();

    /** Rewrites the tree below node in place: comparisons distributed over the groups on their
        left, All and None folded into their parents, needsSql set where a full-text match
        cannot express a node. Each distribution copies the comparison's right side, so field
        lists nested in the right sides of comparisons multiply the tree: false, the tree left
        half rewritten, once the copies would add more than maximumAddedNodes nodes. */
    static bool normalize (ExpressionNode& node, int maximumAddedNodes = std::numeric_limits<int>::max());

    static int nodeCount (const ExpressionNode* node) noexcept;

    /** The synonyms of a Term's word as a left-deep Or chain, or nullptr when the thesaurus has
        none. thesaurus points at an open thesaurus session number. */
    static std::unique_ptr<ExpressionNode> expandSynonyms (const ExpressionNode& term, const int16_t* thesaurus);

    /** The words the thesaurus gives for word: each category, followed by its terms unless the
        session number is negative, in the thesaurus's order. */
    static juce::StringArray getSynonyms (const juce::String& word, int16_t session);

private:
    using NodeStack = std::deque<std::unique_ptr<ExpressionNode>>;

    void pushOperator (int32_t kind);
    void pushOperand (int32_t kind, const juce::String& text);
    bool reduceOnce();
    void closeGroup();

    NodeStack operators, operands;

    JUCE_DECLARE_NON_COPYABLE (ExpressionTree)
};
