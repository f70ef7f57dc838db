/*
 * Evaluates Lua expressions against qlname.make and ucol.compare and compares their text form with
 * an expected string. The rows of a table run in order on one state. StdlibTestState::value turns
 * an error into text starting with "raised: ", so refusals stand beside normal results.
 */
#include "StdlibTestState.h"

#include "../host/ScriptingTestSupport.h"
#include "scripting/stdlib/text/LuaCollator.h"

namespace
{
TEST (LuaNaming, MakeBuildsANameFromTheSchemeAndRefusesBadArguments)
{
    StdlibTestState lua;
    // The limit cuts the finished name, so 'Thunder' at 4 gives "Thun". An illegal colon is
    // dropped unless the fourth argument is false, and a scheme whose only field is absent gives
    // nil, not an empty name.
    const std::pair<const char*, const char*> cases[] = {
        { "qlname.make('<Filename:1>_<Pitch:1>', 64, { Filename = 'Door Slam.L.wav', Pitch = 1 })", "Door Slam_" },
        { "qlname.make('<Description>', 4, { Description = 'Thunder' })",     "Thun" },
        { "qlname.make('<Description>', 64, { Description = 'a:b' })",       "ab" },
        { "qlname.make('<Description>', 64, { Description = 'a:b' }, false)", "a:b" },
        { "qlname.make('<Description>', 64, {})",                            "nil" },
        { "qlname.make('<Filename:1>', 0, { Filename = 'x' })",              "raised: zero filename limit" },
        { "qlname.make('<Filename:1>', 10, 'Filename')",                     "raised: Pass in the metadata as a table" },
        { "qlname.make('<Filename:1>', 10)",                                 "raised: Syntax error : make(scheme,filelimit,metadata,[stripIllegals])" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;
}

using LuaCollatorFixture = qltest::ScriptingFixture;

TEST_F (LuaCollatorFixture, CompareIsFalseForEqualTextsAndFollowsANamedLocale)
{
    app->setLanguage ("en");
    StdlibTestState lua;
    registerLuaCollator (lua);
    // The bytes 195 164 are a-umlaut in UTF-8: Swedish sorts it after z, German beside a, so the
    // answer against 'b' flips with the locale. A plain byte comparison would fail the 'apple'
    // row, as 'B' (66) comes before 'a' (97).
    const std::pair<const char*, const char*> cases[] = {
        { "ucol.compare('door', 'door')",                  "false" },
        { "ucol.compare('apple', 'Banana')",               "true" },
        { "ucol.compare('Banana', 'apple')",               "false" },
        { "ucol.compare('\\195\\164', 'b', 'sv')",         "false" },
        { "ucol.compare('\\195\\164', 'b', 'de')",         "true" },
        { "ucol.compare('a')",                             "raised: invalid parameters" },
        { "getLangCode()",                                 "en" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;
}
}
