/*
 * Draws a small status display from one integer property in the application's temporary tree. A
 * change of that property reaches the listener, which sets the visibility and asks for a repaint;
 * paint() then turns the number into a text, colour and position through lookFor(). The words are
 * converted to outlines once in the constructor, so painting only fills paths. A click reads the
 * same number to decide which callback runs.
 */
#include "scanning/scanstate/QLBackgroundScanIndicator.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

namespace
{
const juce::Identifier indicatorFinishedKey ("finished");

juce::Font indicatorFont()
{
    // The program's tiny pixel face (a Debian stand-in registered under its name). The registry
    // forgets its faces when its last holder lets go: held until the font has its face.
    const auto registry = QLFreeType::getInstance();
    // Without the pixel face the indicator still works, in the default typeface at the same
    // height.
    if (! QLProgramFonts::registerTinyFont())
        return juce::Font (9.0f);

    return FTFont::makeFont (QLBackgroundScanIndicator::fontFamily, QLBackgroundScanIndicator::fontStyle, 9.0f);
}
}

QLBackgroundScanIndicator::QLBackgroundScanIndicator()
    : font (indicatorFont())
{
    setName ("scanindicator");
    setTooltip ("Background Scanning Indicator");

    magnifier = QLCustomization::getInstance()->getPath ("magnifier");

    // Fits the shape into a 12 pixel square at (4, 4), keeping its proportions. An empty path has
    // no bounds to scale from.
    if (! magnifier.isEmpty())
        magnifier.applyTransform (magnifier.getTransformToScaleToFit (4.0f, 4.0f, 12.0f, 12.0f, true));

    // These have to be the same words lookFor() returns: paint() looks them up by text, and an
    // unknown one would find an empty path and draw nothing.
    for (auto* text : { "SCANNING", "READY", "WAITING", "SLEEPING" })
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 11.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        outlines[text] = outline;
    }

    note = QLApplication::getInstance()->temp.getOrCreateChildWithName ("scannernote", nullptr);
    note.addListener (this);
    // Adding a listener does not report the value already there, so the first visibility is set by
    // hand.
    setVisible (getFinished() != -1);
}

QLBackgroundScanIndicator::~QLBackgroundScanIndicator()
{
    note.removeListener (this);
}

int QLBackgroundScanIndicator::getFinished() const
{
    // A note without the property reads as -1, which keeps the indicator hidden until a state is
    // written.
    return note.getProperty (indicatorFinishedKey, -1);
}

// 0 and 1 give the same word in white and in grey, so switching between them makes it blink. Texts
// with a box start at 25 or 30, clear of the magnifier, which ends at 16.
QLBackgroundScanIndicator::Look QLBackgroundScanIndicator::lookFor (int finished)
{
    switch (finished)
    {
        case -1: return {};
        case -2: return { "SCANNING", juce::Colour (0xffaef3ff), 10, false };
        case -4: return { "SLEEPING", juce::Colours::white, 10, false };
        case -3: return { "WAITING", juce::Colours::white, 25, true };
        case 0:  return { "READY", juce::Colours::white, 30, true };
        case 1:  return { "READY", juce::Colour (0xff646464), 30, true };
        default: return { {}, {}, 0, true };
    }
}

void QLBackgroundScanIndicator::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener also hears changes in child trees of the note, which do not matter here.
    if (tree != note)
        return;

    jassert (property == indicatorFinishedKey);
    setVisible (getFinished() != -1);
    repaint();
}

void QLBackgroundScanIndicator::paint (juce::Graphics& g)
{
    const auto look = lookFor (getFinished());

    if (look.box)
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setGradientFill (juce::ColourGradient (juce::Colour (82, 82, 82), 0.0f, 0.0f,
                                                 juce::Colour (60, 60, 60), 0.0f, bounds.getBottom(), false));
        g.fillAll();
        g.setColour (juce::Colours::black);
        g.drawRect (getLocalBounds(), 1);

        if (! magnifier.isEmpty())
        {
            g.setColour (juce::Colour (0xffd3d3d3));
            g.fillPath (magnifier);
        }
    }

    if (look.text.isNotEmpty())
    {
        g.setColour (look.colour);
        // The outlines have their baseline at 11, so the shift of 2 puts it at 13.
        g.fillPath (outlines[look.text], juce::AffineTransform::translation ((float) look.x, 2.0f));
    }
}

void QLBackgroundScanIndicator::mouseDown (const juce::MouseEvent&)
{
    const int finished = getFinished();

    // Of the negative states only WAITING reacts to a click. Zero and above count as ready and
    // continue below.
    if (finished < 0)
    {
        if (finished == -3 && onWaitingClicked)
            onWaitingClicked();

        return;
    }

    // Stops the blinking and shows WAITING at once, before the synchronisation view opens.
    note.setProperty (indicatorFinishedKey, -3, nullptr);

    // The property change has already run the listener by now, so the callback finds the state at
    // -3 and may write a new one.
    if (onReadyClicked)
        onReadyClicked();
}
