#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "network/QLHTTPAuditionPrefs.h"
#include "network/QLMappingPreferences.h"
#include "network/signing/QLSignature.h"
#include "widgets/s3regions/QLS3RegionNames.h"

#include <memory>

namespace
{
struct HTTPPageFixture : ::testing::Test
{
    HTTPPageFixture()
    {
        qltest::prepareXServer();
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~HTTPPageFixture() override
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    static juce::Label* child (juce::Component& page, const juce::String& name)
    {
        for (auto* c : page.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (c); label != nullptr && c->getName() == name)
                return label;
            if (auto* found = child (*c, name))
                return found;
        }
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
    EXPECT_EQ (counter.changes, 0);

    // Another property changes nothing; the label shows a code set by hand again when asked.
    region->setText ("x", juce::dontSendNotification);
    app->v5Prefs.setProperty ("s3bucket", "sounds", nullptr);
    EXPECT_EQ (region->getText(), "x");
    page.selectS3Region();
    EXPECT_EQ (region->getText(), "us-east-1 (N. Virginia)");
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
    page.setSize (1000, 50);

    // 40 at the top; the rows above the region row of the S3 group add up to 392.
    EXPECT_EQ (child (page, "regionLabel")->getBounds(), juce::Rectangle<int> (15, 432, 150, 25));
    EXPECT_EQ (child (page, "region")->getBounds(), juce::Rectangle<int> (165, 432, 225, 25));
    EXPECT_EQ (page.getHeight(), 420 + 100);
    EXPECT_GE (calls, 1);

    page.setSize (700, 900);   // the holder's height does not stick
    EXPECT_EQ (page.getHeight(), 520);
}

/** The S3 answers the page gets, recorded. */
struct RecordedS3
{
    RecordedS3()
    {
        QLSignature::setDefaultTransport ([this] (const QLSignature::HttpRequest& request)
        {
            urls.add (request.url);
            QLSignature::HttpReply reply;
            reply.status = 200;
            reply.text = request.url.contains ("?location") ? "<LocationConstraint>eu-west-1</LocationConstraint>"
                                                            : "<R><Buckets><Bucket><Name>first</Name></Bucket>"
                                                              "<Bucket><Name>second</Name></Bucket></Buckets></R>";
            return reply;
        });
    }
    ~RecordedS3()  { QLSignature::setDefaultTransport ({}); }
    juce::StringArray urls;
};

TEST_F (HTTPAuditionPage, ServerAddressIsKeptWithSchemeAndSlash)
{
    QLHTTPAuditionPrefs page;
    const struct { const char* typed; const char* stored; } cases[] = {
        { "host/files", "http://host/files/" }, { "/files", "http://files/" }, { "https://host", "https://host/" },
        { "ftp://host/x", "http://host/x/" }, { "http://a/", "http://a/" }, { "", "http://" },
    };
    for (const auto& c : cases)
    {
        app->v5Prefs.setProperty ("httpurl", c.typed, nullptr);
        EXPECT_EQ (app->v5Prefs.getProperty ("httpurl").toString(), juce::String (c.stored)) << c.typed;
    }
    EXPECT_EQ (child (page, "httpurl")->getText(), "http://");
}

TEST_F (HTTPAuditionPage, FormatsAccessIdAndTheNoHTTPChoice)
{
    app->v5Prefs.setProperty ("auditionext", "mp3", nullptr);
    app->v5Prefs.setProperty ("transferext", "flac", nullptr);
    QLHTTPAuditionPrefs page;
    EXPECT_EQ (page.auditionCombo.getText(), "mp3");
    EXPECT_EQ (page.transferCombo.getText(), "flac");
    EXPECT_TRUE (page.noHTTP.getToggleState());

    page.auditionCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (app->v5Prefs.getProperty ("auditionext").toString(), "ogg");
    page.auditionCombo.setSelectedId (1, juce::sendNotificationSync);
    page.transferCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (app->v5Prefs.hasProperty ("auditionext"));
    EXPECT_FALSE (app->v5Prefs.hasProperty ("transferext"));

    app->v5Prefs.setProperty ("s3accessID", "  AKID \t", nullptr);
    EXPECT_EQ (app->v5Prefs.getProperty ("s3accessID").toString(), "AKID");

    page.useS3.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) app->v5Prefs.getProperty ("useS3"));
    EXPECT_TRUE (page.s3Group.isEnabled());
    page.noHTTP.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) app->v5Prefs.getProperty ("useS3"));
    EXPECT_FALSE (page.s3Group.isEnabled());
}

