#pragma once

#include "QLJuce.h"
#include "controller/services/playerAttributes.h"

#include <memory>

class QLRegionExporter;

/**
    The additional overview strip's "exportregions" button: a press starts exporting the regions
    of the file in the player as slices, a drag once the export has finished drags the slices out
    as files, and a release before then cancels the export. The icon is the customisation path of
    its name in its text-button on colour. Owned by the strip.
*/
class QLExportRegionButton : public juce::Component,
                             public juce::TooltipClient,
                             public juce::DragAndDropContainer,
                             private juce::Timer
{
public:
    QLExportRegionButton();
    ~QLExportRegionButton() override;

    void setCurrentFile (const playerAttributes& record)  { current = record; }
    QLRegionExporter* getExporter() const noexcept  { return exporter.get(); }

    juce::String getTooltip() override  { return "Export Regions as slices to your DAW"; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The number of external drags started (the drag itself is the desktop's). */
    int getDragsStarted() const noexcept  { return dragsStarted; }

private:
    void timerCallback() override  { repaint(); }

    juce::Path icon;
    playerAttributes current;
    std::unique_ptr<QLRegionExporter> exporter;
    int dragsStarted = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLExportRegionButton)
};
