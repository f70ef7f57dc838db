#include "sampler/panels/about/SamplerAboutBox.h"

#include "app/services/QLCustomization.h"
#include "sampler/pages/services/QLSamplerFonts.h"

namespace
{
/** The About window: its close button and the Escape key end the box's modal state. */
class SamplerAboutWindow : public juce::DialogWindow
{
public:
    SamplerAboutWindow() : juce::DialogWindow ("About", juce::Colour (SamplerAboutBox::backgroundColour), true, false) {}

    void closeButtonPressed() override
    {
        if (auto* content = getContentComponent())
            content->exitModalState (0);
    }
};
}

const char* const SamplerAboutBox::developerLine = "Ferrite is developed by the QLHQ+ team in Scotland.";
const char* const SamplerAboutBox::thanksLine = "Special thanks to the following...for their thoughts, inspiration, and help";
const char* const SamplerAboutBox::thankedNames = "Morag Baird, Tomas Lindqvist, Priya Raman, Jonah Adeyemi & Elise Fournier\r"
                                                   "Callum Reid, Hana Sato, Duncan Muir & Ines Carvalho";
const char* const SamplerAboutBox::timeStretchLine = "This product uses the Rubber Band Library audio timestretcher by Breakfast Quay";

SamplerAboutBox::SamplerAboutBox()
{
    logo = QLCustomization::getInstance()->getPath ("ferrite");
    if (! logo.isEmpty())
        logo.applyTransform (logo.getTransformToScaleToFit (5.0f, 10.0f, 200.0f, 50.0f, true));

    auto samplerFonts = QLSamplerFonts::getInstance();
    fonts = samplerFonts.get();

    credits.append (juce::String (developerLine) + "\r\r", samplerFonts->ralewayBold.withHeight (18.0f), juce::Colour (0xffd3d3d3));
    credits.append (juce::String (thanksLine) + "\r", samplerFonts->ralewayBold.withHeight (16.0f), juce::Colour (0xff8b8b8b));
    // Appended without a font or colour of their own: the runs keep those of the run before.
    credits.append (juce::String (thankedNames) + "\r\r\r");
    credits.append (timeStretchLine, samplerFonts->robotoRegular.withHeight (14.0f));
    credits.setJustification (juce::Justification::centredTop);
}

SamplerAboutBox::~SamplerAboutBox() = default;

juce::Rectangle<int> SamplerAboutBox::getCreditsArea() const
{
    return { 20, 90, juce::jmax (getWidth() - 40, 0), juce::jmax (getHeight() - 90, 0) };
}

void SamplerAboutBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    const auto area = getCreditsArea();
    if (! area.isEmpty())
        credits.draw (g, area.toFloat());

    if (logo.isEmpty())
        return;
    g.addTransform (juce::AffineTransform::translation (((float) getWidth() - logo.getBounds().getWidth()) * 0.5f, 0.0f));
    g.setColour (juce::Colour (logoColour));
    g.fillPath (logo);
    g.setColour (juce::Colour (0xff000000));
    g.strokePath (logo, juce::PathStrokeType (1.0f));
}

void SamplerAboutBox::inputAttemptWhenModal()
{
    if (isCurrentlyModal (true))
        exitModalState (1);
}

SamplerAboutBox* SamplerAboutBox::showAbout (juce::Component& parent)
{
    auto* window = new SamplerAboutWindow();
    auto* box = new SamplerAboutBox();
    box->setSize (600, 250);
    window->setContentNonOwned (box, false);
    parent.addAndMakeVisible (window);
    window->centreWithSize (600, 310);

    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
    box->enterModalState (true, juce::ModalCallbackFunction::create ([box, safeWindow] (int)
    {
        // The box goes with its modal state; the window after it, unless its parent took it.
        std::unique_ptr<juce::DialogWindow> owned (safeWindow.getComponent());
        if (owned != nullptr)
            owned->clearContentComponent();
        delete box;
    }), false);
    return box;
}
