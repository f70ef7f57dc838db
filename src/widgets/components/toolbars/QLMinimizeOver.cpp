/*
 * Two icon paths, copied from the customization at construction, stand for one flag that clicks
 * flip and a file drag can only clear. Each change reaches the owner through onToggle. Painting
 * picks a path by the flag, and resizing refits both.
 */
#include "widgets/components/toolbars/QLMinimizeOver.h"

#include "app/branding/QLCustomization.h"

QLMinimizeOver::QLMinimizeOver()
{
    setName ("minmax");
    setWantsKeyboardFocus (false);

    const auto customization = QLCustomization::getInstance();
    minimisePath = customization->getPath ("minimize");
    maximisePath = customization->getPath ("maximize");

    for (const auto* path : { &minimisePath, &maximisePath })
        if (path->isEmpty())
            juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLMinimizeOver.cpp:")
                                      + juce::String (__LINE__) + ": "
                                      + (path == &minimisePath ? "no \"minimize\" path" : "no \"maximize\" path"));
}

void QLMinimizeOver::mouseDown (const juce::MouseEvent&)
{
    // The flag flips before the callback, so isMinimised() already agrees with the argument the
    // owner receives.
    minimised = ! minimised;
    if (onToggle)
        onToggle (minimised);
    repaint();
}

void QLMinimizeOver::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (iconColour));
    g.fillPath (minimised ? maximisePath : minimisePath);
}

void QLMinimizeOver::resized()
{
    const auto area = getLocalBounds().toFloat();
    // Scaling works in place on whatever the last resize left. Proportions are kept: a 20 x 10
    // icon in a 40 x 40 area becomes 40 x 20.
    for (auto* path : { &minimisePath, &maximisePath })
        if (! path->isEmpty() && ! area.isEmpty())
            path->applyTransform (path->getTransformToScaleToFit (area, true));
}

void QLMinimizeOver::fileDragEnter (const juce::StringArray&, int, int)
{
    // Restore before the drop so the file lands on the full page; no repaint here, the owner's
    // change of mode redraws.
    if (! minimised)
        return;

    minimised = false;
    if (onToggle)
        onToggle (false);
}
