/*
 * Fills its background with the list box colour and, on clear, detaches the columns before
 * deleting them.
 */
#include "widgets/components/QLFilterBrowser.h"

void QLFilterBrowser::clear()
{
    // The animator is shared by the whole desktop, so this stops other components' animations too;
    // false leaves them where they are.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    removeAllChildren();
    columns.clear();
}

void QLFilterBrowser::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}
