/*
 * Blinks a clipping lamp with a timer: setClipping starts and stops it together with the
 * visibility, and each tick flips lit, which selects the fill colour in paint.
 */
#include "sampler/pages/buttons/QLClipIndicator.h"

#include "sampler/pages/theme/QLSamplerFonts.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

QLClipIndicator::QLClipIndicator()
    : freeType (QLFreeType::getInstance())
{
    const auto data = QLEmbeddedFonts::get (QLEmbeddedFonts::volterGoldfish);
    QLSamplerFonts::registerFontFile (data.bytes, data.size, __LINE__);
    font = std::make_unique<FTFont> ("Volter (Goldfish)", "Regular", 9);
}

QLClipIndicator::~QLClipIndicator()
{
    stopTimer();
}

void QLClipIndicator::setClipping (bool clipping)
{
    if (clipping)
    {
        // Starting a running timer again would restart its countdown, so calls arriving faster
        // than every 200 ms would keep the lamp from ever blinking.
        if (isTimerRunning())
            return;
        startTimer (200);
        setVisible (true);
        return;
    }
    stopTimer();
    setVisible (false);
    // lit marks the dark phase, so clearing it makes the next switch-on begin in bright red.
    lit = false;
}

void QLClipIndicator::timerCallback()
{
    lit = ! lit;
    repaint();
}

void QLClipIndicator::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (lit ? 0xff902525 : 0xffff0000));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (bounds.getX() + 1.0f, bounds.getY() + 1.0f, juce::jmax (0.0f, bounds.getWidth() - 2.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 2.0f), 3.0f, 2.0f);
    font->drawText (g, 10, 8, getWidth(), "CLIPPED", juce::Colour (0xff111111));
}
