#include "search/overview/QLExportRegionButton.h"

#include "app/services/QLCustomization.h"
#include "transfer/services/QLRegionExporter.h"

QLExportRegionButton::QLExportRegionButton()
{
    setName ("exportregions");
    icon = QLCustomization::getInstance()->getPath ("exportregions");
    if (! icon.isEmpty())
        icon.applyTransform (icon.getTransformToScaleToFit (0.0f, 0.0f, 20.0f, 20.0f, true));
    setRepaintsOnMouseActivity (true);
}

QLExportRegionButton::~QLExportRegionButton()
{
    if (exporter != nullptr && ! exporter->isFinished())
        exporter->cancel();
}

void QLExportRegionButton::mouseDown (const juce::MouseEvent&)
{
    if (current.metadata == nullptr)
        return;
    exporter = QLRegionExporter::create (this);
    exporter->startExport (current);
}

void QLExportRegionButton::mouseDrag (const juce::MouseEvent&)
{
    if (exporter == nullptr || ! exporter->isFinished())
        return;
    const auto files = exporter->getExportedFiles();
    if (files.isEmpty())
        return;

    exporter->prepareDrag();
    exporter = nullptr;
    ++dragsStarted;
    performExternalDragDropOfFiles (files, false, this);
}

void QLExportRegionButton::mouseUp (const juce::MouseEvent&)
{
    if (exporter != nullptr && ! exporter->isFinished())
        exporter->cancel();
    exporter = nullptr;
    repaint();
}

void QLExportRegionButton::paint (juce::Graphics& g)
{
    auto colour = findColour (juce::TextButton::textColourOnId, true);
    if (! isMouseOver (true))
        colour = colour.withMultipliedAlpha (0.4f);
    g.setColour (colour);
    g.fillPath (icon, juce::AffineTransform::translation (2.0f, 2.0f));
}
