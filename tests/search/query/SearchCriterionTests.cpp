/*
 * Checks that a search criterion survives being written as a var, turned into JSON text and read
 * back. The type decides which operand is written, value, data or neither, so the tests cover all
 * three kinds.
 */
#include "QLTestSupport.h"

#include "search/query/SearchCriteriaFromVar.h"

namespace
{
// Fills each field as given with no checks, so a test can set an operand that the type does not
// use.
SearchCriterion::Ptr criterionOf (const char* field, int type, int datatype, const char* value, juce::StringArray data = {})
{
    SearchCriterion::Ptr c (new SearchCriterion());
    c->field = field;
    c->type = type;
    c->datatype = datatype;
    c->value = value;
    c->data = data;
    return c;
}
}

TEST (SearchCriterion, ANewCriterionIsAnEmptyBoolEquality)
{
    const SearchCriterion c;
    EXPECT_EQ (c.field, "");
    EXPECT_EQ (c.type, 0);
    EXPECT_EQ (c.datatype, SearchCriterion::boolean);
    EXPECT_EQ (c.value, "");
    EXPECT_TRUE (c.data.isEmpty());
}

TEST (SearchCriterion, VarFormCarriesOnlyTheOperandsOfItsType)
{
    struct Case { SearchCriterion::Ptr c; const char* json; };
    // Type 24 writes no operand, 14 and 15 write data, and the other types here write value. The
    // "ignored" and "x" entries fill the unused operand to show that it is dropped. An operand the
    // type does use is written even when empty, as in "data":[] and "value":"".
    const Case cases[] = {
        { criterionOf ("Description", 24, 2, "ignored"),        R"({"field":"Description","type":24,"datatype":2})" },
        { criterionOf ("Category", 14, 2, "ignored", { "a", "b" }), R"({"field":"Category","type":14,"datatype":2,"data":["a","b"]})" },
        { criterionOf ("Category", 15, 2, "", {}),              R"({"field":"Category","type":15,"datatype":2,"data":[]})" },
        { criterionOf ("Description", 0, 2, ""),                R"({"field":"Description","type":0,"datatype":2,"value":""})" },
        { criterionOf ("SampleRate", 3, 1, "48000", { "x" }),   R"({"field":"SampleRate","type":3,"datatype":1,"value":"48000"})" },
    };

    // The expected text is parsed and printed again, so its spacing does not matter. Property
    // order still does, since the printed strings are compared.
    for (const auto& c : cases)
        EXPECT_EQ (juce::JSON::toString (c.c->toVar(), true), juce::JSON::toString (juce::JSON::parse (c.json), true));
}

TEST (SearchCriterion, ReadingTheVarFormBackGivesTheSameCriterion)
{
    // Each entry leaves the operand its type does not write empty; a filled one would be lost on
    // the way and fail the comparison. "b, c" holds a comma, so it comes back whole only if data
    // is kept as separate array items and not as joined text.
    const SearchCriterion::Ptr written[] = {
        criterionOf ("Description", 8, 2, "door"),
        criterionOf ("Description", 0, 2, ""),
        criterionOf ("Category", 14, 2, "", { "a", "b, c" }),
        criterionOf ("Category", 15, 2, "", { "x" }),
        criterionOf ("Description", 24, 2, ""),
        criterionOf ("SampleRate", 5, 1, "44100"),
        criterionOf ("Flag", 12, 0, "1"),
    };

    juce::Array<juce::var> vars;
    for (const auto& c : written)
        vars.add (c->toVar());

    // Through JSON text too, as saved searches and requests keep them.
    const auto read = searchCriteriaFromVar (juce::JSON::parse (juce::JSON::toString (vars)));
    // Must stop the test on a mismatch, because the loop below uses the read size to index the
    // written array.
    ASSERT_EQ (read.size(), (int) std::size (written));

    for (int i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ (read[i]->field, written[i]->field) << i;
        EXPECT_EQ (read[i]->type, written[i]->type) << i;
        EXPECT_EQ (read[i]->datatype, written[i]->datatype) << i;
        EXPECT_EQ (read[i]->value, written[i]->value) << i;
        EXPECT_EQ (read[i]->data, written[i]->data) << i;
    }
}
