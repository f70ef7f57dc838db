#pragma once

#include "database/search/findparse.h"

/**
    Translates a search text into the WHERE condition of a MySQL library query. What MySQL's
    full-text index can answer becomes MATCH ... AGAINST clauses in boolean mode over the
    translator's field list (the list the table's FULLTEXT index covers); contains-searches,
    braced SQL, every record and no record become plain SQL joined with AND, OR and NOT.
    User text inside string literals is escaped; braced text is passed on unchanged.
*/
class findparsemysql : public findparse
{
public:
    explicit findparsemysql (const juce::StringArray* fieldList);

    /** The same condition as translateWhere; pieces is not used. */
    void translateExpression (juce::String& output, juce::Array<juce::var>& pieces, ExpressionNode* root) override;

    /** Clears output and writes the condition for root; nothing for a root that matches every record. */
    bool translateWhere (juce::String& output, ExpressionNode* root) override;

    /** The condition for one search text as a query's WHERE clause takes it: "RecID>0" when
        the text is blank or matches every record, so that the clause is never left empty. */
    juce::String buildCondition (const juce::String& text);

private:
    enum class Mode { required, optional, excluded };

    void translate (const ExpressionNode& node, juce::String& output, int32_t parentKind,
                    const juce::StringArray& likeFields, const int16_t* thesaurusSession) const;
    void writeBooleanText (const ExpressionNode& node, juce::String& output, Mode mode,
                           const int16_t* thesaurusSession) const;
    void writeWord (const ExpressionNode& node, juce::String& output, Mode mode) const;

    JUCE_DECLARE_NON_COPYABLE (findparsemysql)
};
