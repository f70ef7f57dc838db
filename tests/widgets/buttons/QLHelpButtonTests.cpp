/*
 * Checks the help button from topic lookup to click. The shared customization maps a topic to a
 * page, the page is joined to a base address, and a click passes the result to the launcher. The
 * fixture puts a recording launcher in place, so a test reads back which addresses were opened.
 * Customization and preferences outlive a single test, so the fixture sets its pages before each
 * one and clears them and the helpVisible preference afterwards.
 */
#include "widgets/buttons/QLHelpButton.h"

#include "app/branding/QLCustomization.h"
#include "platform/launcher/QLLauncher.h"

#include "../WidgetTestSupport.h"

namespace
{
    struct HelpButtons : widgettest::PreferencesFixture
    {
        QLRecordingLauncher launcher;
        // Declared after the launcher, so it is destroyed first and the launcher it refers to is
        // still alive at that point.
        QLScopedLauncher scoped { launcher };
        QLCustomization::Ptr customization = QLCustomization::getInstance();

        HelpButtons()
        {
            juce::DynamicObject::Ptr pages = new juce::DynamicObject();
            pages->setProperty ("naming", "naming.html");
            // If a shell expanded this name it would create /tmp/ql-help-pwned, so the absence of
            // that file can be checked later.
            pages->setProperty ("quoted", "a\"$(touch /tmp/ql-help-pwned)`id`.html");
            customization->setHelpPages (juce::var (pages.get()), "https://help.example.com/docs");
            juce::Path help;
            help.addEllipse (0, 0, 10, 10);
            // Set afresh for each test, so a test that empties the "help" path does not affect the
            // next one here.
            customization->addPath ("help", help);
        }

        ~HelpButtons() override
        {
            customization->setHelpPages ({}, {});
            // The property is removed rather than set to true, because absent is the starting
            // state the visibility test relies on.
            app->extraPrefs.removeProperty ("helpVisible", nullptr);
        }

        static void click (QLHelpButton& button)
        {
            button.triggerClick();
            EXPECT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        }
    };

    TEST_F (HelpButtons, IsNamedAfterItsTopicAndAClickHandsTheAddressToTheLauncher)
    {
        QLHelpButton button ("naming", juce::Colour (0xffadd8e6));
        EXPECT_EQ (button.getName(), "naminghelp");
        // No setSize call was made: the button takes its 20 x 20 size by itself.
        EXPECT_EQ (button.getWidth(), 20);
        EXPECT_EQ (button.getHeight(), 20);
        EXPECT_FALSE (button.getWantsKeyboardFocus());
        EXPECT_FALSE (button.getClickingTogglesState());

        click (button);
        // The base address has no trailing slash and the page no leading one, so the button adds
        // the slash between "docs" and "naming.html".
        EXPECT_EQ (launcher.openedURLs(), juce::StringArray ("https://help.example.com/docs/naming.html"));

        // The icon: the customisation's "help" path in the given colour, 3 pixels in, dimmed
        // by 40 % black while the mouse is not over it.
        const auto image = button.createComponentSnapshot (button.getLocalBounds(), false);
        // 0xffadd8e6 is (173, 216, 230); moved 40 % towards black it becomes roughly (104, 130,
        // 138).
        EXPECT_TRUE (widgettest::near (image.getPixelAt (10, 10),
                                       juce::Colour (0xffadd8e6).interpolatedWith (juce::Colours::black, 0.4f), 3));
        // Column 1 lies inside the 3 pixel margin, so nothing is drawn there.
        EXPECT_EQ (image.getPixelAt (1, 10).getAlpha(), 0);
    }

    TEST_F (HelpButtons, AnAddressWithShellCharactersOrAnotherSchemeRunsNothing)
    {
        // JUCE's browser call would hand this to /bin/sh inside double quotes.
        QLHelpButton quoted ("quoted", juce::Colours::lightblue);
        // The address is still built and reported unchanged; it is the click that opens nothing.
        EXPECT_EQ (quoted.getHelpAddress(), "https://help.example.com/docs/a\"$(touch /tmp/ql-help-pwned)`id`.html");
        click (quoted);
        EXPECT_FALSE (QLLauncher::isOpenableAddress (quoted.getHelpAddress()));
        EXPECT_TRUE (launcher.openedURLs().isEmpty());
        EXPECT_FALSE (juce::File ("/tmp/ql-help-pwned").exists());

        juce::DynamicObject::Ptr pages = new juce::DynamicObject();
        pages->setProperty ("local", "passwd");
        // Replaces the fixture's pages. This address has no shell characters, so the case turns on
        // the scheme alone.
        customization->setHelpPages (juce::var (pages.get()), "file:///etc");
        QLHelpButton local ("local", juce::Colours::lightblue);
        click (local);
        EXPECT_TRUE (launcher.openedURLs().isEmpty());
    }

    TEST_F (HelpButtons, AnUnknownTopicStillGivesAWorkingButtonThatOpensNothing)
    {
        // The capture must start before the button is built, because the assertion is logged
        // during construction.
        qltest::LogCapture log;
        QLHelpButton button ("nonesuch", juce::Colours::lightblue);
        EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
        EXPECT_EQ (button.getHelpAddress(), "");
        click (button);
        EXPECT_TRUE (launcher.openedURLs().isEmpty());

        customization->addPath ("help", {});   // a missing icon: an empty, harmless button
        QLHelpButton bare ("naming", juce::Colours::lightblue);
        EXPECT_TRUE (widgettest::isBlank (bare.createComponentSnapshot (bare.getLocalBounds(), false)));
    }

    TEST_F (HelpButtons, VisibilityFollowsHelpVisibleAlsoWhenAPanelShowsTheButton)
    {
        // The panel outlives the first button and is used again for the second one.
        juce::Component panel;
        {
            QLHelpButton button ("naming", juce::Colours::lightblue);   // absent: shown
            panel.addAndMakeVisible (button);
            EXPECT_TRUE (button.isVisible());
            // The test waits instead of reading the state at once, so it does not depend on the
            // change being applied inside setProperty.
            app->extraPrefs.setProperty ("helpVisible", false, nullptr);
            EXPECT_TRUE (qltest::waitUntil ([&] { return ! button.isVisible(); }));
            app->extraPrefs.setProperty ("helpVisible", true, nullptr);
            EXPECT_TRUE (qltest::waitUntil ([&] { return button.isVisible(); }));
            panel.removeChildComponent (&button);
        }

        app->extraPrefs.setProperty ("helpVisible", false, nullptr);
        QLHelpButton hidden ("naming", juce::Colours::lightblue);
        // addAndMakeVisible asks for the button to be shown, yet the preference wins and it stays
        // hidden.
        panel.addAndMakeVisible (hidden);
        EXPECT_FALSE (hidden.isVisible());
        // Nobody asks for visibility again: the button shows itself once the preference allows it.
        app->extraPrefs.setProperty ("helpVisible", true, nullptr);
        EXPECT_TRUE (qltest::waitUntil ([&] { return hidden.isVisible(); }));
        panel.removeChildComponent (&hidden);
    }
}
