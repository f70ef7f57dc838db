/*
 * Checks that a display list can be installed in place of the desktop's for one scope, and that a
 * point is matched to a display.
 */
#include "QLTestSupport.h"

#include "platform/displays/QLDisplays.h"

namespace
{
TEST (QLDisplays, AnInstalledListStandsInForTheDesktopsUntilItIsRemoved)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();
    const auto framework = QLDisplays::current();
    ASSERT_FALSE (framework.empty());

    {
        QLScopedDisplays displays ({ { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } } });
        ASSERT_EQ (QLDisplays::current().size(), 1u);
        EXPECT_EQ (QLDisplays::current()[0].userArea, juce::Rectangle<int> (0, 0, 1920, 1040));
    }

    ASSERT_EQ (QLDisplays::current().size(), framework.size());
    EXPECT_EQ (QLDisplays::current()[0].totalArea, framework[0].totalArea);
}

TEST (QLDisplays, APointFindsTheDisplayHoldingItElseTheNearestCentre)
{
    // Right and bottom edges are exclusive: x 1919 is on the first display, 1920 on the second.
    // The point (2500, 5000) is on neither and goes to the second, whose centre (2560, 512) is
    // nearer than (960, 540).
    const std::vector<QLDisplayArea> displays { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } },
                                                { { 1920, 0, 1280, 1024 }, { 1920, 0, 1280, 1024 } } };
    const std::pair<juce::Point<int>, int> cases[] = {
        { { 0, 0 }, 0 },          { { 1919, 1079 }, 0 }, { { 1920, 0 }, 1 },
        { { -5000, -5000 }, 0 },  { { 9000, 500 }, 1 },   { { 2500, 5000 }, 1 },
    };

    for (auto& [point, index] : cases)
        EXPECT_EQ (QLDisplays::findFor (displays, point), &displays[(size_t) index]) << point.toString();

    EXPECT_EQ (QLDisplays::findFor ({}, { 0, 0 }), nullptr);
}
}
