/*
 * Checks text handling that depends on Unicode and language: the LIKE operator once
 * registerUnicodeLike has been applied to a connection, and the sorting of lists by
 * QLLocaleManager. LIKE is tested through whole SQL expressions in an in-memory database, so
 * wildcards, ESCAPE and null behave as in a real query.
 */
#include "QLTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/QLUnicodeLike.h"
#include "tags/locale/QLLocaleManager.h"

#include <boost/make_shared.hpp>

TEST (UnicodeLikeTests, FoldsCaseAcrossUnicodeAndKeepsWildcards)
{
    auto db = boost::make_shared<QLSQLite>();
    ASSERT_EQ (db->openInMemory(), "");
    // SQL functions are registered per connection, so this must come before the expressions run.
    // SQLite's own LIKE folds ASCII letters only and would give 0 for 'Élan' like 'élan'.
    ASSERT_EQ (registerUnicodeLike (db->getHandle()), 0);

    struct Case { const char* expression; const char* expected; };
    const Case cases[] = {
        { "select 'Élan' like 'élan'",                 "1" },
        { "select 'ÉLAN VITAL' like '%élan%'",         "1" },
        { "select 'STRASSE' like 'straße'",            "1" },
        { "select 'abc' like 'a_c'",                   "1" },
        { "select 'abc' like 'a%'",                    "1" },
        { "select 'abc' like '%b'",                    "0" },
        { "select 'abc' like 'abcd'",                  "0" },
        { "select '' like '%'",                        "1" },
        { "select 'a%c' like 'a\\%c' escape '\\'",     "1" },
        { "select 'abc' like 'a\\%c' escape '\\'",     "0" },
        { "select 'Ünïcödé' like '_nïcödé'",           "1" },
        { "select null like 'a'",                      "" },
    };

    for (const auto& c : cases)
    {
        auto statement = db->prepare (juce::String::fromUTF8 (c.expression));
        ASSERT_NE (statement, nullptr) << c.expression;
        // LIKE with a null operand yields null, which reads here as an empty string and not as
        // "0".
        EXPECT_EQ (sqliteRowGetString (statement->executeAndFetchRow(), 0), c.expected) << c.expression;
    }
}

TEST (LocaleManagerTests, SortsByTheRulesOfTheLanguage)
{
    const auto list = [] (std::initializer_list<const char*> texts)
    {
        juce::StringArray strings;

        for (auto* text : texts)
            strings.add (juce::String::fromUTF8 (text));

        return strings;
    };

    auto german = list ({ "Zug", "Öl", "Apfel", "Ofen", "Äpfel" });
    // The list passed in is itself reordered; the return value is not needed here.
    QLLocaleManager::getInstance()->getCollator (german, "de");
    EXPECT_EQ (german, list ({ "Apfel", "Äpfel", "Ofen", "Öl", "Zug" }));

    // Swedish puts Ä and Ö after Z.
    auto swedish = list ({ "Öl", "Zug", "Apfel" });
    QLLocaleManager::getInstance()->getCollator (swedish, "sv");
    EXPECT_EQ (swedish, list ({ "Apfel", "Zug", "Öl" }));

    EXPECT_EQ (QLLocaleManager::getInstance(), QLLocaleManager::getInstance());
}
