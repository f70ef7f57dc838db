/*
 * Checks how typed text is matched against stored facet values and playlist names, and which value
 * lists the controller returns for a whole library. The fixture fills one facet with six values
 * before each test, and the tests then query that same controller. suggestFacetValues and
 * getSuggestions answer the same question in two shapes, a dictionary holding an array per facet
 * and a tree, so the limit of twenty and the empty results are checked on both.
 */
#include "LibraryFixture.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

using namespace qltest;

namespace
{
class SuggestionTests : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();

        for (auto* value : { "Bells", "Doorbell", "Bell Tower", "Tower Clock", "Wind", "Élan" })
            addFacetValue ("Category", juce::String::fromUTF8 (value));
    }

    // Sorts what the controller suggests, so that callers compare which values match and not their
    // order. A null result becomes an empty list, which is how the cases without a match compare
    // equal.
    juce::StringArray suggested (const juce::String& typed, const juce::String& facet)
    {
        auto result = controller->suggestFacetValues (typed);

        if (result == nullptr)
            return {};

        const QLCFDictionary facets ((CFDictionaryRef) CFRetain (result->getValue ("facets")));
        auto values = QLCFArray ((CFArrayRef) facets.getValue (facet)).toStringArray();
        values.sort (false);
        return values;
    }
};

TEST_F (SuggestionTests, EveryTypedWordMustOccurInTheValue)
{
    struct Case { const char* typed; std::vector<const char*> expected; };
    // In the second case Bells and Doorbell lack "tower" and Tower Clock lacks "bell", so one
    // value is left.
    const Case cases[] = {
        { "bell",        { "Bells", "Doorbell", "Bell Tower" } },
        { "bell tower",  { "Bell Tower" } },
        { "TOWER  bell", { "Bell Tower" } },     // two blanks: the empty word matches everything
        { "\"bell t\"",  {} },                   // quotes stay part of the word
        { "é",           { "Élan" } },           // case folding beyond ASCII
        { "xyz",         {} },
    };

    for (const auto& c : cases)
    {
        juce::StringArray expected;

        for (auto* value : c.expected)
            expected.add (juce::String::fromUTF8 (value));

        expected.sort (false);
        EXPECT_EQ (suggested (juce::String::fromUTF8 (c.typed), "Category"), expected) << c.typed;
    }
}

TEST_F (SuggestionTests, AtMostTwentyValuesPerFacet)
{
    // Twenty-five candidates against a limit of twenty: five must be dropped, for the facet in
    // both shapes and for the playlists further down.
    for (int i = 0; i < 25; ++i)
        addFacetValue ("Keywords", "bell " + juce::String (i));

    EXPECT_EQ (suggested ("bell", "Keywords").size(), 20);

    const auto tree = controller->getSuggestions ("bell");
    const auto keywords = tree.getChildWithName ("facets").getChildWithProperty ("field", "Keywords");
    EXPECT_EQ (keywords.getNumChildren(), 20);

    for (int i = 0; i < 25; ++i)
        controller->createPlaylist ("Bell list " + juce::String (i));
    EXPECT_EQ (controller->getSuggestions ("bell").getChildWithName ("playlists").getNumChildren(), 20);
}

TEST_F (SuggestionTests, SuggestionTreeListsPlaylistsThenFacets)
{
    controller->createPlaylist ("Bell Hits");
    controller->createPlaylist ("Other");

    const auto tree = controller->getSuggestions ("bell");
    ASSERT_TRUE (tree.isValid());
    ASSERT_EQ (tree.getNumChildren(), 2);

    const auto playlists = tree.getChild (0);
    EXPECT_EQ (playlists.getType().toString(), "playlists");
    ASSERT_EQ (playlists.getNumChildren(), 1);
    EXPECT_EQ (playlists.getChild (0)["name"].toString(), "Bell Hits");
    EXPECT_EQ ((int) playlists.getChild (0)["recid"], 1);

    const auto facets = tree.getChild (1);
    EXPECT_EQ (facets.getNumChildren(), 1);
    EXPECT_EQ (facets.getChild (0)["field"].toString(), "Category");
    // The three are Bells, Doorbell and Bell Tower: a match may lie anywhere in the value.
    EXPECT_EQ (facets.getChild (0).getNumChildren(), 3);
    EXPECT_TRUE (facets.getChild (0).getChildWithProperty ("value", "Doorbell").isValid());
}

TEST_F (SuggestionTests, NothingTypedOrNothingFoundGivesEmptyValues)
{
    EXPECT_FALSE (controller->getSuggestions ("").isValid());
    EXPECT_EQ (controller->suggestFacetValues (""), nullptr);
    EXPECT_FALSE (controller->getSuggestions ("nomatch").isValid());
    EXPECT_EQ (controller->suggestFacetValues ("nomatch"), nullptr);

    // No library is opened on this controller, yet it must give the same empty results.
    QLSQLiteController closed;
    EXPECT_FALSE (closed.getSuggestions ("bell").isValid());
    EXPECT_EQ (closed.suggestFacetValues ("bell"), nullptr);
}

TEST_F (SuggestionTests, WordsSplitAtBlanksAndKeepQuotedStretches)
{
    // Each blank outside quotes ends a word, so two in a row leave an empty word between them.
    EXPECT_EQ (QLSQLiteController::suggestionWords ("a  b"), juce::StringArray ({ "a", "", "b" }));
    EXPECT_EQ (QLSQLiteController::suggestionWords ("\"a b\" c"), juce::StringArray ({ "\"a b\"", "c" }));
    EXPECT_TRUE (QLSQLiteController::suggestionWords ("").isEmpty());
}

TEST_F (SuggestionTests, ValueListsOfTheWholeLibrary)
{
    addRecord ({ { "recid", 1 }, { "Description", "b" } });
    addRecord ({ { "recid", 2 }, { "Description", "a" } });
    addRecord ({ { "recid", 3 } });

    // The facet was stored as "Category", so its name is found whatever its case.
    auto facet = controller->getFacetValuesForSearch ("category", {});
    ASSERT_NE (facet, nullptr);
    EXPECT_EQ (facet->size(), 6);
    EXPECT_TRUE (facet->contains ("Doorbell"));

    auto plain = controller->getFacetValuesForSearch ("Description", {});
    ASSERT_NE (plain, nullptr);
    // Record 3 has no Description and is stood for by "n/a", which comes before the sorted values
    // although "a" would sort ahead of it.
    EXPECT_EQ (*plain, juce::StringArray ({ "n/a", "a", "b" }));

    auto missing = controller->getFacetValuesForSearch ("Lyrics", {});
    ASSERT_NE (missing, nullptr);
    EXPECT_EQ (*missing, juce::StringArray ({ "n/a" }));
}

TEST_F (SuggestionTests, LocalisedCategoriesSortByTheirLanguage)
{
    int id = 0;

    for (auto* value : { "Zug", "Öl", "Apfel", "Ofen", "Äpfel" })
        addRecord ({ { "recid", ++id }, { "Category_de", juce::String::fromUTF8 (value) } });

    // Sorted by code point, Äpfel and Öl would come after Zug. All five records have a value, so
    // no "n/a" is expected.
    auto values = controller->getFacetValuesForSearch ("Category_de", {});
    ASSERT_NE (values, nullptr);
    const juce::StringArray expected { juce::String ("Apfel"), juce::String::fromUTF8 ("Äpfel"), juce::String ("Ofen"),
                                       juce::String::fromUTF8 ("Öl"), juce::String ("Zug") };
    EXPECT_EQ (*values, expected);
}
}
