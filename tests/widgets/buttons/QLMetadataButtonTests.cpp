/*
 * Checks the heights of metadata rows, the splitting of a value into parts and the collapsed
 * lyrics row. getHeightForWidth measures a row, and a hidden row measures zero, so the tests make
 * their rows visible first. The part a click reports is the one chosen by the last mouse move, so
 * the move has to come before the click.
 */
#include "../WidgetTestSupport.h"

#include "widgets/buttons/QLLyricsButton.h"
#include "widgets/buttons/QLMetadataButton.h"

using MetadataButtonFixture = widgettest::PreferencesFixture;

TEST_F (MetadataButtonFixture, AnEmptyValueStillTakesOneLineBelowTheHeading)
{
    QLMetadataButton empty ("Description", "");
    QLMetadataButton filled ("Description", "Door");
    empty.setBounds (0, 0, 200, 40);
    filled.setBounds (0, 0, 200, 40);
    empty.setVisible (true);
    filled.setVisible (true);

    EXPECT_GT (empty.getHeadingHeight (200), 0);
    EXPECT_GT (empty.getHeightForWidth (200), empty.getHeadingHeight (200));
    // "Door" fits on one line, so equal heights show that the empty value reserves exactly one
    // line.
    EXPECT_EQ (filled.getHeightForWidth (200), empty.getHeightForWidth (200));

    empty.setVisible (false);
    EXPECT_EQ (0, empty.getHeightForWidth (200));
    EXPECT_EQ (0, empty.getHeadingHeight (200));
}

TEST_F (MetadataButtonFixture, PartsAreTrimmedAndAClickChoosesThePartUnderThePointer)
{
    QLMetadataButton button ("Keywords", "door | wind |   | fire");
    button.setSize (200, 200);
    button.setVisible (true);
    // The result is not needed; the call is made to have the value laid out at this width before
    // the parts are read.
    button.getHeightForWidth (200);

    // The blank third part is kept as an empty string, so the index of each part matches its
    // position in the value and "fire" stays at 3.
    ASSERT_EQ (4, button.getNumValueParts());
    EXPECT_EQ ("door", button.getValuePartText (0));
    EXPECT_EQ ("wind", button.getValuePartText (1));
    EXPECT_EQ ("", button.getValuePartText (2));
    EXPECT_EQ ("fire", button.getValuePartText (3));

    juce::String clicked;
    button.clickedSignal.connect ([&] (QLMetadataButton* b) { clicked = b->getClickedText(); });

    const auto second = button.getValuePartBounds (1);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // triggerClick carries no pointer position, so a hand-made move to the middle of the second
    // part tells the button where the pointer is.
    const juce::MouseEvent move (source, { 10.0f, second.getCentreY() }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                 juce::Time::getCurrentTime(), { 10.0f, second.getCentreY() }, juce::Time::getCurrentTime(), 0, false);
    button.mouseMove (move);
    button.triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_EQ ("wind", clicked);
}

TEST_F (MetadataButtonFixture, ACollapsedLyricsRowIsOnlyItsHeading)
{
    // Passing true starts the row collapsed. Being toggled on means collapsed, so switching the
    // toggle off below expands it.
    QLLyricsButton lyrics ("la la la\nla la", true);
    lyrics.setSize (200, 100);
    lyrics.setVisible (true);
    EXPECT_EQ ("Lyrics", lyrics.getFieldName());
    EXPECT_EQ (lyrics.getHeadingHeight (200), lyrics.getHeightForWidth (200));

    lyrics.setToggleState (false, juce::dontSendNotification);
    EXPECT_GT (lyrics.getHeightForWidth (200), lyrics.getHeadingHeight (200));

    // A collapsed row paints its heading only: nothing below the heading line.
    lyrics.setToggleState (true, juce::dontSendNotification);
    // Both text colours are opaque, so lyrics painted below the heading would show up in the alpha
    // test.
    juce::LookAndFeel::getDefaultLookAndFeel().setColour (QLMetadataButton::headingColourId, juce::Colours::white);
    juce::LookAndFeel::getDefaultLookAndFeel().setColour (QLMetadataButton::valueColourId, juce::Colours::white);
    auto image = lyrics.createComponentSnapshot (lyrics.getLocalBounds());
    // The 6 extra pixels leave a small margin under the heading before the blank area is expected
    // to start.
    const auto headingBottom = lyrics.getHeadingHeight (200) + 6;
    bool belowBlank = true;
    for (int y = headingBottom; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            belowBlank = belowBlank && image.getPixelAt (x, y).getAlpha() == 0;
    EXPECT_TRUE (belowBlank);
}
