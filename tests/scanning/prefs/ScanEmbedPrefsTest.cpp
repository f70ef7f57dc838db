/*
 * Tests the preferences page with the scan and embed switches: its order, its binding to a
 * ValueTree, the defaults of a fresh installation and its layout. The page takes the tree it edits
 * as an argument, so most tests give it a bare one, and just the defaults test uses the
 * application's own. The fixture still starts the application in a temporary support folder, which
 * keeps the user's real preferences out of reach.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "scanning/prefs/QLScanEmbedPrefs.h"

namespace
{
struct ScanEmbedPrefsTest : public ::testing::Test
{
    qltest::TempFolder support;
    QLApplication::Ptr app;

    ScanEmbedPrefsTest()
    {
        qltest::prepareXServer();
        // The folder must be redirected before getInstance, or the application could load its
        // preferences from the normal place.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~ScanEmbedPrefsTest() override
    {
        // The reverse of the set-up: the application is released while its folder is still
        // redirected. The folder itself is declared first and therefore deleted last.
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }
};

struct Expected
{
    const char* text;
    const char* key;
    const char* label;
};

// The rows are in display order and are matched to the page by index. The key is the property a
// switch edits; the label is the component name of its explanation, not its text.
const Expected expectedSwitches[] = {
    { "FLAC EXTENDED EMBEDDING", "flacInterop", "flacLabel" },
    { "CANTAR MODE GROUPING", "cantarMode", "cantarLabel" },
    { "COMMIT FERRITE REGIONS BACK TO FILE", "commitRegions", "ferriteHelp" },
    { "SCAN GEOLOCATION FROM ASSIGNED PICTURES", "scanGeo", "geoHelp" },
    { "EMBED GEOLOCATION INTO SOUND FILES", "embedGeo", "embedHelp" },
    { "READ SHOOTDATE WHEN ASSIGNING PICTURES", "scanShootDate", "shootHelp" },
};

TEST_F (ScanEmbedPrefsTest, SixSwitchesInDisplayOrderAreBoundBothWaysToTheirPreferences)
{
    juce::ValueTree prefs ("v5Prefs");
    QLScanEmbedPrefs page (prefs);
    const auto switches = page.getSwitches();
    const auto labels = page.getLabels();
    // Stops the test here if the count is wrong, because the loop indexes both lists up to 5.
    ASSERT_EQ (switches.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        const auto& expected = expectedSwitches[i];
        EXPECT_EQ (switches[i]->getButtonText(), expected.text);
        EXPECT_EQ (labels[i]->getName(), expected.label);

        // The synchronous notification makes the change reach the tree before the next line reads
        // it.
        switches[i]->setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE ((bool) prefs[expected.key]) << expected.key;
        // The property is true at this point. It goes to false first because a ValueTree sends no
        // message when a value is set to what it already is.
        prefs.setProperty (expected.key, false, nullptr);
        EXPECT_FALSE (switches[i]->getToggleState()) << expected.key;
        prefs.setProperty (expected.key, true, nullptr);
        EXPECT_TRUE (switches[i]->getToggleState()) << expected.key;
    }
    EXPECT_TRUE (labels[1]->getText().contains ("_1 nomenclature\rThis conflicts"));
    // Cantar is made first, so it comes first in the focus order.
    EXPECT_LT (page.getIndexOfChildComponent (switches[1]), page.getIndexOfChildComponent (switches[0]));
}

TEST_F (ScanEmbedPrefsTest, AFreshPreferencesFileTurnsOnOnlyFlacAndShootDate)
{
    // The support folder is new and empty, so what this tree holds are the defaults.
    QLScanEmbedPrefs page (app->v5Prefs);
    juce::StringArray on;
    for (auto* toggle : page.getSwitches())
        if (toggle->getToggleState())
            on.add (toggle->getButtonText());
    EXPECT_EQ (on.joinIntoString (","), "FLAC EXTENDED EMBEDDING,READ SHOOTDATE WHEN ASSIGNING PICTURES");
}

TEST_F (ScanEmbedPrefsTest, ThePageIsItsLayoutPlusFortyHighAtAnyWidth)
{
    juce::ValueTree prefs ("v5Prefs");
    QLScanEmbedPrefs page (prefs);
    // Six switches of 25, the explanations and their bottom margins; the column starts 40 down.
    const int column = 6 * 25 + (45 + 55 + 35 + 35 + 35 + 35) + (5 + 5 + 5 + 5 + 0 + 25);
    // The sum is 150 + 240 + 45 = 435, so the page is 475 high. The height of 10 passed in is
    // replaced by the page's own, and a narrower page does not grow taller.
    for (int width : { 800, 400 })
    {
        page.setSize (width, 10);
        EXPECT_EQ (page.getHeight(), column + 40) << width;
    }
    // These bounds belong to the last width of the loop, 400. The label starts where the switch
    // ends, at 40 + 25 = 65.
    EXPECT_EQ (page.getSwitches()[0]->getBounds(), juce::Rectangle<int> (15, 40, 400 - 30, 25));
    EXPECT_EQ (page.getLabels()[0]->getBounds(), juce::Rectangle<int> (35, 65, 400 - 50, 45));

    page.setSize (700, 10);
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        // The Graphics object ends with this block, so drawing is complete before a pixel is read.
        juce::Graphics g (image);
        page.paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (300, 2), juce::Colour (0xff5b5b5e));

    if (const auto out = juce::SystemStats::getEnvironmentVariable ("QL_RENDER_DIR", {}); out.isNotEmpty())
    {
        juce::File file (juce::File (out).getChildFile ("scanembed.png"));
        // FileOutputStream appends to an existing file, so an older picture has to go first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}

} // namespace
