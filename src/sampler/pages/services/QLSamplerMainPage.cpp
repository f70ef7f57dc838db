/*
 * Keeps the page's view state (pause flag, slot, layer, load progress) and paints a background
 * with a thin progress bar. Pause follows the state tree through a listener, while the other
 * values arrive by direct calls, several of which assert the message thread.
 */
#include "sampler/pages/services/QLSamplerMainPage.h"

QLSamplerMainPage::QLSamplerMainPage()
{
    // This calls resized() at once, so the layout count is already 1 after construction.
    setSize (1200, 800);
}

QLSamplerMainPage::~QLSamplerMainPage()
{
    stateTree.removeListener (this);
}

void QLSamplerMainPage::setStateTree (juce::ValueTree state)
{
    stateTree.removeListener (this);
    stateTree = state;
    stateTree.addListener (this);
    // Read here because the listener reports only later changes; an invalid tree counts as not
    // paused.
    paused = stateTree.isValid() && (bool) stateTree.getProperty ("pauseState", false);
}

void QLSamplerMainPage::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Listeners also hear of changes in child trees, so a child's own "pauseState" must be
    // filtered out.
    if (tree == stateTree && property == juce::Identifier ("pauseState"))
        paused = (bool) stateTree.getProperty ("pauseState", false);
}

void QLSamplerMainPage::setCurrentSlot (int slotIndex)
{
    if (slotIndex < 0 || slotIndex > 127)
        return;

    currentSlot = slotIndex;
    repaint();
}

void QLSamplerMainPage::showLayer (int slotIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! juce::isPositiveAndBelow (slotIndex, 128))
    {
        jassertfalse;
        return;
    }

    shownLayer = slotIndex;
    setCurrentSlot (slotIndex);
}

void QLSamplerMainPage::refreshSlots()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++slotRefreshes;
    repaint();
}

void QLSamplerMainPage::setProgress (double value)
{
    JUCE_ASSERT_MESSAGE_THREAD

    progress = value;
    if (value >= 0.0)
    {
        progressShown = true;
        repaint();
        return;
    }

    // The bar is not repainted yet, since a negative progress would be drawn with zero width. The
    // safe pointer covers a page deleted within the 100 ms.
    juce::Component::SafePointer<QLSamplerMainPage> page (this);
    juce::Timer::callAfterDelay (100, [page]
    {
        // A load that started meanwhile keeps its bar.
        if (page != nullptr && page->progress < 0.0)
        {
            page->progressShown = false;
            page->repaint();
        }
    });
}

void QLSamplerMainPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f26));

    if (progressShown)
    {
        auto bar = getLocalBounds().removeFromBottom (4).toFloat();
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        // The limit keeps the bar inside the page: at width 1200, 0.5 fills 600 pixels and 1.5
        // fills 1200.
        g.fillRect (bar.withWidth (bar.getWidth() * (float) juce::jlimit (0.0, 1.0, progress)));
    }
}

void QLSamplerMainPage::createLayerComponent (QLSynthesiser* slot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (slot != nullptr)
        ++layerComponents;
}

void QLSamplerMainPage::selectNewestRecording()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++newestRecordingSelections;
}

void QLSamplerMainPage::resized()
{
    ++layouts;
}
