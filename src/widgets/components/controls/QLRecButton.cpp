/*
 * Keeps a toggle button and a shared state tree in step, in both directions. A click writes the
 * new toggle state to the tree, and a change of the tree sets the toggle without a click
 * notification, so nothing is written back. Either way the toggle's Value changes, and its
 * listener starts or stops the blink timer.
 */
#include "widgets/components/controls/QLRecButton.h"

#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

namespace
{
const juce::Identifier recStateId ("recState");
const juce::Identifier recSourceId ("source");
}

QLRecButton::QLRecButton()
    : juce::Button ("recButton"),
      labelImage (juce::Image::ARGB, 20, 20, true)
{
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    setMouseClickGrabsKeyboardFocus (false);
    setWantsKeyboardFocus (false);
    setTooltip (TRANS ("Record audition stream to disk"));

    // The font must be registered before the label is drawn below; the label is rendered once and
    // only tinted later.
    const bool registered = QLProgramFonts::registerTinyFont();
    jassert (registered);
    juce::ignoreUnused (registered);
    {
        juce::Graphics g (labelImage);
        QLFreeType::drawTinyText (g, TRANS ("REC"));
    }

    getToggleStateValue().addListener (this);
}

QLRecButton::~QLRecButton()
{
    getToggleStateValue().removeListener (this);
    state.removeListener (this);
}

void QLRecButton::setStateTree (const juce::ValueTree& tree)
{
    jassert (! state.isValid());   // set once, by the owner
    state.removeListener (this);
    state = tree;
    state.addListener (this);
    // Takes over the tree's current state; a tree without the property leaves the button off.
    setToggleState ((bool) state.getProperty (recStateId, false), juce::dontSendNotification);
}

void QLRecButton::clicked()
{
    if (! state.isValid())
        return;
    // The source goes first, because tree listeners run during each write and those reacting to
    // the record state must already find it.
    state.setProperty (recSourceId, "main", nullptr);
    state.setProperty (recStateId, getToggleState(), nullptr);
}

void QLRecButton::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A tree listener also hears changes in child trees, so both the tree and the property are
    // checked.
    if (tree == state && property == recStateId)
        setToggleState ((bool) state.getProperty (property, false), juce::dontSendNotification);
}

void QLRecButton::valueChanged (juce::Value&)
{
    if (getToggleState())
        startTimer (blinkIntervalMs);
    else
        stopTimer();
    repaint();
}

void QLRecButton::timerCallback()
{
    // Flips between 0 and 1. The phase is not reset when the timer stops, and it has no effect on
    // painting while the button is off.
    blinkPhase = 1 - blinkPhase;
    repaint();
}

void QLRecButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    const bool on = getToggleState();

    g.reduceClipRegion (0, 5, w, h - 10);
    g.setGradientFill (juce::ColourGradient::vertical (on ? juce::Colour (255, 7, 36) : juce::Colour (82, 82, 82), 0.0f,
                                                       on ? juce::Colour (163, 17, 17) : juce::Colour (60, 60, 60), (float) (h - 10)));
    g.fillAll();
    g.setColour (juce::Colours::black);
    g.drawRect (0, 5, w, h - 10, 1);

    juce::Colour label;
    if (! on)
    {
        label = juce::Colour (0xffd3d3d3).darker (0.5f);
    }
    else if (blinkPhase == 1)
    {
        g.setColour (juce::Colour (0xffd3d3d3));
        g.drawRect (juce::Rectangle<float> (2.0f, 7.0f, (float) (w - 4), (float) (h - 14)), 0.5f);
        label = juce::Colour (0xffffff00);
    }
    else
    {
        label = juce::Colours::white;
    }

    g.setColour (label);
    // Only the image's alpha is used, filled with the label colour chosen above.
    g.drawImageAt (labelImage, 16, 1, true);
}
