/*
 * Checks the region label of the HTTP audition page: which text it shows for a stored code, how it
 * follows the preference while the page is open, and where the layout puts it. The fixture gives
 * the application a temporary support folder. Pages share one region table, held by count, which
 * goes away with the last page.
 */
#include "QLTestSupport.h"

#include "app/services/QLApplication.h"
#include "network/services/QLHTTPAuditionPrefs.h"
#include "widgets/services/QLS3RegionNames.h"

#include <memory>

namespace
{
struct HTTPPageFixture : ::testing::Test
{
    HTTPPageFixture()
    {
        qltest::prepareXServer();
        // Set before the instance is asked for, so that an application built by that call starts
        // out in the temporary folder.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~HTTPPageFixture() override
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Looks through the direct children by component name. Null means either that no child has the
    // name or that the one found is not a label.
    static juce::Label* child (juce::Component& page, const juce::String& name)
    {
        for (auto* c : page.getChildren())
            if (c->getName() == name)
                return dynamic_cast<juce::Label*> (c);
        return nullptr;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support;
    QLApplication::Ptr app;
};

struct HTTPRegionLabelCounter : juce::Label::Listener
{
    void labelTextChanged (juce::Label*) override  { ++changes; }
    int changes = 0;
};

using HTTPAuditionPage = HTTPPageFixture;

TEST_F (HTTPAuditionPage, RegionLabelShowsTheStoredCodeThroughTheRegionTable)
{
    // A known code gets its description, and an empty or absent one shows the default region. The
    // match is exact: other case or a leading space leaves the text as stored.
    const struct { juce::var stored; const char* shown; } cases[] = {
        { juce::var(), "us-east-1 (N. Virginia)" },   // absent
        { "", "us-east-1 (N. Virginia)" },
        { "eu-west-1", "eu-west-1 (EU)" },
        { "EU", "EU" },
        { "US-EAST-1", "US-EAST-1" },
        { " us-east-1", " us-east-1" },
    };
    for (const auto& c : cases)
    {
        // A void entry stands for a preference that is absent, which is a different state from one
        // stored as an empty string.
        if (c.stored.isVoid())
            app->v5Prefs.removeProperty ("s3region", nullptr);
        else
            app->v5Prefs.setProperty ("s3region", c.stored, nullptr);

        QLHTTPAuditionPrefs page;
        auto* region = child (page, "region");
        ASSERT_NE (region, nullptr);
        EXPECT_EQ (region->getText(), juce::String (c.shown)) << c.stored.toString();
    }
}

TEST_F (HTTPAuditionPage, RegionFollowsThePreferenceWithoutNotifying)
{
    QLHTTPAuditionPrefs page;
    auto* caption = child (page, "regionLabel");
    auto* region = child (page, "region");
    ASSERT_NE (caption, nullptr);
    ASSERT_NE (region, nullptr);
    EXPECT_EQ (caption->getText(), "S3 REGION:");

    HTTPRegionLabelCounter counter;
    region->addListener (&counter);
    app->v5Prefs.setProperty ("s3region", "sa-east-1", nullptr);
    EXPECT_EQ (region->getText(), juce::String::fromUTF8 ("sa-east-1 (South America (S\xc3\xa3o Paulo))"));
    app->v5Prefs.setProperty ("s3region", "", nullptr);
    EXPECT_EQ (region->getText(), "us-east-1 (N. Virginia)");
    // The label changes without a notification, so following the preference does not look like an
    // edit to its listeners.
    EXPECT_EQ (counter.changes, 0);

    // Another property changes nothing; the label shows a code set by hand again when asked.
    region->setText ("x", juce::dontSendNotification);
    app->v5Prefs.setProperty ("s3bucket", "sounds", nullptr);
    EXPECT_EQ (region->getText(), "x");
    page.selectS3Region();
    EXPECT_EQ (region->getText(), "us-east-1 (N. Virginia)");
    // The counter is declared after the page and destroyed before it, so the label must let go of
    // it here.
    region->removeListener (&counter);
}

TEST_F (HTTPAuditionPage, PagesShareOneRegionTableThatGoesWithTheLast)
{
    ASSERT_EQ (QLS3RegionNames::getHolderCount(), 0);
    auto first = std::make_unique<QLHTTPAuditionPrefs>();
    const auto* table = QLS3RegionNames::getShared();
    auto second = std::make_unique<QLHTTPAuditionPrefs>();
    EXPECT_EQ (QLS3RegionNames::getHolderCount(), 2);
    EXPECT_EQ (QLS3RegionNames::getShared(), table);

    first.reset();
    EXPECT_EQ (QLS3RegionNames::getHolderCount(), 1);
    app->v5Prefs.setProperty ("s3region", "eu-west-3", nullptr);
    EXPECT_EQ (child (*second, "region")->getText(), "eu-west-3 (EU (Paris))");

    second.reset();
    EXPECT_EQ (QLS3RegionNames::getHolderCount(), 0);
    EXPECT_EQ (QLS3RegionNames::getShared(), nullptr);
}

TEST_F (HTTPAuditionPage, LayoutPlacesTheRegionRowAndMakesThePageItsHeightPlusOneHundred)
{
    QLHTTPAuditionPrefs page;
    int calls = 0;
    page.onResized = [&calls] { ++calls; };
    // The height of 50 is replaced by the page's own, 420 + 100 = 520. The region box starts where
    // its caption ends, at 15 + 150 = 165.
    page.setSize (1000, 50);

    // 40 at the top; the rows above the region row of the S3 group add up to 392.
    EXPECT_EQ (child (page, "regionLabel")->getBounds(), juce::Rectangle<int> (15, 432, 150, 25));
    EXPECT_EQ (child (page, "region")->getBounds(), juce::Rectangle<int> (165, 432, 225, 25));
    EXPECT_EQ (page.getHeight(), 420 + 100);
    EXPECT_GE (calls, 1);

    page.setSize (700, 900);   // the holder's height does not stick
    EXPECT_EQ (page.getHeight(), 520);
}
}
