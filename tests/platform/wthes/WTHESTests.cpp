/*
 * Writes a small lexicon file, opens sessions on it and walks the categories of a word or the
 * terms of a category. Every walk starts with a first call and goes on with next calls until one
 * returns no more than zero. The session number carries meaning: positive for full sessions,
 * negative for categories only, zero for a refused open.
 */
#include <QLTestSupport.h>

#include "platform/wthes/WTHES.h"

namespace
{
/** Walks one of the kit's first/next pairs to its end. */
template <typename First, typename Next>
juce::StringArray walk (WTHES_Session session, const char* name, First first, Next next)
{
    // The next call gets the session and the buffer but no name, so it depends on the first call
    // made before it. Results are cut to the buffer, which bounds the names a test lexicon can use
    // here.
    juce::StringArray found;
    char buffer[64];

    // A closed session ends the loop at the first call, so its walk gives an empty list.
    for (auto ok = first (session, name, buffer, (int) sizeof (buffer)); ok > 0; ok = next (session, buffer, (int) sizeof (buffer)))
        found.add (juce::String::fromUTF8 (buffer));

    return found;
}

juce::StringArray categoriesOf (WTHES_Session session, const char* word)
{
    return walk (session, word, WTHES_GetFirstCategory, WTHES_GetNextCategory);
}

juce::StringArray termsOf (WTHES_Session session, const char* category)
{
    return walk (session, category, WTHES_GetFirstTerm, WTHES_GetNextTerm);
}

// The folder must outlive every use of the returned file. "dog" has two entries to show that they
// are joined, and the last two lines are malformed on purpose: one has no keyword, the other no
// name.
juce::File writeLexicon (const qltest::TempFolder& folder)
{
    auto file = folder.child ("lexicon.txt");
    file.replaceWithText ("# test lexicon\n"
                          "word dog = hound, canine\n"
                          "word Rain = downpour\n"
                          "category hound = mutt, pooch\n"
                          "category canine = wolf\n"
                          "word dog = pet\n"
                          "not an entry\n"
                          "category = nameless\n");
    return file;
}
}

TEST (WTHES, GivesCategoriesAndTermsInLexiconOrder)
{
    qltest::TempFolder folder;
    const auto session = WTHES_OpenSession (writeLexicon (folder).getFullPathName().toRawUTF8(), false);
    ASSERT_GT (session, 0);

    // The later entry for "dog" is appended to the earlier one: hound and canine, then pet.
    EXPECT_EQ (categoriesOf (session, "dog").joinIntoString (","), "hound,canine,pet");
    EXPECT_EQ (categoriesOf (session, "DOG").joinIntoString (","), "hound,canine,pet");
    EXPECT_EQ (categoriesOf (session, "rain").joinIntoString (","), "downpour");
    EXPECT_EQ (termsOf (session, "hound").joinIntoString (","), "mutt,pooch");
    EXPECT_EQ (termsOf (session, "canine").joinIntoString (","), "wolf");
    EXPECT_TRUE (categoriesOf (session, "cat").isEmpty());
    // "pet" is a category of "dog" but has no category line of its own, so it has no terms.
    EXPECT_TRUE (termsOf (session, "pet").isEmpty());

    WTHES_CloseSession (session);
    EXPECT_TRUE (categoriesOf (session, "dog").isEmpty());
}

TEST (WTHES, CategoriesOnlySessionsAreNumberedBelowZero)
{
    qltest::TempFolder folder;
    const auto path = writeLexicon (folder).getFullPathName();
    const auto full = WTHES_OpenSession (path.toRawUTF8(), false);
    const auto categoriesOnly = WTHES_OpenSession (path.toRawUTF8(), true);

    EXPECT_GT (full, 0);
    // A check for success has to compare with zero, as a test for a positive number would reject
    // this session.
    EXPECT_LT (categoriesOnly, 0);
    EXPECT_EQ (categoriesOf (categoriesOnly, "dog").joinIntoString (","), "hound,canine,pet");

    WTHES_CloseSession (full);
    WTHES_CloseSession (categoriesOnly);
}

TEST (WTHES, RefusesMissingFilesAndUnknownSessionsAndCutsLongResults)
{
    qltest::TempFolder folder;
    EXPECT_EQ (WTHES_OpenSession (folder.child ("missing.txt").getFullPathName().toRawUTF8(), false), 0);
    // A relative path is refused, as is a null one.
    EXPECT_EQ (WTHES_OpenSession ("relative/lexicon.txt", false), 0);
    EXPECT_EQ (WTHES_OpenSession (nullptr, false), 0);

    // Filled without a terminator, so the string comparison below holds only if the call writes
    // its own zero.
    char buffer[4] = { 'x', 'x', 'x', 'x' };
    EXPECT_EQ (WTHES_GetFirstCategory (12345, "dog", buffer, sizeof (buffer)), 0);
    EXPECT_EQ (WTHES_GetNextTerm (12345, buffer, sizeof (buffer)), 0);

    const auto session = WTHES_OpenSession (writeLexicon (folder).getFullPathName().toRawUTF8(), false);
    // Four bytes hold three letters and the zero, so "hound" becomes "hou". The call still returns
    // 1, so the return value does not reveal the cut.
    ASSERT_EQ (WTHES_GetFirstCategory (session, "dog", buffer, sizeof (buffer)), 1);
    EXPECT_STREQ (buffer, "hou");
    WTHES_CloseSession (session);
}
