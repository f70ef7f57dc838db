/*
 * Ties one export to one mouse gesture: the press creates an exporter, a drag takes its finished
 * files, and the release discards it. The exporter pointer is the state of the gesture, and while
 * it is null a drag does nothing. Painting reads a colour that is changed from outside.
 */
#include "search/overview/QLExportRegionButton.h"

#include "app/branding/QLCustomization.h"
#include "platform/dragdrop/QLExternalDragPresenter.h"
#include "transfer/derived/QLRegionExporter.h"

QLExportRegionButton::QLExportRegionButton (const juce::String& name)
    : juce::Component (name)
{
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (false);
    icon = QLCustomization::getInstance()->getPath (name);
    if (! icon.isEmpty())
        icon.applyTransform (icon.getTransformToScaleToFit (0.0f, 0.0f, 20.0f, 20.0f, true));
    setRepaintsOnMouseActivity (true);
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffd3d3d3));
}

QLExportRegionButton::~QLExportRegionButton()
{
    // Dropped while the button is still whole, since the exporter was given this button and puts
    // its colour back.
    exporter = nullptr;
}

void QLExportRegionButton::mouseDown (const juce::MouseEvent&)
{
    if (current.metadata == nullptr)
        return;
    exporter = nullptr;   // the old one gives the colour back before the new one records it
    exporter = QLRegionExporter::create (this);
    exporter->exportRegions (current);
}

void QLExportRegionButton::mouseDrag (const juce::MouseEvent&)
{
    if (exporter == nullptr || ! exporter->isIdle())
        return;
    // A copy of the list, so it outlives the exporter, which is released before the drag starts.
    // With the pointer null, further mouseDrag calls of the same gesture return at once.
    const auto files = exporter->getExportedFiles();
    if (files.isEmpty())
        return;

    QLRegionExporter::activateDAW();
    exporter = nullptr;
    QLExternalDragPresenter::current().dragFiles (files, nullptr);
}

void QLExportRegionButton::mouseUp (const juce::MouseEvent&)
{
    if (exporter != nullptr && ! exporter->isIdle())
        exporter->cancelExport();
    exporter = nullptr;
    repaint();
}

void QLExportRegionButton::paint (juce::Graphics& g)
{
    // Its own colour, not the parents': the strip sets it, and the exporter blinks it.
    auto colour = findColour (juce::TextButton::textColourOnId, false);
    if (! isMouseOver (true))
        colour = colour.withMultipliedAlpha (0.4f);
    g.setColour (colour);
    // The 20-pixel icon lands at 2 to 22 on both axes.
    g.fillPath (icon, juce::AffineTransform::translation (2.0f, 2.0f));
}
