/*
 * Runs a press-and-drag gesture that hands files to another program. The press fetches the file
 * list and starts a 100 ms timer that flips the blink state; a drag past the threshold passes the
 * list to externalDrag and then to filesDragged. Release, mouse exit and a finished drag all end
 * in stopBlink(). The start time of the blink is shared by all handles, while the list and blink
 * state belong to each one.
 */
#include "sampler/pages/render/QLRenderHand.h"

#include "app/branding/QLCustomization.h"
#include "sampler/pages/theme/QLSamplerFonts.h"

namespace
{
// The blink waits 200 ms after the first tick any render handle ran in the process.
juce::uint32 renderHandFirstTick = 0;
// A separate flag, because 0 is also a valid millisecond counter value.
bool renderHandTicked = false;
}

QLRenderHand::QLRenderHand (const juce::String& shapeName, const juce::String& label)
    : icon (QLCustomization::getInstance()->getPath (shapeName))
{
    setName (label);
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (false);
    if (! icon.isEmpty())
        icon.applyTransform (icon.getTransformToScaleToFit (0.0f, 0.0f, 23.0f, 23.0f, true));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8b8d90));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xff8b8d90));
    externalDrag = [] (const juce::StringArray& dragged)
    {
        // The false forbids the receiving program to move the files, so it may only copy them.
        juce::DragAndDropContainer::performExternalDragDropOfFiles (dragged, false, nullptr, nullptr);
    };
}

QLRenderHand::~QLRenderHand()
{
    stopTimer();
}

juce::String QLRenderHand::getTooltip()
{
    return "Hold the MouseDown and drag a render into DAW";
}

void QLRenderHand::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void QLRenderHand::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    stopBlink();
}

void QLRenderHand::mouseDown (const juce::MouseEvent&)
{
    // Dropped before the owner is asked, so a press that yields no files cannot drag those of an
    // earlier press.
    files.reset();
    if (! prepareFiles)
    {
        jassertfalse;   // the owner must say what to drag
        return;
    }
    files = prepareFiles (false);
    startTimer (100);
}

void QLRenderHand::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (! renderHandTicked)
    {
        renderHandTicked = true;
        renderHandFirstTick = now;
    }
    // With a first tick at 1000, the tick at 1100 is skipped and the one at 1200 flips the icon.
    // Later presses find the 200 ms long past and blink from their first tick.
    if (now - renderHandFirstTick < 200)
        return;
    blink = blink > 0.0f ? 0.0f : 1.0f;
    repaint();
}

void QLRenderHand::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.getDistanceFromDragStart() < dragThreshold || files == nullptr)
        return;

    // A copy, so both callbacks get the same list even if the member is replaced during the drag.
    const auto dragged = *files;
    if (externalDrag)
        externalDrag (dragged);
    stopBlink();
    if (filesDragged)
        filesDragged (dragged);
}

void QLRenderHand::mouseUp (const juce::MouseEvent&)
{
    stopBlink();
}

void QLRenderHand::stopBlink()
{
    stopTimer();
    blink = 0.0f;
    repaint();
}

void QLRenderHand::paint (juce::Graphics& g)
{
    auto colour = juce::Colour (0xff8b8d90);
    if (blink > 0.0f)
        colour = colour.withRotatedHue (0.2f);
    // Under the mouse each channel's distance to white is divided by 1.6: red 139 becomes 255 -
    // 116 / 1.6, cut to 182.
    if (isMouseOver (false))
        colour = juce::Colour::fromRGBA ((juce::uint8) (255 - (255 - colour.getRed()) / 1.6f),
                                         (juce::uint8) (255 - (255 - colour.getGreen()) / 1.6f),
                                         (juce::uint8) (255 - (255 - colour.getBlue()) / 1.6f), colour.getAlpha());
    g.setColour (colour);
    g.fillPath (icon, juce::AffineTransform::translation (0.0f, 1.0f));

    if (getName().isNotEmpty())
    {
        g.setColour (findColour (juce::TextButton::textColourOnId));
        g.setFont (QLSamplerFonts::getInstance()->ralewayBold.withHeight (13.0f));
        g.drawText (getName(), getLocalBounds().withTrimmedLeft (28), juce::Justification::centredLeft, true);
    }
}
