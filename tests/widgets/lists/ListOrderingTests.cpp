#include "QLTestSupport.h"

#include "app/services/QLApplication.h"
#include "widgets/lists/ListOrdering.h"

namespace
{
void setOrderTree (const juce::Identifier& type, std::initializer_list<const char*> names)
{
    const auto app = QLApplication::getInstance();
    auto& prefs = app->v5Prefs;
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
    EXPECT_NE (sorted.get(), names.get());
    EXPECT_EQ (sorted->joinIntoString (","), "Zed,Music,alpha,beta");

    removeOrderTree ("dbOrder");
}

TEST (ListOrdering, WithoutASavedDatabaseOrderTheSameListComesBack)
{
    removeOrderTree ("dbOrder");
    auto names = std::make_shared<juce::StringArray> (juce::StringArray { "b", "a" });
    EXPECT_EQ (sortByDatabaseOrder (names).get(), names.get());
    EXPECT_EQ (sortByDatabaseOrder (nullptr), nullptr);
}

TEST (ListOrdering, FieldNamesFollowTheSavedOrderOrKeepTheirOwnWithoutOne)
{
    const auto app = QLApplication::getInstance();
    removeOrderTree ("fieldOrder");
    const juce::StringArray fields { "Library", "Category", "Description" };
    EXPECT_EQ (sortByFieldOrder (fields)->joinIntoString (","), "Library,Category,Description");

    setOrderTree ("fieldOrder", { "Description" });
    EXPECT_EQ (sortByFieldOrder (fields)->joinIntoString (","), "Description,Category,Library");
    removeOrderTree ("fieldOrder");
}
