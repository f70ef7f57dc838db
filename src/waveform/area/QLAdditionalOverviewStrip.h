#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

#include <functional>
#include <memory>

/**
    What the overview area needs of the additional overview strip under the waveform (the channel
    picker and the region, mid/side and recall controls). The strip itself is built above the
    waveform library (in search), so the area reaches it through this face and makes it with the
    factory that library installs; without a factory the area runs without a strip.
*/
class QLAdditionalOverviewStrip : public juce::Component
{
public:
    using Handler = std::function<void()>;
    /** Makes a strip for the overview settings tree and the colour tree. */
    using Factory = std::function<std::unique_ptr<QLAdditionalOverviewStrip> (const juce::ValueTree& settings,
                                                                             const juce::ValueTree& colours)>;

    ~QLAdditionalOverviewStrip() override = default;

    virtual void setCurrentFile (const playerAttributes& record) = 0;
    virtual void setRecallRackVisible (bool shouldShow) = 0;
    virtual void setRecallPatchVisible (bool shouldShow) = 0;
    virtual void setRecallEmbeddedPatchesVisible (bool shouldShow) = 0;
    virtual void setZoomHandler (Handler handler) = 0;
    virtual void setSkipPreviousHandler (Handler handler) = 0;
    virtual void setSkipNextHandler (Handler handler) = 0;
    virtual void setCaptureHandler (Handler handler) = 0;
    virtual void setSelectionStart (const juce::Value& start) = 0;
    virtual void setSelectionEnd (const juce::Value& end) = 0;
    virtual void setRegionControlsVisible (bool shouldShow) = 0;
    virtual juce::Value& getDecodeMSValue() = 0;

    /** The factory the area uses (empty: no strip). */
    static Factory& factory()
    {
        static Factory installed;
        return installed;
    }
};
