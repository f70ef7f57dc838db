/*
 * Fits a customisation shape into a fixed square once, at construction, and paints it over a
 * framed box.
 */
#include "sampler/panels/sound/QLWaveformEnvelopeHolder.h"

#include "app/branding/QLCustomization.h"
#include "sampler/panels/sound/QLFramedPanel.h"

QLWaveformEnvelopeHolder::QLWaveformEnvelopeHolder()
    : icon (QLCustomization::getInstance()->getPath ("waveformline"))
{
    // An empty path has no bounds to fit, so it stays as it is and paint draws the frame alone.
    if (! icon.isEmpty())
        icon.applyTransform (icon.getTransformToScaleToFit (6.0f, 3.0f, 20.0f, 20.0f, true, juce::Justification::centred));
}

QLWaveformEnvelopeHolder::~QLWaveformEnvelopeHolder() = default;

void QLWaveformEnvelopeHolder::paint (juce::Graphics& g)
{
    QLFramedPanel::paintBox (g, getLocalBounds().toFloat());
    if (! icon.isEmpty())
    {
        g.setColour (juce::Colour (iconColour));
        g.fillPath (icon);
    }
}
