/*
 * Builds the silence identification panel on a small preference tree and checks its sliders, its
 * layout and one of its mode switches. Sliders and switches are tied to properties of that tree,
 * so the tests look at both ends: a control changes a property, and a property changes a control.
 * Switch drawing is checked by sampling pixels from an image painted through the switch's own look
 * and feel.
 */
#include "QLTestSupport.h"

#include "waveform/identify/IdentifyLookAndFeel.h"
#include "waveform/identify/QLIdentifySilenceComponent.h"

#include <cstdlib>

namespace
{
    // Sets just the level and the duration. The roll and mode properties are left out, so the
    // switch test starts from a missing property.
    juce::ValueTree identifyPrefs()
    {
        juce::ValueTree prefs ("extraPrefs");
        prefs.setProperty ("identSilenceLevel", -80, nullptr);
        prefs.setProperty ("identSilenceDuration", 0.2, nullptr);
        return prefs;
    }

    juce::Image paintSwitch (juce::ToggleButton& button)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        // Calls the drawing method directly with highlighted and down both false, so the colours
        // do not depend on where the mouse is.
        button.getLookAndFeel().drawToggleButton (g, button, false, false);
        return image;
    }
}

TEST (IdentifySilencePanel, SlidersShowTwoDecimalsWithTheirSuffixOverTheirRanges)
{
    auto prefs = identifyPrefs();
    QLIdentifySilenceComponent panel (prefs);
    EXPECT_EQ (panel.getName(), "identifysilence");
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 500, 250));
    // The text has two decimals even though this slider moves in whole steps.
    EXPECT_EQ (panel.getLevelSlider().getTextFromValue (panel.getLevelSlider().getValue()), "-80.00 dB");
    EXPECT_EQ (panel.getDurationSlider().getTextFromValue (panel.getDurationSlider().getValue()), "0.20 secs");

    // An interval of 0 means continuous movement. In JUCE a skew below 1 gives the low end of the
    // range more of the track, and one above 1 gives more to the high end.
    struct Case { QLIdentifySlider* slider; double min, max, interval, skew; };
    for (const auto& c : { Case { &panel.getLevelSlider(), -144, 0, 1, 1.5 }, Case { &panel.getDurationSlider(), 0.1, 10, 0, 0.6 },
                           Case { &panel.getHeadSlider(), 0.01, 3, 0, 0.6 }, Case { &panel.getTailSlider(), 0.01, 3, 0, 0.6 } })
    {
        EXPECT_DOUBLE_EQ (c.slider->getMinimum(), c.min) << c.slider->getName();
        EXPECT_DOUBLE_EQ (c.slider->getMaximum(), c.max) << c.slider->getName();
        EXPECT_DOUBLE_EQ (c.slider->getInterval(), c.interval) << c.slider->getName();
        EXPECT_DOUBLE_EQ (c.slider->getSkewFactor(), c.skew) << c.slider->getName();
        EXPECT_EQ (c.slider->getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (c.slider->getTextBoxPosition(), juce::Slider::TextBoxAbove);
    }

    // Moving a slider writes its preference at once; a preference set elsewhere moves the slider.
    panel.getTailSlider().setValue (1.25);
    // No posted messages are delivered before this check, so a write that waited for an
    // asynchronous callback would fail it.
    EXPECT_DOUBLE_EQ ((double) prefs.getProperty ("identPostRoll"), 1.25);
    prefs.setProperty ("identSilenceLevel", -60, nullptr);
    EXPECT_DOUBLE_EQ (panel.getLevelSlider().getValue(), -60.0);

    // The layout: the level slider inside the margins, the head group 50 past the duration slider.
    panel.resized();
    // The panel is 250 high: 30 above the slider and 190 of slider leave 30 below it.
    EXPECT_EQ (panel.getLevelSlider().getBounds(), juce::Rectangle<int> (20, 30, 80, 190));
    EXPECT_EQ (panel.getDurationSlider().getX(), 20 + 80 + 10 + 40);
    EXPECT_EQ (panel.getPreModeSwitch().getBounds().getHeight(), 18);
}

TEST (IdentifySilencePanel, AModeSwitchShowsIncUntilClickedThenStoresTrueAndShowsDec)
{
    qltest::prepareXServer();
    auto prefs = identifyPrefs();
    QLIdentifySilenceComponent panel (prefs);
    // The switch needs its laid-out size here, as the image size and the sample points below come
    // from it.
    panel.resized();
    auto& head = panel.getPreModeSwitch();
    EXPECT_EQ (head.getName(), "preMode");
    // With no stored property the switch reads as off.
    EXPECT_FALSE (head.getToggleState());

    const int w = head.getWidth();
    auto off = paintSwitch (head);
    // The points at w / 4 and 3 * w / 4 fall in the middle of the left and right halves. Off
    // lights the left half, and after the click the two colours must trade places.
    EXPECT_EQ (off.getPixelAt (w / 4, 4).getARGB(), IdentifyLookAndFeel::activeColour (false).getARGB());
    EXPECT_EQ (off.getPixelAt (3 * w / 4, 4).getARGB(), IdentifyLookAndFeel::inactiveColour().getARGB());

    head.triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_TRUE ((bool) prefs.getProperty ("identPreMode"));
    auto on = paintSwitch (head);
    EXPECT_EQ (on.getPixelAt (w / 4, 4).getARGB(), IdentifyLookAndFeel::inactiveColour().getARGB());
    EXPECT_EQ (on.getPixelAt (3 * w / 4, 4).getARGB(), IdentifyLookAndFeel::activeColour (false).getARGB());

    // The outlines belong to the custom look and feel, so the cast also proves that the switch
    // uses it and not a default one.
    auto* look = dynamic_cast<IdentifyLookAndFeel*> (&head.getLookAndFeel());
    ASSERT_NE (look, nullptr);
    EXPECT_FALSE (look->getIncOutline().isEmpty());
    EXPECT_FALSE (look->getDecOutline().isEmpty());

    // Writes a picture of the panel for viewing when the variable is set. No expectation depends
    // on it.
    if (const char* dir = std::getenv ("QL_SNAPSHOT_DIR"))
    {
        juce::FileOutputStream png (juce::File (dir).getChildFile ("identify.png"));
        // A JUCE file stream opens an existing file at its end, so without the rewind and
        // truncation a new picture would be appended to an old one.
        png.setPosition (0);
        png.truncate();
        juce::PNGImageFormat().writeImageToStream (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f), png);
    }
}
