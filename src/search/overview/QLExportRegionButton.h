#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

#include <memory>

class QLRegionExporter;

/**
    The additional overview strip's "exportregions" button: a press starts exporting the regions
    of the file in the player as slices, a drag once the export has finished brings the DAW
    forward and drags the slices out as files (through the external drag presenter, copy only),
    and a release before then cancels the export. The icon is the customisation path of its name
    in its own text-button on colour (light grey until the strip sets one), faint unless the
    mouse is over it; the exporter blinks that colour once the slices are ready. Owned by the
    strip, which gives it the file in the player.
*/
class QLExportRegionButton : public juce::Component,
                             public juce::TooltipClient,
                             public juce::DragAndDropContainer,
                             private juce::Timer
{
public:
    explicit QLExportRegionButton (const juce::String& name);
    ~QLExportRegionButton() override;

    void setCurrentFile (const playerAttributes& record)  { current = record; }
    QLRegionExporter* getExporter() const noexcept  { return exporter.get(); }

    juce::String getTooltip() override  { return "Export Regions as slices to your DAW"; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override  { repaint(); }

    juce::Path icon;
    playerAttributes current;
    std::unique_ptr<QLRegionExporter> exporter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLExportRegionButton)
};
