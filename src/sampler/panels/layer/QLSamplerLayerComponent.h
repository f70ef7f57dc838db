#pragma once

#include "sampler/panels/base/QLFXBase.h"

#include <functional>
#include <memory>

class QLSamplerMainPage;
struct playerAttributes;

/**
    A layer's effects panel, as the main page and the editors inside it see it: the page makes one
    per slot through the installed maker, keeps it in its layer column and shows the current one.
    The full panel (its effect strip, shortcuts and plug-in panels) is installed at start-up by the
    library that holds the effect panels; until then the page gets a plain panel that shows nothing
    and has no effects to highlight. Message thread only.
*/
class QLSamplerLayerComponent : public QLFXBase
{
public:
    QLSamplerLayerComponent (QLLayerParameterHolder& layer, juce::Value& currentSlot,
                             juce::ApplicationCommandManager* commandManager, QLSamplerMainPage* page);
    ~QLSamplerLayerComponent() override;

    /** Plays the short highlight on the effect panel whose component id is `effectPrefix`
        ("phaser", "eq", "layer", ...); nothing when the panel has none. */
    virtual void highlightEffect (const juce::String& effectPrefix);

    /** Applies every property of the layer to the panel's controls. */
    virtual void refreshFromLayer();

    /** The engine actions the page hands over when it makes the panel, each taking the slot
        index: load the selected sound into the slot, recall the slot's current sound (given with
        the points moved to the part the slot plays) back into the program, clear the slot's
        audio, and two the full panel may use. */
    using SlotAction = std::function<void (int slot)>;
    using RecallAction = std::function<void (int slot, const playerAttributes& sound)>;
    virtual void setLoadAction (SlotAction action)     { loadAction = std::move (action); }
    virtual void setRecallAction (RecallAction action) { recallAction = std::move (action); }
    virtual void setClearAction (SlotAction action)    { clearAction = std::move (action); }
    virtual void setSpareActions (SlotAction first, SlotAction second)  { spareActions[0] = std::move (first); spareActions[1] = std::move (second); }

    /** The load control: asks the engine to load the selected sound into this slot. */
    void requestLoad();

    /** The page's timer: the positions of the slot's two timed envelopes (0..1) for the
        envelope editors' position lines, and the voices' play positions for the sound display. */
    virtual void setEnvelopePositions (float first, float second);
    virtual void setVoicePositions (const juce::ValueTree& positions);
    juce::Point<float> getEnvelopePositions() const noexcept  { return envelopePositions; }
    juce::ValueTree getVoicePositions() const  { return voicePositions; }

    /** Mirrors the layer's start and stop offsets (start = 1 - stop, stop = 1 - start). */
    virtual void reverse();

    juce::Value& getCurrentSlotValue() const noexcept  { return currentSlot; }
    juce::ApplicationCommandManager* getCommandManager() const noexcept  { return commandManager; }
    QLSamplerMainPage* getPage() const noexcept  { return page; }

    using Maker = std::function<std::unique_ptr<QLSamplerLayerComponent> (QLLayerParameterHolder&, juce::Value&,
                                                                          juce::ApplicationCommandManager*,
                                                                          QLSamplerMainPage*)>;
    /** Installed once at start-up by the effect panels' library; an empty maker restores the plain panel. */
    static void setMaker (Maker maker);
    static std::unique_ptr<QLSamplerLayerComponent> create (QLLayerParameterHolder& layer, juce::Value& currentSlot,
                                                            juce::ApplicationCommandManager* commandManager,
                                                            QLSamplerMainPage* page);

protected:
    juce::Value& currentSlot;
    juce::ApplicationCommandManager* commandManager;
    QLSamplerMainPage* page;
    SlotAction loadAction, clearAction, spareActions[2];
    RecallAction recallAction;
    juce::Point<float> envelopePositions;
    juce::ValueTree voicePositions;

private:
    JUCE_DECLARE_NON_COPYABLE (QLSamplerLayerComponent)
};
