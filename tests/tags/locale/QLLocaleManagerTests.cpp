/*
 * Checks that texts are ordered by a locale's rules, that the preferred language is found and cut
 * to its bare code, and that language names come out in English. Most collation checks go through
 * the shared instance from getInstance(), while one builds a QLLocaleSorter by hand to reach the
 * state without a collator. Tests that depend on the preferred language replace it through a
 * scoped guard, because the override outlives the call that sets it. The last test has several
 * threads ask for the same locales at once.
 */
#include "QLTestSupport.h"

#include "platform/system/QLPreferredLanguages.h"
#include "tags/locale/QLLocaleManager.h"

#include <map>
#include <thread>

namespace
{
// The destructor clears the override rather than restoring an earlier one, so guards must follow
// one another and not nest: the end of an inner guard would also end the outer one.
struct ScopedPreferredLanguages
{
    explicit ScopedPreferredLanguages (std::vector<std::string> languages)  { qlSetPreferredLanguagesOverride (std::move (languages)); }
    ~ScopedPreferredLanguages()                                            { qlSetPreferredLanguagesOverride (std::nullopt); }
};

TEST (QLLocaleManager, CollatesByTheLocalesRulesAndEqualTextsAreNotBefore)
{
    auto* manager = QLLocaleManager::getInstance();
    // The bytes are the UTF-8 form of U+00E4. The explicit pointer type is needed because
    // juce::String reads a plain char pointer as ASCII.
    const juce::String aUmlaut = juce::CharPointer_UTF8 ("\xc3\xa4");
    EXPECT_TRUE (manager->collatesBefore (aUmlaut, "b", "de"));     // German sorts ä with a
    EXPECT_FALSE (manager->collatesBefore (aUmlaut, "b", "sv"));    // Swedish after z
    EXPECT_FALSE (manager->lessThan ("door", "door", "en"));
    // By code value 'D' (0x44) would precede 'd' (0x64), so this holds only if the collator's own
    // case order decides.
    EXPECT_TRUE (manager->lessThan ("door", "Door", "en"));
    EXPECT_EQ (manager->compare ("door", "door", "en"), 0);
    EXPECT_EQ (manager->compare ("b", "a", "en"), 1);
    EXPECT_EQ (manager->compare ("a", "b", "en"), -1);
}

TEST (QLLocaleManager, TextsDifferingOnlyOutsideTheBasicPlaneDoNotCompareEqual)
{
    // U+1F600 and U+2F600 share their low 16 bits: a conversion that kept one code unit per
    // character would make the two texts equal.
    const juce::String grin = juce::CharPointer_UTF8 ("x\xf0\x9f\x98\x80");
    const juce::String beam = juce::CharPointer_UTF8 ("x\xf0\xaf\x98\x80");
    EXPECT_NE (QLLocaleManager::getInstance()->compare (grin, beam, "en"), 0);
    EXPECT_EQ (QLLocaleManager::getInstance()->compare (grin, grin, "en"), 0);
}

TEST (QLLocaleManager, PreferredLanguageFollowsTheRuntimeAndIsCutToTheBareCode)
{
    {
        ScopedPreferredLanguages languages ({ "de_AT" });
        // With false the region stays, underscore included; with true the text ends before the
        // first separator, so "pt-BR_x" below gives "pt".
        EXPECT_EQ (QLLocaleManager::getPreferredLanguage (false), "de_AT");
        EXPECT_EQ (QLLocaleManager::getPreferredLanguage (true), "de");
    }
    {
        ScopedPreferredLanguages languages ({ "pt-BR_x" });
        EXPECT_EQ (QLLocaleManager::getPreferredLanguage (true), "pt");
    }
    {
        // An empty list falls back to "en". That differs from a list whose first entry is an empty
        // text, which the sorter test uses.
        ScopedPreferredLanguages none ({});
        EXPECT_EQ (QLLocaleManager::getPreferredLanguage (false), "en");
    }
}

TEST (QLPreferredLanguages, EnvironmentGivesTheFirstLanguageWithoutCodesetOrModifier)
{
    struct Case { std::map<std::string, std::string> environment; std::vector<std::string> expected; };
    const Case cases[] = {
        { { { "LANGUAGE", "fr_CA:fr:en" }, { "LANG", "de_DE.UTF-8" } },  { "fr_CA" } },
        { { { "LC_ALL", "de_AT.UTF-8@euro" }, { "LANG", "en_US" } },      { "de_AT" } },
        { { { "LC_MESSAGES", "sv_SE" }, { "LANG", "en_US" } },             { "sv_SE" } },
        { { { "LANG", "ja_JP.eucJP" } },                                     { "ja_JP" } },
        { { { "LANGUAGE", "" }, { "LANG", "C.UTF-8" } },                     {} },
        { { { "LC_ALL", "POSIX" } },                                         {} },
        { {},                                                                {} },
    };

    for (const auto& c : cases)
    {
        const auto languages = qlPreferredLanguagesFrom ([&] (const char* name) -> const char*
        {
            // A name that is absent gives null and one set to "" gives an empty text, as getenv
            // does. The returned pointer stays valid because it points into the case's own map.
            const auto found = c.environment.find (name);
            return found != c.environment.end() ? found->second.c_str() : nullptr;
        });
        EXPECT_EQ (languages, c.expected);
    }
}

TEST (QLLocaleManager, DisplayLanguageIsTheEnglishNameAndEmptyForAnUnknownCode)
{
    EXPECT_EQ (QLLocaleManager::getDisplayLanguage ("de"), "German");
    EXPECT_EQ (QLLocaleManager::getDisplayLanguage ("ja"), "Japanese");
    EXPECT_EQ (QLLocaleManager::getDisplayLanguage ("qqz"), "");
}

TEST (QLLocaleManager, RegionWrittenWithHyphenOrUnderscoreAreSeparateLocalesAndSortsOfFewTextsKeepThem)
{
    auto* manager = QLLocaleManager::getInstance();
    juce::StringArray empty, one { "x" };
    manager->sortStrings (empty, "de-AT");
    manager->sortStrings (one, "de_AT");
    EXPECT_TRUE (empty.isEmpty());
    EXPECT_EQ (one, juce::StringArray { "x" });

    juce::StringArray values { "b", "c", "a" };
    // Despite its name, this call sorts the given array in place.
    manager->getCollator (values, "de-AT");
    EXPECT_EQ (values, (juce::StringArray { "a", "b", "c" }));
}

TEST (QLLocaleSorter, WithoutACollatorEverythingIsEqualAndArraysStayAsTheyAre)
{
    // An empty first preferred language and no locale name: nothing to open.
    ScopedPreferredLanguages emptyFirst ({ "" });
    QLLocaleSorter sorter ({});
    EXPECT_FALSE (sorter.hasCollator());
    EXPECT_EQ (sorter.compare ("a", "b"), 0);

    juce::StringArray values { "c", "a", "b" };
    sorter.sort (values);
    EXPECT_EQ (values, (juce::StringArray { "c", "a", "b" }));
}

TEST (QLLocaleManager, FirstUseFromSeveralThreadsAtOnceMakesOneSorterPerLocale)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong { 0 };
    // The names repeat so that threads meet on the same first use: three ask for "fi", two each
    // for "cs" and "fi_FI", one for "cs_CZ".
    const char* locales[] = { "fi", "fi_FI", "cs", "fi", "cs_CZ", "fi", "cs", "fi_FI" };

    for (auto* locale : locales)
        threads.emplace_back ([&wrong, locale]
        {
            for (int i = 0; i < 200; ++i)
            {
                // Built unsorted on every pass; a reused array would already be in order and would
                // hide a sort that did nothing.
                juce::StringArray values { "b", "a", "c" };
                QLLocaleManager::getInstance()->sortStrings (values, locale);
                if (values != juce::StringArray { "a", "b", "c" } || QLLocaleManager::getInstance()->compare ("a", "b", locale) != -1)
                    ++wrong;
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (wrong.load(), 0);
}
}
