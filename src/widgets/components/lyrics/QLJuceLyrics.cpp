/*
 * Stacks a search box over a scrolling lyrics block and keeps that block as wide as the viewport
 * less its scroll bar. New text and a resize both end in updateLayout, which wraps the text and
 * then sizes the block. Return in the search box goes to a hook shared by all instances.
 */
#include "widgets/components/lyrics/QLJuceLyrics.h"

#include "widgets/components/lyrics/LyricViewPortContent.h"

QLJuceLyrics::QLJuceLyrics()
{
    viewport = std::make_unique<juce::Viewport>();
    addAndMakeVisible (*viewport);

    searchBox = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
    addAndMakeVisible (*searchBox);
    searchBox->addListener (this);
    searchBox->setMultiLine (false);
    searchBox->setReturnKeyStartsNewLine (false);
    searchBox->setTooltip (juce::translate ("Searches the lyrics field for what might best match your search."));

    viewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff555555));

    content = new LyricViewPortContent();
    content->setVisible (true);
    // The viewport deletes the content; the raw pointer here is only for access.
    viewport->setViewedComponent (content, true);
}

QLJuceLyrics::~QLJuceLyrics()
{
    searchBox->removeListener (this);
}

std::function<void (const juce::String&)>& QLJuceLyrics::searchLyricsHook()
{
    // Returned by reference, so a caller installs the search by assigning to it.
    static std::function<void (const juce::String&)> hook;
    return hook;
}

void QLJuceLyrics::setLyrics (const juce::String& text)
{
    content->setText (text);
    updateLayout();
}

void QLJuceLyrics::updateLayout()
{
    const auto width = juce::jmax (0, viewport->getWidth() - viewport->getScrollBarThickness());
    // Wrapping comes first because the height used next depends on the width.
    content->relayout ((float) width);
    content->setBounds (0, 0, width, content->getLayoutHeight());
}

void QLJuceLyrics::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff000000), 0.0f, 0.15f * h, juce::Colour (0xff435b67), 0.0f, h, false));
    g.fillAll();
}

void QLJuceLyrics::resized()
{
    // The box starts at x 50 and ends where the scroll bar begins: 400 wide with an 8 pixel bar
    // gives 342.
    searchBox->setBounds (50, 0, getWidth() - viewport->getScrollBarThickness() - 50, 20);
    viewport->setBounds (0, 60, getWidth(), getHeight() - 60);
    updateLayout();
}

void QLJuceLyrics::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (auto& hook = searchLyricsHook())
        hook (editor.getText());
}
