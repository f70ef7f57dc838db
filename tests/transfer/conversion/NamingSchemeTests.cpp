/*
 * Runs a table of naming schemes through namingSchemeToExpression, where bracketed fields become
 * bar-delimited ones and loose text gains quotes.
 */
#include "QLTestSupport.h"

#include "transfer/conversion/NamingScheme.h"

namespace
{
TEST (NamingScheme, FieldsStayAndTextBetweenThemIsQuoted)
{
    // Text already quoted gains no second pair, and an empty scheme becomes a filename field.
    const std::pair<const char*, const char*> cases[] = {
        { "<Filename:1>_<Pitch:1>",    "|Filename:1|'_'|Pitch:1|" },
        { "<Filename:1>",              "|Filename:1|" },
        { "take <Counter:i3> final",   "'take '|Counter:i3|' final'" },
        { "<A>'x'<B>",                 "|A|'x'|B|" },
        { "Filename:x8",               "Filename:x8" },
        { "",                          "Filename:1" },
    };
    for (const auto& [scheme, expression] : cases)
        EXPECT_EQ (namingSchemeToExpression (scheme), expression) << scheme;
}
}
