#include "../ControllerTestSupport.h"

namespace qltest
{
using RunSearch = ControllerFixture;

TEST_F (RunSearch, AVoidRequestEndsTheSearchAndAnyOtherBecomesTheCurrentOne)
{
    auto& c = controller();
    c.runSearch (juce::JSON::parse (R"({"terms":[{"term":"rain"}]})"), juce::var());   // no database: nothing

    auto db = listOf ({ 1, 2 });
    c.setCurrentDatabase (db);
    c.runSearch (juce::var(), juce::Array<juce::var>());
    EXPECT_TRUE (db->results.empty());

    LogCapture log;
    const auto filters = juce::JSON::parse (R"([{"term":"rain"}])");
    c.runSearch (juce::JSON::parse (R"({"terms":[{"term":"rain"}]})"), filters);
    EXPECT_TRUE (log.contains ("Search:{"));
    EXPECT_EQ (db->getCurrentComponents(), filters);
}
}
