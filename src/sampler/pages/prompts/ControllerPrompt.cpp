/*
 * Polls the engine for its last MIDI message and lets the user confirm or clear a controller
 * number. timerCallback() copies a controller message into learned, which the readout, the
 * painting and the SET button then read. The buttons only call resultCallback, so the creator has
 * to install it for them to have an effect. The flex tree that places the buttons is built once
 * and recalculated in resized().
 */
#include "sampler/pages/prompts/ControllerPrompt.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "widgets/layout/QLYogaLayout.h"

ControllerPrompt::ControllerPrompt (QLSamplerAudioProcessor* engine, const juce::String& promptTitle)
    : processor (engine), title (promptTitle)
{
    setButton.addListener (this);
    clearButton.addListener (this);
    // Added hidden, so SET cannot report a number before a controller has been learned.
    addChildComponent (setButton);
    addAndMakeVisible (clearButton);

    root = QLFlexNode::create();
    root->setFlexDirection (QLFlexNode::Direction::Row);
    root->setJustifyContent (QLFlexNode::Justify::Center);
    // The two buttons with their margins take 100 + 90 = 190, so a prompt 300 wide leaves 55 on
    // each side: CLEAR starts at 60 and SET at 160.
    root->setHeight (20.0f);
    root->appendNewChild (static_cast<juce::Component*> (&clearButton), 90.0f)->setMargin (QLFlexNode::Edge::Horizontal, 5.0f);
    root->appendNewChild (static_cast<juce::Component*> (&setButton), 80.0f)->setMargin (QLFlexNode::Edge::Horizontal, 5.0f);

    startTimer (100);
}

ControllerPrompt::~ControllerPrompt()
{
    stopTimer();
    setButton.removeListener (this);
    clearButton.removeListener (this);
    // The nodes are held by a raw pointer and refer to the buttons; they are freed here while the
    // buttons, being members, still exist.
    QLFlexNode::freeRecursive (root);
}

juce::String ControllerPrompt::getReadout() const
{
    // The learned message starts out empty, which is no controller, so this also covers the time
    // before the first one.
    if (! learned.isController())
        return {};
    return "Controller #: " + juce::String (learned.getControllerNumber()) + "\r" + "VALUE: "
           + juce::String (learned.getControllerValue());
}

void ControllerPrompt::timerCallback()
{
    if (processor == nullptr)
        return;

    // A tick may see the same message as the one before; learning it again costs only a repaint.
    const auto message = processor->getLastMidiMessage();
    if (! message.isController())
        return;

    learned = message;
    if (! setButton.isVisible())
        setButton.setVisible (true);
    repaint();
}

void ControllerPrompt::buttonClicked (juce::Button* button)
{
    if (resultCallback == nullptr)
        return;

    // Any button other than SET counts as CLEAR.
    if (button == &setButton)
        resultCallback (true, learned.getControllerNumber());
    else
        resultCallback (false, 0);
}

void ControllerPrompt::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    const int x = area.getX(), w = area.getWidth(), h = area.getHeight();
    auto fonts = QLSamplerFonts::getInstance();

    g.fillAll (juce::Colours::black);

    g.setFont (fonts->ralewayBoldTypeface.withPointHeight (16.0f));
    g.setColour (juce::Colour (0xffffff00));
    g.drawText (title, x, 10, w, 20, juce::Justification::centredTop, true);

    g.setFont (fonts->ralewayBoldTypeface.withPointHeight (14.0f));
    g.setColour (juce::Colour (0xffc6c6c3));
    g.drawText ("Move a midi controller to learn the cc#.", x, 35, w, 20, juce::Justification::centredTop, true);

    const auto readout = getReadout();
    if (readout.isEmpty())
        return;

    // Two lines centred as a block in their band; each line ends with an ellipsis when too wide.
    const auto font = fonts->monoTypeface.withPointHeight (18.0f);
    g.setFont (font);
    g.setColour (juce::Colours::white);
    // The band leaves 60 pixels free above and below. At height 200 it is 80 high with its centre
    // at 100, so two lines of 22 start at 100 - 22 = 78.
    const juce::Rectangle<int> band (x, 60, w, juce::jmax (0, h - 120));
    const auto lines = juce::StringArray::fromTokens (readout, "\r", {});
    // Rounded up, so that a line's box is never lower than the font.
    const int lineHeight = (int) std::ceil (font.getHeight());
    int top = band.getCentreY() - lineHeight * lines.size() / 2;
    for (const auto& line : lines)
    {
        g.drawText (line, x, top, w, lineHeight, juce::Justification::centred, true);
        top += lineHeight;
    }
}

void ControllerPrompt::resized()
{
    // The button row sits 10 pixels above the bottom edge.
    root->calculateLayout ((float) getWidth(), (float) getHeight());
    // Only the left edge comes from the calculated layout, which must therefore be computed first;
    // the top is set by hand.
    yogaApplyLayout (root, (int) root->getLayoutLeft(), getHeight() - 30, false);
}
