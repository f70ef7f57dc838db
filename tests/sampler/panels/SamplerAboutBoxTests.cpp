#include "../SamplerWidgetTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "sampler/panels/about/SamplerAboutBox.h"

namespace
{
/** Rows [top, bottom) of the picture hold only the box's background. */
bool rowsAreBackground (const juce::Image& image, int top, int bottom)
{
    for (int y = top; y < juce::jmin (bottom, image.getHeight()); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != juce::Colour (0xff323030))
                return false;
    return true;
}

TEST (SamplerAboutBox, TheLogoSitsInItsBandAndTheCreditsStartNinetyDown)
{
    SamplerAboutBox box;
    const auto logo = QLCustomization::getInstance()->getPath ("ferrite");
    EXPECT_EQ (box.getLogo().isEmpty(), logo.isEmpty());
    if (! logo.isEmpty())
    {
        const auto bounds = box.getLogo().getBounds();
        EXPECT_TRUE (juce::Rectangle<float> (4.9f, 9.9f, 200.2f, 50.2f).contains (bounds)) << bounds.toString();
        EXPECT_TRUE (std::abs (bounds.getWidth() - 200.0f) < 0.5f || std::abs (bounds.getHeight() - 50.0f) < 0.5f);
    }

    const auto text = box.getCredits().getText();
    EXPECT_TRUE (text.contains ("Special thanks to the following...for their thoughts, inspiration, and help\r"));
    EXPECT_TRUE (text.endsWith ("\r\r\rThis product uses the Rubber Band Library audio timestretcher by Breakfast Quay"));
    EXPECT_EQ (box.getCredits().getJustification(), juce::Justification (juce::Justification::centredTop));
    auto lookAt = [&box, &text] (const char* words) -> const juce::AttributedString::Attribute&
    {
        const int at = text.indexOf (words);
        for (int i = 0; i < box.getCredits().getNumAttributes(); ++i)
            if (box.getCredits().getAttribute (i).range.contains (at))
                return box.getCredits().getAttribute (i);
        ADD_FAILURE() << words;
        return box.getCredits().getAttribute (0);
    };
    EXPECT_EQ (lookAt ("Ferrite was").colour, juce::Colour (0xffd3d3d3));
    EXPECT_EQ (lookAt ("Ferrite was").font.getHeight(), 18.0f);
    EXPECT_EQ (lookAt ("Special thanks").colour, juce::Colour (0xff8b8b8b));
    EXPECT_EQ (lookAt ("Greta").colour, juce::Colour (0xff8b8b8b)) << "the names keep the line's look";
    EXPECT_EQ (lookAt ("Greta").font.getHeight(), 16.0f);
    EXPECT_EQ (lookAt ("Rubber Band").colour, juce::Colour (0xff8b8b8b));
    EXPECT_EQ (lookAt ("Rubber Band").font.getHeight(), 14.0f);

    box.setSize (600, 250);
    const auto drawn = qlsamplertest::snapshot (box, "sampler-about-box");
    EXPECT_EQ (SamplerAboutBox::getCreditsArea (600, 250), juce::Rectangle<int> (20, 90, 560, 160));
    EXPECT_TRUE (rowsAreBackground (drawn, 62, 90)) << "between the logo and the credits";
    EXPECT_FALSE (rowsAreBackground (drawn, 90, 120)) << "the developer line";
    if (! logo.isEmpty())
        EXPECT_FALSE (rowsAreBackground (drawn, 10, 60));

    // Too small for credits: nothing below the logo.
    EXPECT_TRUE (SamplerAboutBox::getCreditsArea (30, 80).isEmpty());
    box.setSize (30, 80);
    EXPECT_TRUE (rowsAreBackground (qlsamplertest::snapshot (box, "sampler-about-box-small"), 62, 80));
}
}
