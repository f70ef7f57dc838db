#pragma once

#include "database/search/ExpressionTree.h"

/**
    A search translator: turns the text of one search term into SQL for a library database.
    It parses and normalises the text into an ExpressionNode tree and lets its subclass write
    the tree. A translator lives on its caller's stack for one translation and returns text
    only; the caller builds and runs the query.
*/
class findparse
{
public:
    findparse() = default;
    virtual ~findparse() = default;

    /** Writes the bare expression for root into output; pieces collects the generated parts. */
    virtual void translateExpression (juce::String& output, juce::Array<juce::var>& pieces, ExpressionNode* root) = 0;

    /** Writes a complete condition for root into output. */
    virtual bool translateWhere (juce::String& output, ExpressionNode* root) = 0;

    /** Parses text and writes its expression; a text with nothing to search leaves output as it was. */
    void buildExpression (const juce::String& text, juce::String& output, juce::Array<juce::var>& pieces);

    /** Parses text and writes its condition; a text with nothing to search leaves output empty
        and returns false. */
    bool buildWhereClause (const juce::String& text, juce::String& output);

    /** Words written side by side are AND-ed when set, OR-ed otherwise. */
    bool defaultAnd = false;

    /** The open thesaurus session that supplies synonyms, or nullptr for none. */
    const int16_t* thesaurus = nullptr;

    /** The fields to search, owned by the caller. */
    const juce::StringArray* fields = nullptr;

    /** Quotes field names in SQL. */
    juce::String identifierQuote;

protected:
    /** Writes a field list as SQL identifiers joined by ",", each between identifierQuote
        characters; a quote character inside a name is doubled, so a name cannot end the
        identifier early. */
    juce::String quoteFieldList (const juce::StringArray& fieldNames) const;

private:
    std::unique_ptr<ExpressionNode> parseAndNormalize (const juce::String& text) const;

    JUCE_DECLARE_NON_COPYABLE (findparse)
};
