/*
 * Checks how database and field names are sorted by an order saved in the application's
 * preferences tree. Names in the saved order come first and the others follow alphabetically, with
 * a special place for the RAM database. The helpers change the shared tree, so a test that saves
 * an order also removes it at the end, and one that needs none removes it first.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "widgets/lists/ListOrdering.h"

namespace
{
void setOrderTree (const juce::Identifier& type, std::initializer_list<const char*> names)
{
    const auto app = QLApplication::getInstance();
    auto& prefs = app->v5Prefs;
    // Drops an earlier order of the same type, so that a lookup by type cannot find the old one
    // first. If there is none, the lookup gives an invalid tree and nothing is removed.
    prefs.removeChild (prefs.getChildWithName (type), nullptr);

    juce::ValueTree order (type);
    for (auto* name : names)
        order.appendChild (juce::ValueTree ("item", { { "source", name } }), nullptr);
    prefs.appendChild (order, nullptr);
}

void removeOrderTree (const juce::Identifier& type)
{
    const auto app = QLApplication::getInstance();
    auto& prefs = app->v5Prefs;
    prefs.removeChild (prefs.getChildWithName (type), nullptr);
}
}

TEST (ListOrdering, DatabaseNamesFollowTheSavedOrderAndTheRestFollowInStringOrder)
{
    const auto app = QLApplication::getInstance();   // keeps the order trees for the test
    setOrderTree ("dbOrder", { "Zed", "Music" });
    auto names = std::make_shared<juce::StringArray> (juce::StringArray { "beta", "Music", "alpha", "Zed" });

    const auto sorted = sortByDatabaseOrder (names);
    // With a saved order the result is a new list; without one, as the next test shows, the
    // caller's own list is returned.
    EXPECT_NE (sorted.get(), names.get());
    EXPECT_EQ (sorted->joinIntoString (","), "Zed,Music,alpha,beta");

    removeOrderTree ("dbOrder");
}

TEST (ListOrdering, WithoutASavedDatabaseOrderTheSameListComesBack)
{
    removeOrderTree ("dbOrder");
    auto names = std::make_shared<juce::StringArray> (juce::StringArray { "b", "a" });
    EXPECT_EQ (sortByDatabaseOrder (names).get(), names.get());
    // A null list is passed through as null.
    EXPECT_EQ (sortByDatabaseOrder (nullptr), nullptr);
}

TEST (ListOrdering, FieldNamesFollowTheSavedOrderOrKeepTheirOwnWithoutOne)
{
    const auto app = QLApplication::getInstance();
    removeOrderTree ("fieldOrder");
    const juce::StringArray fields { "Library", "Category", "Description" };
    EXPECT_EQ (sortByFieldOrder (fields)->joinIntoString (","), "Library,Category,Description");

    setOrderTree ("fieldOrder", { "Description" });
    // Once any order is saved, the names outside it lose their own order: Category now comes
    // before Library, although the input has them the other way round.
    EXPECT_EQ (sortByFieldOrder (fields)->joinIntoString (","), "Description,Category,Library");
    removeOrderTree ("fieldOrder");
}

TEST (ListOrdering, FieldNamesInTheOrderComeFirstAndTheOthersFollowAlphabetically)
{
    const auto app = QLApplication::getInstance();
    setOrderTree ("fieldOrder", { "Description", "Category" });
    EXPECT_EQ (sortByFieldOrder ({ "Category", "Zeta", "Description", "Alpha" })->joinIntoString (","),
               "Description,Category,Alpha,Zeta");
    // None of these names is in the saved order, and the repeated Zeta is kept.
    EXPECT_EQ (sortByFieldOrder ({ "Zeta", "Alpha", "Zeta" })->joinIntoString (","), "Alpha,Zeta,Zeta");
    removeOrderTree ("fieldOrder");
}

TEST (ListOrdering, AnUnplacedRamDatabaseGoesFirstWhateverTheInputOrderAndAPlacedOneKeepsItsPlace)
{
    const auto app = QLApplication::getInstance();
    struct Case { std::initializer_list<const char*> order; juce::StringArray input; const char* sorted; };
    // The same names come in several arrangements because a comparison that is inconsistent for
    // some pairs can still sort one arrangement correctly. The RAM database leads only while the
    // saved order does not name it; in the last two cases it is placed second and stays there.
    const Case cases[] = {
        { { "Music" }, { "beta", "RAM DB", "Music", "alpha" }, "RAM DB,Music,alpha,beta" },
        { { "Music" }, { "Music", "alpha", "beta", "RAM DB" }, "RAM DB,Music,alpha,beta" },
        { { "Music" }, { "RAM DB", "beta", "alpha", "Music" }, "RAM DB,Music,alpha,beta" },
        { { "Music", "RAM DB" }, { "RAM DB", "beta", "Music" }, "Music,RAM DB,beta" },
        { { "Music", "RAM DB" }, { "beta", "Music", "RAM DB" }, "Music,RAM DB,beta" },
    };
    for (auto& c : cases)
    {
        setOrderTree ("dbOrder", c.order);
        const auto sorted = sortByDatabaseOrder (std::make_shared<juce::StringArray> (c.input));
        EXPECT_EQ (sorted->joinIntoString (","), c.sorted) << c.input.joinIntoString (",");
    }
    removeOrderTree ("dbOrder");
}