TEST_F (HTTPAuditionPage, BucketsAreListedOnlyWithIdAndSecret)
{
    RecordedS3 s3;
    app->v5Prefs.setProperty ("s3bucket", "gone", nullptr);
    QLHTTPAuditionPrefs page;
    app->v5Prefs.setProperty ("s3accessID", "AKID", nullptr);
    EXPECT_TRUE (s3.urls.isEmpty());   // no secret yet
    EXPECT_EQ (page.bucketCombo.getNumItems(), 0);

    // Typing the secret stores it enciphered, shows dots, lists the buckets and, the stored one
    // being unlisted, takes the first and stores its region.
    page.secretField.showEditor();
    ASSERT_NE (page.secretField.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (page.secretField.getCurrentTextEditor()->getText(), "");
    page.secretField.getCurrentTextEditor()->setText (" s3cret ");
    page.secretField.hideEditor (false);
    EXPECT_EQ (QLHTTPAuditionPrefs::decodeSettingsTree (app->v5Prefs.getChildWithName ("s3secret")), "s3cret");
    EXPECT_FALSE (app->v5Prefs.toXmlString().contains ("s3cret"));
    EXPECT_EQ (page.secretField.getText(), juce::String::repeatedString (juce::String::charToString (0x25cf), 6));
    ASSERT_TRUE (qltest::waitUntil ([&] { return app->v5Prefs.getProperty ("s3region").toString() == "eu-west-1"; }));
    EXPECT_EQ (app->v5Prefs.getProperty ("s3bucket").toString(), "first");
    EXPECT_EQ (page.bucketCombo.getNumItems(), 2);
    EXPECT_TRUE (s3.urls[s3.urls.size() - 1].contains ("/first?location&"));
    EXPECT_EQ (child (page, "region")->getText(), "eu-west-1 (EU)");

    // An empty secret leaves the tree childless and the field empty; nothing more is asked.
    const int asked = s3.urls.size();
    page.secretField.showEditor();
    page.secretField.getCurrentTextEditor()->setText ("");
    page.secretField.hideEditor (false);
    EXPECT_EQ (app->v5Prefs.getChildWithName ("s3secret").getNumChildren(), 0);
    EXPECT_EQ (page.secretField.getText(), "");
    EXPECT_EQ (s3.urls.size(), asked);
}

TEST_F (HTTPAuditionPage, TheWebTokenIsKeptEnciphered)
{
    app->v5Prefs.setProperty ("httpToken", "legacy.jwt", nullptr);
    QLHTTPAuditionPrefs page;
    EXPECT_FALSE (app->v5Prefs.hasProperty ("httpToken"));
    EXPECT_EQ (QLHTTPAuditionPrefs::readAuditionToken(), "legacy.jwt");
    EXPECT_FALSE (app->v5Prefs.toXmlString().contains ("legacy.jwt"));
    EXPECT_EQ (page.jwtField.getText().length(), 10);
    EXPECT_FALSE (page.jwtField.getText().contains ("legacy"));

    page.jwtField.showEditor();
    EXPECT_EQ (page.jwtField.getCurrentTextEditor()->getText(), "");
    page.jwtField.getCurrentTextEditor()->setText ("new.token");
    page.jwtField.hideEditor (false);
    EXPECT_EQ (QLHTTPAuditionPrefs::readAuditionToken(), "new.token");
}

TEST_F (HTTPAuditionPage, NewMappingsComeFirst)
{
    QLHTTPAuditionPrefs page;
    auto mappings = app->v5Prefs.getChildWithName ("httpmappings");
    ASSERT_TRUE (mappings.isValid());
    juce::ValueTree old ("map");
    old.setProperty ("src", "/A", nullptr);
    mappings.appendChild (old, nullptr);
    page.mappingHolder->addMapping();
    ASSERT_EQ (mappings.getNumChildren(), 2);
    EXPECT_EQ (mappings.getChild (0).getProperty ("src").toString(), "Library");
    EXPECT_EQ (mappings.getChild (0).getProperty ("dest").toString(), "NewLibrary");

    app->v5Prefs.setProperty ("useHttpMappings", true, nullptr);
    page.setSize (1000, 50);
    EXPECT_EQ (page.mappingHolder->getHeight(), 70);
    EXPECT_EQ (page.mappingHolder->treeView.getNumRowsInTree(), 2);
}
}
