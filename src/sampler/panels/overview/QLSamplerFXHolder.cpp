#include "sampler/panels/overview/QLSamplerFXHolder.h"

#include "sampler/panels/overview/QLSamplerFXPage.h"

QLSamplerFXHolder::QLSamplerFXHolder (QLSamplerFXPage* page)
{
    viewport = std::make_unique<juce::Viewport>();
    addAndMakeVisible (*viewport);
    viewport->setScrollBarsShown (false, true, false, false);
    viewport->setViewedComponent (page, false);
    viewport->setWantsKeyboardFocus (false);
    if (page != nullptr)
        page->setVisible (true);
    setSize (600, 400);
    // The strip's thumb colour, also given to the scroll bar itself: JUCE's scroll bars look
    // their colours up on themselves and their look-and-feel, not on their parents.
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (thumbColour));
    viewport->getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (thumbColour));
    setWantsKeyboardFocus (false);
}

QLSamplerFXHolder::~QLSamplerFXHolder()
{
    viewport.reset();
}

int QLSamplerFXHolder::getScrollX() const
{
    return viewport->getViewPositionX();
}

void QLSamplerFXHolder::setScrollX (int x)
{
    viewport->setViewPosition (x, viewport->getViewPositionY());
}

void QLSamplerFXHolder::paint (juce::Graphics&)
{
}

void QLSamplerFXHolder::resized()
{
    viewport->setBounds (getLocalBounds());
}
