/*
 * Holds the chosen tags twice, as data in selection and as pills in content, and shows the bubble
 * for hovered pills. addTag and clearTags update both sides, while removeTag changes only the
 * data, since removing the pill is the content's work. Hover signals from the pills arrive in
 * showPopup, which shares one timer and one animator between showing and fading the bubble.
 */
#include "tags/browser/FacetFilterHolder.h"

#include "app/branding/QLCustomization.h"

FacetFilterHolder::FacetFilterHolder (bool removable)
{
    content = new FacetFilterContent (removable);
    viewport.setViewedComponent (content, true);
    addAndMakeVisible (viewport);
    selection = juce::var (juce::Array<juce::var>());
    addChildComponent (popup);
}

FacetFilterHolder::~FacetFilterHolder()
{
    stopTimer();
    animator.cancelAllAnimations (false);
}

void FacetFilterHolder::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    auto customisation = QLCustomization::getInstance();
    g.setColour (customisation->getCustomColour ("ResultsBackgroundColour", juce::Colour (0xffd3d3d3)));
    g.fillRoundedRectangle (1.0f, 2.0f, (float) w - 2.0f, (float) h - 2.0f, 6.0f);

    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.setColour (customisation->getCustomColour ("ResultsTextColour", juce::Colours::black));
    g.drawText (TRANS ("Current Tags"), 3, 3, w - 6, 20, juce::Justification::centred, false);
}

void FacetFilterHolder::resized()
{
    if (content == nullptr)
        return;

    viewport.setBounds (10, 30, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 40));
    // Leaves the scroll bar's width free, so a vertical bar does not cover pills. The height
    // starts at the viewport's, and the content enlarges itself if its rows need more.
    content->setSize (viewport.getWidth() - viewport.getScrollBarThickness(), viewport.getHeight());
}

void FacetFilterHolder::addTag (const juce::var& tag)
{
    selection.append (tag);
    jassert (content != nullptr);
    if (content != nullptr)
        content->addTag (tag, [this] (FacetFilterComponent* pill, const juce::String& text, bool show) { showPopup (pill, text, show); });
}

void FacetFilterHolder::removeTag (const juce::var& tag)
{
    auto* tags = selection.getArray();
    // For tag objects, var equality compares identity, not contents. The caller must pass the same
    // object that was added; a tag taken from getSelection is a clone and would not be found.
    const int index = tags != nullptr ? tags->indexOf (tag) : -1;
    jassert (index >= 0);
    if (index >= 0)
        tags->remove (index);
}

void FacetFilterHolder::clearTags()
{
    jassert (content != nullptr);
    if (content != nullptr)
        content->clearTags();
    selection = juce::var (juce::Array<juce::var>());
}

// Returns a deep copy, so changes made by the caller do not reach the selection.
juce::var FacetFilterHolder::getSelection() const
{
    return selection.clone();
}

juce::String FacetFilterHolder::getTagNames() const
{
    juce::StringArray names;
    if (const auto* tags = selection.getArray())
        for (const auto& tag : *tags)
            names.add (tag["tag_name"].toString());
    return names.joinIntoString (",");
}

// The text is set before the position, because placing the bubble asks getContentSize, which
// measures that text.
void FacetFilterHolder::showPopup (FacetFilterComponent* pill, const juce::String& text, bool show)
{
    // Stops a fade that is under way, so it cannot go on hiding a bubble that is wanted again.
    animator.cancelAllAnimations (false);
    jassert (pill != nullptr);

    if (show)
    {
        stopTimer();
        popup.setText (text);
        if (pill != nullptr)
            popup.setPosition (pill, 0, 0);
        popup.repaint();
        popup.setVisible (true);
        popup.toFront (false);
        if (popup.getAlpha() != 1.0f)
            animator.fadeIn (&popup, 100);
    }
    else
    {
        // The bubble stays up during this wait. If another pill is hovered in time, the timer is
        // stopped and the bubble moves there without fading out.
        startTimer (fadeOutDelayMs);
    }
}

void FacetFilterHolder::timerCallback()
{
    stopTimer();
    animator.fadeOut (&popup, 500);
}

FacetFilterHolder::PopupDisplayComponent::PopupDisplayComponent()
{
    setAllowedPlacement (juce::BubbleComponent::above);
}

// Adds 18 to the text width as side margin. The font height of 12 gives 12 * 1.8 = 21.6, cut to
// 21.
void FacetFilterHolder::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = (int) font.getStringWidthFloat (text) + 18;
    height = (int) (font.getHeight() * 1.8f);
}

void FacetFilterHolder::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (juce::Colour (0xff000000));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1, 0.0f);
}
