#include "database/search/findparse.h"

#include <utility>
#include <vector>

namespace
{
/** Normalising and writing a tree recurse once per level, and every word of a term adds a level:
    a term pasted or sent by a script with many thousands of words would exhaust the stack. */
constexpr int maximumTreeDepth = 2000;

/** Field lists nested in the right sides of comparisons ("(a,b)^((a,b)^((a,b)^x))") double the tree
    at each level when the comparisons are distributed over them: a short text could make a
    tree, and an SQL text, of any size. Far beyond what a search typed or sent by a script asks. */
constexpr int maximumDistributedNodes = 256;

int depthOf (const ExpressionNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const ExpressionNode*, int>> pending;

    if (root != nullptr)
        pending.emplace_back (root, 1);

    while (! pending.empty())
    {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);

        if (node->left != nullptr)   pending.emplace_back (node->left.get(), depth + 1);
        if (node->right != nullptr)  pending.emplace_back (node->right.get(), depth + 1);
    }

    return deepest;
}
}

std::unique_ptr<ExpressionNode> findparse::parseAndNormalize (const juce::String& text) const
{
    ExpressionTree tree;
    tree.parse (text, defaultAnd ? ExpressionNode::And : ExpressionNode::Or, thesaurus != nullptr);

    auto root = tree.release();

    if (const auto depth = depthOf (root.get()); depth > maximumTreeDepth)
    {
        // Refused as a term that matches nothing, rather than as one that matches every record.
        juce::Logger::writeToLog ("Search term too long: " + juce::String (depth) + " levels");
        root = std::make_unique<ExpressionNode> (ExpressionNode::None);
    }

    if (root != nullptr && ! ExpressionTree::normalize (*root, maximumDistributedNodes))
    {
        juce::Logger::writeToLog ("Search term too complex: its field lists would make more than "
                                  + juce::String (maximumDistributedNodes) + " terms of it");
        root = std::make_unique<ExpressionNode> (ExpressionNode::None);
        ExpressionTree::normalize (*root);
    }

    return root;
}

void findparse::buildExpression (const juce::String& text, juce::String& output, juce::Array<juce::var>& pieces)
{
    if (auto root = parseAndNormalize (text))
        translateExpression (output, pieces, root.get());
}

bool findparse::buildWhereClause (const juce::String& text, juce::String& output)
{
    output.clear();

    if (auto root = parseAndNormalize (text))
        return translateWhere (output, root.get());

    return false;
}

juce::String findparse::quoteFieldList (const juce::StringArray& fieldNames) const
{
    juce::StringArray quoted;

    for (auto& name : fieldNames)
    {
        const auto inner = identifierQuote.isEmpty() ? name
                                                     : name.replace (identifierQuote, identifierQuote + identifierQuote);
        quoted.add (identifierQuote + inner + identifierQuote);
    }

    return quoted.joinIntoString (",");
}
