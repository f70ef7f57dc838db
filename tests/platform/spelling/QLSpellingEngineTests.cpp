#include "QLTestSupport.h"

#include "platform/spelling/QLSpellingEngine.h"

namespace
{
/** A folder with a tiny lexicon of its own. */
struct TinyLexicon
{
    qltest::TempFolder folder;

    TinyLexicon()
    {
        folder.get().getChildFile ("tiny.aff").replaceWithText ("SET UTF-8\nTRY esiantrolcdugmfphbyvkw\n");
        folder.get().getChildFile ("tiny.dic").replaceWithText (juce::String (juce::CharPointer_UTF8 ("6\ncat\nthe\nthen\nten\ntea\ncaf\xc3\xa9\n")));
    }
};

TEST (QLSpellingEngine, SuggestsTheEnginesFirstCorrectionThenTheRestSorted)
{
    TinyLexicon lexicon;
    QLSpellingEngine engine (juce::Array<juce::File> { lexicon.folder.get() });
    ASSERT_TRUE (engine.hasLexicon());

    EXPECT_TRUE (engine.isCorrect ("cat"));
    EXPECT_TRUE (engine.isCorrect (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    EXPECT_FALSE (engine.isCorrect ("teh"));

    const auto suggestions = engine.getSuggestions ("teh");
    ASSERT_FALSE (suggestions.isEmpty());
    EXPECT_EQ (suggestions[0], "the");
    auto rest = suggestions;
    rest.remove (0);
    auto sorted = rest;
    sorted.sort (true);
    EXPECT_EQ (rest, sorted);
    EXPECT_EQ (suggestions.size(), juce::StringArray (suggestions).size());
    EXPECT_EQ (engine.getBestReplacement ("teh"), "the");

    EXPECT_TRUE (engine.getSuggestions ("cat").isEmpty());
    EXPECT_TRUE (engine.getSuggestions ("").isEmpty());
}

TEST (QLSpellingEngine, WithoutALexiconEverythingIsEmpty)
{
    qltest::TempFolder empty;
    empty.get().getChildFile ("lonely.aff").replaceWithText ("SET UTF-8\n");   // no .dic beside it
    QLSpellingEngine engine (juce::Array<juce::File> { empty.get(), empty.get().getChildFile ("missing") });
    EXPECT_FALSE (engine.hasLexicon());
    EXPECT_FALSE (engine.isCorrect ("cat"));
    EXPECT_TRUE (engine.getSuggestions ("teh").isEmpty());
    EXPECT_EQ (engine.getBestReplacement ("teh"), "");
}
}
