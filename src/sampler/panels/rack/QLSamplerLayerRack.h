#pragma once

#include "sampler/panels/layer/QLSamplerLayerComponent.h"
#include "waveform/animation/QLAnimatable.h"

#include <boost/signals2/connection.hpp>

#include <functional>
#include <memory>

class QLEffectShortcutHolder;
class QLFlexNode;
class QLComponentPager;
class QLInterfaceButton;
class QLOnOffButton;
class QLSamplerFXHolder;
class QLSamplerFXPage;
class QLSamplerPluginEffectComponent;
class QLSamplerProcessor;
class QLSamplerRecordComponent;
class QLSoundControlsComponent;
class QLYogaAnimator;
struct LoadSampleMessage;

/**
    A layer's effects rack, the full layer panel the main page makes per slot: the layer's sound
    controls on top, a 30-pixel bar (the "EFFECTS" tab, the bottom panel's open/close button and
    the layer's master-effects switch), and the bottom panel: the row of effect shortcuts in a
    pager over a scrolling strip of the layer's 22 effect panels (17 built-in effects, the four
    plug-in slots and the recorder) in the layer's effect order.

    The rack adopts every panel's controls, so one lookup by parameter id reaches each control of
    the layer; the layer's announcements are pushed into them without notification. A reorder
    by drag is stored as the layer's "fxorder" and reorders its chain; a loaded sound's overview
    is built here in 512-sample blocks. Installed as the pages' layer panel at start-up
    (installAsLayerComponent). Message thread only.
*/
class QLSamplerLayerRack : public QLSamplerLayerComponent
{
public:
    /** Finds a slot's effect ("plugina" .. "plugind", "record"); the layer's own lookup when
        empty. */
    using EffectLookup = std::function<QLSamplerProcessor* (const juce::String& effectName)>;

    QLSamplerLayerRack (QLLayerParameterHolder& layer, juce::Value& currentSlot, juce::ApplicationCommandManager* commandManager,
                        QLSamplerMainPage* page, EffectLookup lookup = {});
    ~QLSamplerLayerRack() override;

    /** Makes the pages' layer panels racks (start-up). */
    static void installAsLayerComponent();

    // The page's view of the panel.
    void highlightEffect (const juce::String& effectPrefix) override  { showEffectPanelById (effectPrefix); }
    void refreshFromLayer() override;
    void setLoadAction (SlotAction action) override;
    void setRecallAction (RecallAction action) override;
    void setClearAction (SlotAction action) override;
    void setSpareActions (SlotAction first, SlotAction second) override;
    void setEnvelopePositions (float first, float second) override;
    void setVoicePositions (const juce::ValueTree& positions) override;
    void reverse() override;

    /** Sets the one control filed under the id: the first of the sampler values, sampler
        sliders, sliders and buttons that holds it (a button on above 0.5); other ids are
        ignored. */
    void setControlValue (const std::string& parameterId, float value, juce::NotificationType notification);
    void parameterChanged (const juce::String& parameterId, juce::NotificationType notification);
    void sampleLoaded (const LoadSampleMessage& message);
    /** Scrolls the strip to the panel (0.3 s) and flashes it three times. */
    void showEffectPanel (juce::Component* panel);
    void showEffectPanelById (const juce::String& componentId);
    /** Opens (130 pixels) or closes the bottom panel over 0.2 s. */
    void animateBottomPanel (bool open);
    void onShortcutClicked (juce::Button* shortcut, juce::Component* panel, const juce::String& onParameterId, bool forceToggle);
    void onOrderChanged (juce::Component* panel);
    void clearOverview();
    void setTimelineAPosition (float x);
    void setTimelineBPosition (float x);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override {}
    bool keyPressed (const juce::KeyPress&) override;
    void focusOfChildComponentChanged (FocusChangeType) override  { repaint(); }
    void resized() override;

    // The parts, for the page and the tests.
    QLSoundControlsComponent* getSoundControls() const noexcept     { return soundControls.get(); }
    QLSamplerFXHolder* getFxHolder() const noexcept                 { return fxHolder.get(); }
    QLSamplerFXPage* getFxPage() const noexcept                     { return fxPage.get(); }
    QLEffectShortcutHolder& getShortcutHolder() const noexcept      { return *shortcutHolder; }
    QLComponentPager& getPager() const noexcept                     { return *pager; }
    QLInterfaceButton& getBottomPanelButton() const noexcept        { return *bottomPanelButton; }
    QLOnOffButton& getMasterFxButton() const noexcept               { return *masterFxButton; }
    int getNumPluginPanels() const noexcept                         { return pluginPanels.size(); }
    QLSamplerPluginEffectComponent* getPluginPanel (int index) const noexcept  { return pluginPanels[index]; }
    QLSamplerRecordComponent* getRecorderPanel() const noexcept     { return recorderPanel.get(); }
    /** The panel whose component id is the prefix ("eq", "plugina", "record"), or null. */
    juce::Component* findEffectPanel (const juce::String& componentId) const;
    const QLFlexNode* getBarNode() const noexcept                   { return barNode; }
    const QLFlexNode* getBottomPanelNode() const noexcept           { return bottomPanelNode; }

    static constexpr int bottomPanelHeight = 130, barHeight = 30, panelGap = 3;
    static constexpr juce::uint32 barColour = 0xff3e3f40, tabColour = 0xff1c1e21, tabTextColour = 0xffebeaea;
    static constexpr juce::uint32 panelColour = 0xff373b48, flashColour = 0xff253464;

private:
    void forwardActions();

    using ComponentJuggler = QLAnimatableJuggler<juce::Component>;
    using LayoutJuggler = QLAnimatableJuggler<QLYogaAnimator>;

    QLFlexNode* rootNode = nullptr;
    QLFlexNode* bottomPanelNode = nullptr;
    QLFlexNode* barNode = nullptr;
    std::unique_ptr<QLSoundControlsComponent> soundControls;
    std::unique_ptr<QLSamplerFXHolder> fxHolder;
    std::unique_ptr<QLSamplerFXPage> fxPage;
    juce::OwnedArray<QLFXBase> builtInPanels;   // in creation order
    juce::OwnedArray<QLSamplerPluginEffectComponent> pluginPanels;
    std::unique_ptr<QLSamplerRecordComponent> recorderPanel;
    std::unique_ptr<QLInterfaceButton> bottomPanelButton;
    std::unique_ptr<QLComponentPager> pager;
    std::unique_ptr<QLEffectShortcutHolder> shortcutHolder;
    std::unique_ptr<QLOnOffButton> masterFxButton;
    std::unique_ptr<QLYogaAnimator> bottomPanelAnimator;
    ComponentJuggler::Ptr componentJuggler;
    LayoutJuggler::Ptr layoutJuggler;
    boost::signals2::scoped_connection parameterChangedConnection, valueChangedConnection, sampleLoadedConnection,
                                       overviewResetConnection;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerLayerRack)
};
