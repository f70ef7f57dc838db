#include "platform/capture/QLWindowCapture.h"

#include "QLTestSupport.h"

#include <gtest/gtest.h>

// Xlib after the framework's headers (its macros would break them); alone in its folder.
#include <X11/Xlib.h>

namespace
{
struct Filled : juce::Component
{
    explicit Filled (juce::Colour c) : colour (c) {}
    void paint (juce::Graphics& g) override  { g.fillAll (colour); }
    juce::Colour colour;
};

/** A borderless desktop window of one colour, shown and painted. */
struct ShownWindow
{
    ShownWindow (juce::Colour colour, int width, int height) : component (colour)
    {
        component.setBounds (40, 40, width, height);
        component.setOpaque (true);
        component.addToDesktop (0);
        component.setVisible (true);
        component.toFront (false);
        // Mapped once a capture of it succeeds: an unmapped window cannot be read.
        EXPECT_TRUE (qltest::waitUntil ([this]
        {
            return component.getPeer() != nullptr && captureComponentPeer (component.getPeer()).isValid();
        }));
    }

    Filled component;
};

TEST (WindowCapture, AWindowOfOneColourGivesAnRgbImageOfItsSizeInThatColour)
{
    struct Case { int width, height; juce::Colour colour; };
    const Case cases[] = {
        { 120, 80, juce::Colour (0xff2080c0) },
        { 1, 50, juce::Colour (0xffc04010) },   // rows of 3 bytes of pixels
    };

    for (auto& c : cases)
    {
        ShownWindow shown (c.colour, c.width, c.height);
        ASSERT_NE (shown.component.getPeer(), nullptr);

        // The first frame may still be on its way to the server: read again until it shows.
        juce::Image image;
        qltest::waitUntil ([&]
        {
            image = captureComponentPeer (shown.component.getPeer());
            return image.isValid() && image.getPixelAt (0, 0) == c.colour
                && image.getPixelAt (c.width - 1, c.height - 1) == c.colour;
        });
        ASSERT_TRUE (image.isValid()) << c.width;
        EXPECT_EQ (image.getFormat(), juce::Image::RGB);
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);

        for (auto point : { juce::Point<int> (0, 0), juce::Point<int> (c.width / 2, c.height / 2),
                            juce::Point<int> (c.width - 1, c.height - 1) })
            EXPECT_EQ (image.getPixelAt (point.x, point.y), c.colour) << c.width << " at " << point.toString();
    }
}

TEST (WindowCapture, AMissingPeerOrAnUnmappedWindowGivesANullImage)
{
    qltest::LogCapture log;
    EXPECT_FALSE (captureComponentPeer (nullptr).isValid());
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));

    // An unmapped window cannot be read (BadMatch): null, and the X error goes no further.
    ShownWindow shown (juce::Colours::green, 30, 30);
    const auto window = (::Window) (juce::pointer_sized_uint) shown.component.getPeer()->getNativeHandle();
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XUnmapWindow (display, window);
    XSync (display, 0);
    EXPECT_FALSE (captureComponentPeer (shown.component.getPeer()).isValid());

    XMapWindow (display, window);
    XSync (display, 0);
    XCloseDisplay (display);
    EXPECT_TRUE (qltest::waitUntil ([&] { return captureComponentPeer (shown.component.getPeer()).isValid(); }));
}
}
