// The search-expression parser through both translators: a search text typed by hand must give
// SQL text or nothing, whatever it holds.
#include "FuzzSupport.h"

#include "database/search/findparsemysql.h"
#include "database/search/findparsesqlite.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const auto text = qlfuzz::text (input.bytes, input.length);
    static const juce::StringArray fields { "Description", "Category", "Filename" };

    {
        findparsesqlite translator (&fields);
        translator.defaultAnd = (input.selector & 1) != 0;
        juce::String expression;
        juce::Array<juce::var> pieces;
        translator.buildExpression (text, expression, pieces);
        juce::String where;
        translator.buildWhereClause (text, where);
    }
    {
        findparsemysql translator (&fields);
        translator.defaultAnd = (input.selector & 2) != 0;
        translator.identifierQuote = "`";
        juce::String where;
        translator.buildWhereClause (text, where);
        translator.buildCondition (text);
    }
    return 0;
}
