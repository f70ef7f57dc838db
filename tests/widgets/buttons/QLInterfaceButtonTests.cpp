/*
 * Checks how an interface button turns a style into state images and which of them it shows.
 * makeStateImage draws a path into one image, and setStyle sizes the button and gives it its
 * images, whose dimming is an overlay colour that the tests read back. A toggling button gets
 * separate images for its on state; a push button or one with a command falls back to the off
 * images. Clicks are posted and reach the clicked signal with the toggle state that results.
 */
#include "../WidgetTestSupport.h"

#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
// A square fills a square area completely, which lets the tests below count pixels exactly and
// sample the centre.
juce::Path interfaceTestSquare()
{
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    return p;
}

QLInterfaceButtonStyle interfaceTestStyle (juce::uint32 toggled)
{
    QLInterfaceButtonStyle style;
    style.normalPath = interfaceTestSquare();
    style.fillColour = 0xff20a0e0;
    style.toggledOnColour = toggled;
    style.width = 20;
    style.height = 20;
    // Two pixels on each side of the 20 x 20 button leave a 16 x 16 area for the icon.
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 2;
    return style;
}

// Returns the alpha of the colour laid over a drawable image. A null pointer or another kind of
// drawable gives -1, which no expected alpha equals, so a missing image fails the comparison.
float overlayAlpha (juce::Drawable* d)
{
    auto* image = dynamic_cast<juce::DrawableImage*> (d);
    return image != nullptr ? image->getOverlayColour().getFloatAlpha() : -1.0f;
}
}

TEST (QLInterfaceButton, StateImagesFollowThePathTheColoursAndTheBorder)
{
    // An empty path gives an invalid image, unlike the invisible colours below, which give a valid
    // but blank one.
    EXPECT_FALSE (QLInterfaceButton::makeStateImage ({}, 20, 20, juce::Colours::red, juce::Colours::blue, {}, juce::Justification::centred).isValid());

    // Both colours have zero alpha, the second in spite of its white channels, so the image has
    // its full size and no visible pixel.
    const auto clear = QLInterfaceButton::makeStateImage (interfaceTestSquare(), 24, 16, juce::Colours::transparentBlack,
                                                          juce::Colour (0x00ffffff), {}, juce::Justification::centred);
    ASSERT_TRUE (clear.isValid());
    EXPECT_EQ (24, clear.getWidth());
    EXPECT_EQ (16, clear.getHeight());
    EXPECT_TRUE (widgettest::isBlank (clear));

    // A square in a 20 x 20 image with a border of 5 fills exactly the 10 x 10 middle.
    const auto filled = QLInterfaceButton::makeStateImage (interfaceTestSquare(), 20, 20, juce::Colours::red,
                                                           juce::Colours::transparentBlack, juce::BorderSize<int> (5),
                                                           juce::Justification::centred);
    EXPECT_EQ (100, widgettest::countPixels (filled, [] (juce::Colour c) { return c.getAlpha() > 200; }));
    EXPECT_EQ (juce::Colours::red, filled.getPixelAt (10, 10));
    EXPECT_EQ (0, filled.getPixelAt (3, 3).getAlpha());

    // A border that reaches the size leaves the image empty.
    EXPECT_TRUE (widgettest::isBlank (QLInterfaceButton::makeStateImage (interfaceTestSquare(), 20, 20, juce::Colours::red, {},
                                                                         juce::BorderSize<int> (0, 10, 0, 10), juce::Justification::centred)));

    // The older form with separate insets draws the same.
    const auto legacy = QLInterfaceButton::makeStateImage (interfaceTestSquare(), 20, 20, juce::Colours::red, juce::Colours::transparentBlack,
                                                           5, 5, 5, 5, juce::Justification::centred);
    EXPECT_EQ (filled.getPixelAt (10, 10), legacy.getPixelAt (10, 10));
    // Pixel (4, 4) is just outside the square, which starts at 5, so the two forms are compared on
    // both sides of its edge.
    EXPECT_EQ (filled.getPixelAt (4, 4), legacy.getPixelAt (4, 4));
}

