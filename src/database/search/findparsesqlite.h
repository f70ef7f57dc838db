#pragma once

#include "database/search/findparse.h"

/**
    Translates a search term into an expression for the library's FTS4 table `fulltext`.
    Words are searched as prefixes in every full-text column; a field named before "^", "<"
    or ">" does not narrow the search. Parts that a MATCH cannot express come out marked for
    the caller: contains-searches as "%text%", every record as "(RecID>0)", no record as
    "(RecID=0)".
*/
class findparsesqlite : public findparse
{
public:
    explicit findparsesqlite (const juce::StringArray* fieldList = nullptr, const int16_t* thesaurusSession = nullptr);

    /** Clears output and writes the MATCH expression; every term, phrase, contains-search,
        comparison and NOT group also goes to pieces, in the order written. */
    void translateExpression (juce::String& output, juce::Array<juce::var>& pieces, ExpressionNode* root) override;

    /** Clears output and writes a recid condition that selects the expression's full-text
        matches; the expression's single quotes are doubled inside the SQL literal. */
    bool translateWhere (juce::String& output, ExpressionNode* root) override;

private:
    void translate (const ExpressionNode& node, juce::String& output, juce::Array<juce::var>& pieces,
                    int32_t parentKind, int32_t context, const int16_t* thesaurusSession);

    JUCE_DECLARE_NON_COPYABLE (findparsesqlite)
};
