#include "QLTestSupport.h"

#include "tags/services/QLLocaleManager.h"

namespace
{
TEST (QLLocaleManager, CollatesByTheLocalesRulesAndEqualTextsAreNotBefore)
{
    auto* manager = QLLocaleManager::getInstance();
    const juce::String aUmlaut = juce::CharPointer_UTF8 ("\xc3\xa4");
    EXPECT_TRUE (manager->collatesBefore (aUmlaut, "b", "de"));     // German sorts ä with a
    EXPECT_FALSE (manager->collatesBefore (aUmlaut, "b", "sv"));    // Swedish after z
    EXPECT_FALSE (manager->collatesBefore ("door", "door", "en"));
    EXPECT_TRUE (manager->collatesBefore ("door", "Door", "en"));
}

TEST (QLLocaleManager, PreferredLanguageIsCutToTheBareLanguageOnRequest)
{
    const auto full = QLLocaleManager::getPreferredLanguage (false);
    const auto bare = QLLocaleManager::getPreferredLanguage (true);
    EXPECT_TRUE (full.isNotEmpty());
    EXPECT_TRUE (full.startsWith (bare));
    EXPECT_FALSE (bare.containsAnyOf ("-_.@"));
}
}
