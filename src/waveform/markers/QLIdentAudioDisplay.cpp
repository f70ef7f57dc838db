/*
 * Keeps a tree of spans given as fractions of the width and scales them to pixels twice: in paint
 * for the shading and in rebuildBars for the bars. The bars are made anew whenever the tree or the
 * size changes, and each carries its own fractions, which a press passes to the parent's signal. A
 * call counter orders the trees that arrive from different threads, while storing and rebuilding
 * happen on the message thread.
 */
#include "waveform/markers/QLIdentAudioDisplay.h"

QLIdentAudioDisplay::IdentMarker::~IdentMarker() = default;

void QLIdentAudioDisplay::IdentMarker::mouseDown (const juce::MouseEvent&)
{
    // Read from the bar's properties and not worked back from its bounds, which are cut to whole
    // pixels.
    const float start = (float) (double) getProperties().getWithDefault ("inpoint", 0.0);
    const float end = (float) (double) getProperties().getWithDefault ("outpoint", 1.0);
    if (auto* display = dynamic_cast<QLIdentAudioDisplay*> (getParentComponent()))
        display->identClicked (start, end);
}

void QLIdentAudioDisplay::IdentMarker::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::TextButton::buttonColourId, true).withAlpha (0.3f));
}

//==============================================================================
QLIdentAudioDisplay::QLIdentAudioDisplay (const juce::ValueTree& colourTree)
    : colours (colourTree)
{
    setComponentID ("ident");
    // The layer lets clicks through to the waveform; only its bars take them.
    setInterceptsMouseClicks (false, true);

    if (colours.isValid())
    {
        colours.addListener (this);
        // Adding a listener does not report the present value, so the colour is read once by hand.
        valueTreePropertyChanged (colours, juce::Identifier ("identColor"));
    }
}

QLIdentAudioDisplay::~QLIdentAudioDisplay()
{
    if (colours.isValid())
        colours.removeListener (this);
    bars.clear();
}

void QLIdentAudioDisplay::setIdentTree (const juce::ValueTree& tree)
{
    // Counted before the thread is checked, so a direct call also outdates waiting posts: a
    // worker's call 1 that arrives after the message thread's call 2 finds 2 in latestCall and is
    // dropped.
    const auto call = ++latestCall;
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        storeAndRebuild (tree);
        return;
    }

    // The tree itself travels with the message; an older post that arrives after a newer call
    // is dropped.
    juce::Component::SafePointer<QLIdentAudioDisplay> self (this);
    juce::MessageManager::callAsync ([self, tree, call]
    {
        if (self != nullptr && self->latestCall.load() == call)
            self->storeAndRebuild (tree);
    });
}

void QLIdentAudioDisplay::storeAndRebuild (const juce::ValueTree& tree)
{
    spans = tree;
    rebuildBars();
}

juce::Colour QLIdentAudioDisplay::getShadeColour() const
{
    return (colours.isValid() ? identColour : juce::Colour (0xff8b0000)).withAlpha (0.1f);
}

void QLIdentAudioDisplay::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != juce::Identifier ("identColor"))
        return;

    // Six hex digits parse to alpha 0. The shade and the bars each set an alpha of their own when
    // painting, so only the red, green and blue parts matter there.
    identColour = juce::Colour::fromString (tree.getProperty (property, "ffffff").toString());
    setColour (juce::TextButton::buttonColourId, identColour);
    repaint();
}

void QLIdentAudioDisplay::paint (juce::Graphics& g)
{
    auto* parent = getParentComponent();
    jassert (parent != nullptr);
    if (! spans.isValid() || spans.getNumChildren() == 0)
        return;

    float timelineHeight = 0.0f;
    if (parent != nullptr)
        if (auto* timeline = parent->findChildWithID ("timeline"))
            timelineHeight = (float) timeline->getHeight();

    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (getShadeColour());
    for (const auto& span : spans)
    {
        const float s = (float) (double) span.getProperty ("inpoint", 0.0);
        const float e = (float) (double) span.getProperty ("outpoint", 1.0);
        // With a height of 200 and a timeline of 20 the shade runs from 20 to 190, which leaves
        // the timeline and the 10-pixel row of bars uncovered.
        g.fillRect (juce::Rectangle<float> (s * w, timelineHeight, e * w - s * w, h - 10.0f - timelineHeight));
    }
}

void QLIdentAudioDisplay::resized()
{
    rebuildBars();
}

void QLIdentAudioDisplay::rebuildBars()
{
    // Detached before they are deleted; pointers obtained through getBars are invalid from here
    // on.
    removeAllChildren();
    bars.clear();

    const float w = (float) getWidth();
    // An invalid tree has no children, so passing one to setIdentTree just leaves the layer
    // without bars.
    for (const auto& span : spans)
    {
        const double s = span.getProperty ("inpoint", 0.0), e = span.getProperty ("outpoint", 1.0);
        auto* bar = bars.add (new IdentMarker());
        bar->getProperties().set ("inpoint", s);
        bar->getProperties().set ("outpoint", e);
        // In a width of 400 a span from 0.25 to 0.5 gives a bar 100 wide at x = 100; a span with
        // neither property covers the full width.
        bar->setSize ((int) (w * (float) e - w * (float) s), 10);
        addAndMakeVisible (bar);
        bar->setTopLeftPosition ((int) (w * (float) s), getHeight() - 10);
    }
    repaint();
}
