#include "../ControllerTestSupport.h"

namespace qltest
{
using RunSearch = ControllerFixture;

// A void request (no pill left) lists the whole library: this one, without a library connection
// to list from, keeps the list it has rather than emptying it.
TEST_F (RunSearch, AVoidRequestListsTheWholeLibraryAndAnyOtherBecomesTheCurrentOne)
{
    auto& c = controller();
    c.runSearch (juce::JSON::parse (R"({"terms":[{"term":"rain"}]})"), juce::var());   // no database: nothing

    auto db = listOf ({ 1, 2 });
    c.setCurrentDatabase (db);
    c.runSearch (juce::var(), juce::Array<juce::var>());
    EXPECT_EQ (db->results, (std::vector<int> { 1, 2 }));

    LogCapture log;
    const auto filters = juce::JSON::parse (R"([{"term":"rain"}])");
    c.runSearch (juce::JSON::parse (R"({"terms":[{"term":"rain"}]})"), filters);
    EXPECT_TRUE (log.contains ("Search:{"));
    EXPECT_EQ (db->getCurrentComponents(), filters);
}
}
