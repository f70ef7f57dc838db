/*
 * Prepares the scaled logo path and the styled credits once in the constructor, so that paint only
 * has to place and draw them.
 */
#include "sampler/panels/about/SamplerAboutBox.h"

#include "app/branding/QLCustomization.h"
#include "sampler/pages/theme/QLSamplerFonts.h"

SamplerAboutBox::SamplerAboutBox()
{
    logo = QLCustomization::getInstance()->getPath ("ferrite");
    // The scale keeps the proportions inside 200 x 50: a 400 x 50 shape becomes 200 x 25. An empty
    // shape has no size to scale from.
    if (! logo.isEmpty())
        logo.applyTransform (logo.getTransformToScaleToFit (juce::Rectangle<float> (5.0f, 10.0f, 200.0f, 50.0f), true));

    auto fonts = QLSamplerFonts::getInstance();
    const auto heading = fonts->ralewayBoldTypeface;

    credits.append ("Ferrite was built by the Quillon sound team in Portugal.\r\r",
                    heading.withHeight (18.0f), juce::Colour (0xffd3d3d3));
    credits.append ("Special thanks to the following...for their thoughts, inspiration, and help\r",
                    heading.withHeight (16.0f), juce::Colour (0xff8b8b8b));
    // The names keep the look of the line before them.
    credits.append ("Ada Marsh, Ben Okafor, Clara Voss, Dev Patel, Elin Strand\r"
                    "Farid Haddad, Greta Lind, Hugo Blanc & Ines Moreau\r\r\r");
    // A font of its own, the colour of the line before it.
    credits.append ("This product uses the Rubber Band Library audio timestretcher by Breakfast Quay",
                    fonts->robotoRegular.withHeight (14.0f));
    credits.setJustification (juce::Justification::centredTop);
}

SamplerAboutBox::~SamplerAboutBox() = default;

juce::Rectangle<int> SamplerAboutBox::getCreditsArea (int width, int height)
{
    // A box of 600 x 250 gives 560 x 160 at (20, 90). The limits keep a very small box from giving
    // a negative size.
    return { 20, 90, juce::jmax (width - 40, 0), juce::jmax (height - 90, 0) };
}

void SamplerAboutBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    credits.draw (g, getCreditsArea (getWidth(), getHeight()).toFloat());

    if (logo.isEmpty())
        return;

    // The shift applies to everything drawn after it, which is why the credits come first. A logo
    // 200 wide in a box 600 wide moves right by 200.
    g.addTransform (juce::AffineTransform::translation (((float) getWidth() - logo.getBounds().getWidth()) * 0.5f, 0.0f));
    g.setColour (juce::Colour (0xffae9378));
    g.fillPath (logo);
    g.setColour (juce::Colour (0xff000000));
    // Stroked after the fill, which would otherwise cover the inner half of the outline.
    g.strokePath (logo, juce::PathStrokeType (1.0f));
}

void SamplerAboutBox::resized() {}

void SamplerAboutBox::inputAttemptWhenModal()
{
    // Modal components can be stacked, so the box ends its state only while it is the front one.
    if (juce::Component::getCurrentlyModalComponent() == this)
        exitModalState (1);
}
