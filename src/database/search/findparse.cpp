#include "database/search/findparse.h"

std::unique_ptr<ExpressionNode> findparse::parseAndNormalize (const juce::String& text) const
{
    ExpressionTree tree;
    tree.parse (text, defaultAnd ? ExpressionNode::And : ExpressionNode::Or, thesaurus != nullptr);

    auto root = tree.release();
    if (root != nullptr)
        ExpressionTree::normalize (*root);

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