TEST (QLInterfaceButton, RestAndPressDimTheIconAndHoverShowsItPlain)
{
    // Without a style the button has no size of its own.
    QLInterfaceButton unstyled ("plain", false);
    EXPECT_EQ (0, unstyled.getWidth());
    EXPECT_EQ (0, unstyled.getHeight());

    QLInterfaceButton push ("push", false);
    push.setStyle (interfaceTestStyle (0), true);
    EXPECT_EQ (20, push.getWidth());
    // With the tint on, rest and press carry an overlay of 0.4 and hover one of 0, so the icon
    // brightens under the mouse.
    EXPECT_FLOAT_EQ (0.4f, overlayAlpha (push.getNormalImage()));
    EXPECT_FLOAT_EQ (0.0f, overlayAlpha (push.getOverImage()));
    EXPECT_FLOAT_EQ (0.4f, overlayAlpha (push.getDownImage()));

    // A push button gets no on images, tint or not: toggled, it shows the off ones.
    push.setToggleState (true, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (0.4f, overlayAlpha (push.getNormalImage()));
}

TEST (QLInterfaceButton, TheTintOfTheOnImagesDependsOnTheToggledColour)
{
    // onAlpha is the overlay expected on the resting image while the button is toggled on.
    struct Case { juce::uint32 toggled; bool tint; float onAlpha; };
    // With the tint, the on image is dimmed by 0.2 if the style has a toggled colour and by 0.4 if
    // that colour is 0; without the tint both give 0.
    const Case cases[] = { { 0xff8ce8fc, true, 0.2f }, { 0, true, 0.4f }, { 0xff8ce8fc, false, 0.0f }, { 0, false, 0.0f } };

    for (const auto& c : cases)
    {
        QLInterfaceButton button ("toggle", true);
        button.setStyle (interfaceTestStyle (c.toggled), c.tint);
        // The getters return the on images only while the button is toggled on, so the state must
        // be set before they are read.
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (c.onAlpha, overlayAlpha (button.getNormalImage())) << c.toggled << " " << c.tint;
        EXPECT_FLOAT_EQ (0.0f, overlayAlpha (button.getOverImage()));

        // The on colour is the toggled colour, else the fill colour.
        auto* on = dynamic_cast<juce::DrawableImage*> (button.getOverImage());
        ASSERT_NE (nullptr, on);
        // The pixel comes from the image itself, to which the overlay is not applied, so the plain
        // colour can be compared.
        EXPECT_EQ (juce::Colour (c.toggled != 0 ? c.toggled : 0xff20a0e0), on->getImage().getPixelAt (10, 10));
    }
}

TEST (QLInterfaceButton, ACommandStopsTheToggleAndTheOnImages)
{
    // Declared before the button, which is given a pointer to it, so that it outlives the button.
    juce::ApplicationCommandManager commands;
    QLInterfaceButton button ("cmd", true);
    button.setStyle (interfaceTestStyle (0xff8ce8fc), true);
    button.setCommand (&commands, 8245);
    // The button was constructed as a toggle; setting the command takes that back.
    EXPECT_FALSE (button.getClickingTogglesState());

    // The style was applied while the button could still toggle, so the images are rebuilt before
    // the on state is tried.
    button.updateImages();
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (0.4f, overlayAlpha (button.getNormalImage())) << "the off image, as no on image exists";
}

TEST (QLInterfaceButton, AClickReportsTheToggleStateAfterIt)
{
    QLInterfaceButton toggle ("toggle", true), push ("push", false);
    toggle.setStyle (interfaceTestStyle (0), false);
    push.setStyle (interfaceTestStyle (0), false);
    std::vector<bool> toggles, pushes;
    toggle.clicked.connect ([&] (bool on) { toggles.push_back (on); });
    push.clicked.connect ([&] (bool on) { pushes.push_back (on); });

    toggle.triggerClick();
    toggle.triggerClick();
    push.triggerClick();
    // One delivery serves all three clicks queued above.
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_EQ (std::vector<bool> ({ true, false }), toggles);
    // A push button never changes its toggle state, so its click reports false.
    EXPECT_EQ (std::vector<bool> ({ false }), pushes);
}
