/*
 * Checks the shared branding store and the window bounds kept as a preference. The first test
 * reads names that were not added, then adds a path, two colours and help pages and reads them
 * back through the same instance. The second points the support folder at a temporary directory
 * before it fetches the application object, and takes the override back once the block that used
 * it has ended.
 */
#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"

#include <gtest/gtest.h>

namespace
{
    TEST (QLCustomization, UnknownNamesGiveEmptyResultsAndKnownOnesCopies)
    {
        auto custom = QLCustomization::getInstance();
        EXPECT_TRUE (custom->getPath ("scale").isEmpty());
        EXPECT_FALSE (custom->getImage ("play").isValid());
        EXPECT_EQ (custom->getCustomColour ("Nonesuch", juce::Colours::red), juce::Colours::red);
        EXPECT_EQ (custom->getHelpURL ("nonesuch"), "");

        juce::Path scale;
        scale.addRectangle (0, 0, 4, 8);
        custom->addPath ("scale", scale);
        custom->setCustomColour ("opaque", "ff2e2d2d");
        custom->setCustomColour ("sixDigits", "2e2d2d");
        custom->setHelpPages (juce::JSON::parse (R"({"search":"search.html"})"), "https://help.example.com/docs");

        EXPECT_EQ (custom->getPath ("scale").getBounds(), scale.getBounds());
        EXPECT_EQ (custom->getCustomColour ("opaque", {}), juce::Colour (0xff2e2d2du));
        // The text is read as a hexadecimal ARGB number, so "2e2d2d" becomes 0x002e2d2d: its alpha
        // byte is zero and the colour is fully transparent.
        EXPECT_EQ (custom->getCustomColour ("sixDigits", {}).getAlpha(), 0);
        EXPECT_EQ (custom->getHelpURL ("search"), "https://help.example.com/docs/search.html");
        EXPECT_EQ (QLCustomization::getInstance().get(), custom.get());
    }

    TEST (QLApplication, BoundsPreferencesAreFourIntegersSeparatedByBlanks)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        QLApplication::setSupportFolderOverride (folder.getFile());
        {
            auto app = QLApplication::getInstance();
            const juce::Rectangle<int> fallback (1, 2, 3, 4);
            EXPECT_EQ (app->getBoundsPreference ("window", fallback), fallback);
            app->setBoundsPreference ("window", { 10, -20, 800, 600 });
            EXPECT_EQ (app->getPreference ("window"), "10 -20 800 600");
            EXPECT_EQ (app->getBoundsPreference ("window", fallback), juce::Rectangle<int> (10, -20, 800, 600));
            app->setPreference ("window", "");
            // An empty text holds no four integers, so the fallback comes back as it does for a
            // preference never set.
            EXPECT_EQ (app->getBoundsPreference ("window", fallback), fallback);
        }
        QLApplication::setSupportFolderOverride ({});
    }
}
