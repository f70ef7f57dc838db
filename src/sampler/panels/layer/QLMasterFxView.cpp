/*
 * Shows the master effects page inside a holder, under a painted frame with a raised title tab.
 * The view owns both objects, and the holder is given a plain pointer to the page, so the page is
 * made first.
 */
#include "sampler/panels/layer/QLMasterFxView.h"

#include "sampler/pages/theme/QLSamplerFonts.h"
#include "sampler/panels/overview/QLSamplerFXHolder.h"
#include "sampler/panels/overview/QLSamplerFXPage.h"

QLMasterFxView::QLMasterFxView()
{
    setComponentID ("masterfx");
    fxPage = std::make_unique<QLSamplerFXPage>();
    fxHolder = std::make_unique<QLSamplerFXHolder> (fxPage.get());
    addAndMakeVisible (*fxHolder);
}

QLMasterFxView::~QLMasterFxView()
{
    // The explicit resets delete the page before the holder, whatever order the members are
    // declared in.
    fxPage.reset();
    fxHolder.reset();
}

void QLMasterFxView::resized()
{
    // The top 30 pixels stay free for the title; the frame begins at 25, so 5 pixels of it show
    // above the holder.
    fxHolder->setBounds (getLocalBounds().withTrimmedTop (30));
}

void QLMasterFxView::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Centres the 220 pixel tab and rounds to a whole pixel: a width of 501 gives 140.5, so 140,
    // and the tab spans 140 .. 360.
    const float f = (float) (int) (w * 0.5f - 110.0f);

    juce::Path tab;
    tab.startNewSubPath (0.0f, 25.0f);
    tab.lineTo (f, 25.0f);
    tab.cubicTo (f + 30.0f, 25.0f, f + 40.0f, 2.0f, f + 70.0f, 2.0f);
    tab.lineTo (f + 150.0f, 2.0f);
    tab.cubicTo (f + 180.0f, 2.0f, f + 190.0f, 25.0f, f + 220.0f, 25.0f);
    tab.lineTo (w, 25.0f);
    tab.closeSubPath();
    g.setColour (juce::Colour (frameColour));
    g.fillPath (tab);
    // The height is held at 0 for a view less than 25 pixels high.
    g.fillRoundedRectangle (0.0f, 25.0f, w, juce::jmax (h - 25.0f, 0.0f), 6.0f);

    g.setFont (QLSamplerFonts::lookRaleway (*this, 12.0f, 14.0f));
    g.setColour (juce::Colour (titleColour));
    g.drawText ("MASTER EFFECTS", juce::Rectangle<float> (0.0f, 0.0f, w, 30.0f), juce::Justification::centred, true);
}
