#pragma once

#include "QLJuce.h"
#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "search/overview/LegPicker.h"
#include "search/overview/QLExportRegionButton.h"
#include "waveform/area/QLAdditionalOverviewStrip.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <boost/signals2/signal.hpp>

#include <memory>

class QLFlexNode;

/**
    The 30-pixel strip under the waveform overview ("ov_addtl"): the channel picker on the left,
    and on the right the region controls (silence identification settings, skip to the previous
    or next region, capture, drag-export of regions, zoom to the selection), the mid/side toggle
    and the recall buttons for what was stored with the file (plug-in rack, sampler patch,
    embedded patches), each recall confirmed first. The overview area makes it through
    QLAdditionalOverviewStrip's factory, gives it every loaded file and the handlers of zoom,
    skip and capture; the main content connects its signals. Message thread only.
*/
class QLAdditionalOverview : public QLAdditionalOverviewStrip,
                             private juce::Value::Listener,
                             private QLValueTreePropertyChangeListener
{
public:
    QLAdditionalOverview (const juce::ValueTree& overviewSettings, const juce::ValueTree& colours);
    ~QLAdditionalOverview() override;

    /** Makes the strip the overview area's factory builds. */
    static void installAsAreaStrip();

    boost::signals2::signal<void()> monitorMatrixFound;
    boost::signals2::signal<void (int channel, bool on, bool byUser, bool exclusive)> channelToggled;
    boost::signals2::signal<void()> recallRack;
    boost::signals2::signal<void()> recallPatch;
    boost::signals2::signal<void()> recallEmbeddedPatches;

    void setCurrentFile (const playerAttributes& record) override;
    void setRecallRackVisible (bool shouldShow) override;
    void setRecallPatchVisible (bool shouldShow) override;
    void setRecallEmbeddedPatchesVisible (bool shouldShow) override;
    void setZoomHandler (Handler handler) override;
    void setSkipPreviousHandler (Handler handler) override;
    void setSkipNextHandler (Handler handler) override;
    void setCaptureHandler (Handler handler) override;
    void setSelectionStart (const juce::Value& start) override;
    void setSelectionEnd (const juce::Value& end) override;
    void setRegionControlsVisible (bool shouldShow) override;
    juce::Value& getDecodeMSValue() override  { return decodeMS; }

    LegPicker& getPicker() noexcept  { return picker; }
    /** A button by its name ("identsilence", "skipprevious", ...); null for another name. */
    QLInterfaceButton* getButton (const juce::String& name) const;
    QLExportRegionButton& getExportButton() noexcept  { return exportButton; }
    juce::DrawableButton& getMidSideButton() noexcept  { return midSide; }

    /** The "identsilence" click: the settings call-out over the overview area. */
    void showIdentifySettings();

    void resized() override;

private:
    void valueChanged (juce::Value& value) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    QLInterfaceButton* addButton (const juce::String& name, const juce::String& pathName, bool rotate,
                                  juce::Colour colour, int inset, const juce::String& tooltip, int width);
    void recolour (QLInterfaceButton* button, juce::Colour colour);
    void confirmThen (const juce::String& title, const juce::String& text, boost::signals2::signal<void()>& signal);
    void updateZoomEnablement();
    void applyRegionVisibility();

    juce::ValueTree settings, colours;
    LegPicker picker;
    juce::OwnedArray<QLInterfaceButton> buttons;
    QLExportRegionButton exportButton { "exportregions" };
    juce::DrawableButton midSide { "midside", juce::DrawableButton::ImageFitted };
    juce::Value decodeMS, selectionStart, selectionEnd;
    Handler zoomHandler, skipPreviousHandler, skipNextHandler, captureHandler;
    bool regionControlsVisible = true, hasDictionary = false;
    bool recallVisible[3] = { false, false, false };
    QLFlexNode* root = nullptr;
    QLFlexNode* regionRow = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLAdditionalOverview)
};
