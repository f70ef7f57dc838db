/*
 * Builds and runs the rack of one sampler layer: sound controls on top, a bar with two buttons,
 * and a bottom panel with the shortcut row above a strip of effect panels. The layer's values
 * reach the controls through setControlValue, while shortcut toggles go back through sendParameter
 * and a new order through setFxOrder. The shortcut row decides the order of the panels, and
 * resized() walks it to place them. The constructor's steps build on one another. The destructor
 * undoes them by hand, because the node tree, the jugglers and the control maps refer to
 * components they do not own.
 */
#include "sampler/panels/rack/QLSamplerLayerRack.h"

#include "app/branding/QLCustomization.h"
#include "foundation/formats/QLJuceXml.h"
#include "platform/xml/QLXmlSource.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/slot/LoadSampleMessage.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/fx/chain/QLSamplerPluginEffect.h"
#include "sampler/fx/chain/QLSamplerRecord.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "sampler/pages/window/QLSamplerMainPage.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "sampler/panels/base/SamplerValue.h"
#include "sampler/panels/effects/modulation/QLAmplitudeModComponent.h"
#include "sampler/panels/effects/distortion/QLBassEnhancerComponent.h"
#include "sampler/panels/effects/distortion/QLDegradeComponent.h"
#include "sampler/panels/effects/filters/QLEQComponent.h"
#include "sampler/panels/effects/modulation/QLFlangerComponent.h"
#include "sampler/panels/effects/filters/QLHiLowPassComponent.h"
#include "sampler/panels/effects/dynamics/QLLimiterComponent.h"
#include "sampler/panels/effects/modulation/QLPhaserComponent.h"
#include "sampler/panels/effects/spatial/QLPingPongComponent.h"
#include "sampler/panels/effects/modulation/QLPitchShifterComponent.h"
#include "sampler/panels/effects/spatial/QLReverbComponent.h"
#include "sampler/panels/effects/modulation/QLRingModComponent.h"
#include "sampler/panels/effects/dynamics/QLSTCompressorComponent.h"
#include "sampler/panels/effects/distortion/QLSaturatorComponent.h"
#include "sampler/panels/effects/spatial/QLStereoFieldComponent.h"
#include "sampler/panels/effects/spatial/QLStereoPannerComponent.h"
#include "sampler/panels/effects/modulation/QLVibratoComponent.h"
#include "sampler/panels/overview/QLSamplerFXHolder.h"
#include "sampler/panels/overview/QLSamplerFXPage.h"
#include "sampler/panels/rack/QLEffectShortcut.h"
#include "sampler/panels/rack/QLEffectShortcutHolder.h"
#include "sampler/panels/rack/QLSamplerPluginEffectComponent.h"
#include "sampler/panels/rack/QLSamplerRecordComponent.h"
#include "sampler/panels/sound/QLSoundControlsComponent.h"
#include "sampler/pages/envelope/QLEnvelopeComponent.h"
#include "waveform/builder/QLWaveformBuilder.h"
#include "waveform/animation/QLYogaAnimator.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/components/QLComponentPager.h"
#include "widgets/layout/QLYogaLayout.h"

#include <boost/make_shared.hpp>

namespace
{
// Logged assertions keep the source and line that support tools match on.
constexpr const char* rackSource = "QLSamplerLayerComponent.cpp";
// Fixed values passed to logAssertion together with rackSource. They stay the same when code above
// the calls moves, which __LINE__ would not.
constexpr int missingPluginEffectLine = 286, shortcutWithoutPanelLine = 961;

using RackEdge = QLFlexNode::Edge;

/** The built-in effects in creation order: shortcut label, on-parameter id, panel. */
struct BuiltInEffect
{
    const char* label;
    // Used twice: as the effect tree property that gives the shortcut its first toggle state, and
    // as the id sent when the shortcut is toggled.
    const char* onParameterId;
    // Returns a newly allocated panel. The constructor hands it to builtInPanels at once.
    QLFXBase* (*create) (QLLayerParameterHolder&);
};

// The address of a constructor cannot be taken, so each instantiation wraps one panel class in a
// plain function and all the table's entries share one pointer type.
template <class Panel>
QLFXBase* makePanel (QLLayerParameterHolder& holder)
{
    return new Panel (holder);
}

// The row order is the left-to-right order of shortcuts and panels until a stored "fxorder"
// rearranges them, so moving a row changes how layers without a stored order look. The
// constructor's loop takes all it needs from a row; a new built-in effect needs no other code
// here.
const BuiltInEffect rackBuiltInEffects[] = {
    { "Stereo", "field_on", makePanel<QLStereoFieldComponent> },
    { "Panner", "stpanner_on", makePanel<QLStereoPannerComponent> },
    { "EQ", "eq_on", makePanel<QLEQComponent> },
    { "Low High Pass", "lhp_on", makePanel<QLHiLowPassComponent> },
    { "Shifter", "pitch_on", makePanel<QLPitchShifterComponent> },
    { "RingMod", "ringmod_on", makePanel<QLRingModComponent> },
    { "Chopper", "amplitude_on", makePanel<QLAmplitudeModComponent> },
    { "Flanger", "altflanger_on", makePanel<QLFlangerComponent> },
    { "Vibrato", "vibrato_on", makePanel<QLVibratoComponent> },
    { "Phaser", "phaser_on", makePanel<QLPhaserComponent> },
    { "Bass Enhancer", "be_on", makePanel<QLBassEnhancerComponent> },
    { "Saturator", "saturator_on", makePanel<QLSaturatorComponent> },
    { "Downgrade", "crusher_on", makePanel<QLDegradeComponent> },
    { "Comp", "stcomp_on", makePanel<QLSTCompressorComponent> },
    { "Shuffler", "pp_on", makePanel<QLPingPongComponent> },
    { "Reverb", "reverb_on", makePanel<QLReverbComponent> },
    { "Limiter", "limiter_on", makePanel<QLLimiterComponent> },
};

/** The envelope properties of the layer and the sound controls' restore for each, in the order
    they are applied (a later row wins over an earlier one for the same editor). */
struct EnvelopeRow
{
    const char* property;
    // Second property name, tried only when the first is absent from the tree; null where there is
    // none. If the tree has both, this one is ignored.
    const char* alternative;
    void (QLSoundControlsComponent::*restore) (const juce::ValueTree&);
};

// The row order matters where two rows share an editor: "tsetimelinebenvelope" and
// "timedenvelopetwo" both call restoreTimelineBEnvelope, so a tree with both ends up showing
// "timedenvelopetwo".
const EnvelopeRow rackEnvelopeRows[] = {
    { "ampenvelope", nullptr, &QLSoundControlsComponent::restoreAmplitudeEnvelope },
    { "pitchenvelope", nullptr, &QLSoundControlsComponent::restorePitchEnvelope },
    { "tsepitchenvelope", "vsepitchenvelope", &QLSoundControlsComponent::restoreTimedPitchEnvelope },
    { "tseampenvelope", "vseampenvelope", &QLSoundControlsComponent::restoreTimedAmplitudeEnvelope },
    { "tsehpfenvelope", "vsehpfenvelope", &QLSoundControlsComponent::restoreTimedHighPassEnvelope },
    { "tselpfenvelope", "vselpfenvelope", &QLSoundControlsComponent::restoreTimedLowPassEnvelope },
    { "tsedopplerenvelope", "vsedopplerenvelope", &QLSoundControlsComponent::restoreTimedDopplerEnvelope },
    { "tsedirectionenvelope", nullptr, &QLSoundControlsComponent::restoreTimedDirectionEnvelope },
    { "tsepanenvelope", "vsepanenvelope", &QLSoundControlsComponent::restoreTimedPanEnvelope },
    { "tsetimelineaenvelope", nullptr, &QLSoundControlsComponent::restoreTimelineAEnvelope },
    { "tsetimelinebenvelope", nullptr, &QLSoundControlsComponent::restoreTimelineBEnvelope },
    { "timedenvelopetwo", nullptr, &QLSoundControlsComponent::restoreTimelineBEnvelope },
    { "envelopeone", nullptr, &QLSoundControlsComponent::restoreEnvelopeOne },
    { "envelopetwo", nullptr, &QLSoundControlsComponent::restoreEnvelopeTwo },
    { "lfoone", nullptr, &QLSoundControlsComponent::restoreLfoOne },
    { "lfotwo", nullptr, &QLSoundControlsComponent::restoreLfoTwo },
    { "stretch", nullptr, &QLSoundControlsComponent::restoreStretchEnvelope },
};

// A property the tree does not have counts as off.
bool treeFlag (const juce::ValueTree& tree, const char* id)
{
    return (bool) tree.getProperty (id, false);
}
}

//==============================================================================
void QLSamplerLayerRack::installAsLayerComponent()
{
    QLSamplerLayerComponent::setMaker ([] (QLLayerParameterHolder& layer, juce::Value& slot, juce::ApplicationCommandManager* commands,
                                           QLSamplerMainPage* page) -> std::unique_ptr<QLSamplerLayerComponent>
    {
        return std::make_unique<QLSamplerLayerRack> (layer, slot, commands, page);
    });
}

// The order of the steps is a requirement. The shortcut row and the strip must exist before
// effects are added to both, and resized() uses the row, the pager and both buttons without a null
// check, so it may first run only after step 12, which it does through refreshFromLayer().
QLSamplerLayerRack::QLSamplerLayerRack (QLLayerParameterHolder& layer, juce::Value& slot, juce::ApplicationCommandManager* commands,
                                        QLSamplerMainPage* p, EffectLookup lookup)
    : QLSamplerLayerComponent (layer, slot, commands, p)
{
    // 1
    setWantsKeyboardFocus (true);
    // The fallback captures the layer by reference, which holds because lookup is a parameter that
    // is called only while this constructor runs.
    if (! lookup)
        lookup = [&layer] (const juce::String& name) { return layer.getProcessor (name); };
    auto& tree = layer.effectTree;

    // 2, 3: the shortcut row in its pager.
    shortcutHolder = std::make_unique<QLEffectShortcutHolder>();
    // JUCE keeps listeners per ValueTree object, not per shared node, so the row must be
    // registered on the layer's own member and not on a copy. The destructor takes it off again
    // before the row is deleted.
    tree.addListener (shortcutHolder.get());
    // This connection is not stored, as the signal belongs to the shortcut row, which the rack
    // destroys itself. The layer's signals in step 9 are not the rack's, so those connections are
    // kept for disconnecting.
    shortcutHolder->shortcutClicked.connect ([this] (juce::Button* b, juce::Component* panel, juce::String id, bool force)
                                             { onShortcutClicked (b, panel, id, force); });
    shortcutHolder->orderChanged.connect ([this] (juce::Component* panel) { onOrderChanged (panel); });
    // A provisional size; resized() later sets the width from the shortcuts and the height from
    // the pager.
    shortcutHolder->setSize (100, 30);
    pager = std::make_unique<QLComponentPager>();
    pager->setComponent (shortcutHolder.get());
    addAndMakeVisible (*pager);

    // 4: the strip.
    fxPage = std::make_unique<QLSamplerFXPage>();
    fxHolder = std::make_unique<QLSamplerFXHolder> (fxPage.get());
    addAndMakeVisible (*fxHolder);

    // 5: the built-in effects.
    for (const auto& effect : rackBuiltInEffects)
    {
        auto* panel = builtInPanels.add (effect.create (layer));
        adoptControls (panel, false);
        fxPage->addAndMakeVisible (panel);
        shortcutHolder->addShortcut (effect.label, panel, effect.onParameterId, treeFlag (tree, effect.onParameterId));
    }

    // 6: the plug-in slots. A slot whose effect is missing or of another kind gets no panel and
    // no shortcut: the panel would read and follow an effect that is not there.
    for (auto letter : { 'a', 'b', 'c', 'd' })
    {
        // The letter 'a' gives "plugina", which serves as the lookup name, as the prefix of
        // "plugina_on" and as the name for loading and unloading; the shortcut itself reads
        // "Plugin A".
        const auto name = juce::String ("plugin") + letter;
        // dynamic_cast of a null pointer yields null, so a missing effect and one of another class
        // both take the branch below.
        auto* effect = dynamic_cast<QLSamplerPluginEffect*> (lookup (name));
        if (effect == nullptr)
        {
            juce::logAssertion (rackSource, missingPluginEffectLine);
            continue;
        }
        auto* panel = pluginPanels.add (new QLSamplerPluginEffectComponent (layer, name, effect));
        adoptControls (panel, false);
        fxPage->addAndMakeVisible (panel);
        shortcutHolder->addShortcut ("Plugin " + juce::String::charToString (letter).toUpperCase(), panel, name + "_on",
                                     treeFlag (tree, (name + "_on").toRawUTF8()));

        // The load and unload callbacks hold the layer weakly and the name by value. Once the
        // layer has been deleted, get() returns null and the call is skipped.
        juce::WeakReference<QLLayerParameterHolder> weakLayer (&layer);
        panel->unloadPluginCallback = [weakLayer, name]
        {
            if (auto* l = weakLayer.get())
                l->unloadPlugin (name);
        };
        panel->loadPluginCallback = [weakLayer, name, p] (juce::String path, juce::String id)
        {
            if (auto* l = weakLayer.get())
                l->loadPlugin (name, path, id, p);
        };
        panel->stateProviderCallback = [] { return juce::ValueTree(); };
    }

    // 7: the recorder, when the layer has one.
    if (auto* recorder = dynamic_cast<QLSamplerRecord*> (lookup ("record")))
    {
        // Without a recorder there is simply no panel and no shortcut; unlike the plug-in slots,
        // nothing is logged.
        recorderPanel = std::make_unique<QLSamplerRecordComponent> (layer, recorder);
        adoptControls (recorderPanel.get(), false);
        fxPage->addAndMakeVisible (*recorderPanel);
        shortcutHolder->addShortcut ("Recorder", recorderPanel.get(), "record_on", treeFlag (tree, "record_on"));
    }

    // 8: the sound controls.
    soundControls = std::make_unique<QLSoundControlsComponent> (layer, slot, commands);
    adoptControls (soundControls.get(), true);

    // 9: the layer's announcements.
    parameterChangedConnection = layer.parameterChanged.connect ([this] (juce::String id) { parameterChanged (id, juce::dontSendNotification); });
    valueChangedConnection = layer.namedValue.connect ([this] (const std::string& id, float v) { setControlValue (id, v, juce::dontSendNotification); });
    sampleLoadedConnection = layer.sampleLoad.connect ([this] (const LoadSampleMessage& m) { sampleLoaded (m); });
    overviewResetConnection = layer.changed.connect ([this] { clearOverview(); });

    // 10: the bottom panel's button.
    QLInterfaceButtonStyle style;
    style.normalPath = style.toggledPath = QLCustomization::getInstance()->getPath ("bottompanelbox");
    style.toggledOnColour = 0xff8ce8fc;
    style.fillColour = 0xffffffff;
    style.outlineColour = 0x00000000;
    style.width = style.height = 25;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 5;
    style.placement = juce::Justification::centred;
    bottomPanelButton = std::make_unique<QLInterfaceButton> ("bottompanel", true);
    bottomPanelButton->setStyle (style, false);
    bottomPanelButton->clicked.connect ([this] (bool open) { animateBottomPanel (open); });
    // Set without notification because clicked leads to animateBottomPanel(), whose node and
    // animator are made only in step 12. The panel starts open, matching this state.
    bottomPanelButton->setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (*bottomPanelButton);

    // 11: the layer's master-effects switch.
    masterFxButton = std::make_unique<QLOnOffButton> ("layer_masterfx");
    addButton (masterFxButton.get(), true);
    // The tree's property wins; the layer's parameter value is the default when the property is
    // missing. The comparison is strict, so 0.5 reads as off and 0.51 as on.
    masterFxButton->setToggleState ((bool) tree.getProperty ("layer_masterfx", layer.getParameterValue ("layer_masterfx") > 0.5f),
                                    juce::sendNotification);

    // 12: the layout.
    rootNode = QLFlexNode::create();
    rootNode->setFlexDirection (QLFlexNode::Direction::Column);
    rootNode->setFlexGrow (1.0f);
    // The sound controls are the growing part of the column: they take whatever height the bar and
    // the bottom panel leave, so they expand as the panel closes.
    rootNode->appendNewChild (soundControls.get())->setFlexGrow (1.0f);
    // A node with no component is a pure layout box. The bar is not a component: paint() draws it
    // from this node's position and size.
    barNode = rootNode->appendNewChild (nullptr, QLFlexNode::undefined, (float) barHeight);
    barNode->setMinHeight (0.0f);
    barNode->setFlexDirection (QLFlexNode::Direction::Row);
    // With a minimum height of 0, shrinking lets the bar give up height when the rack is too low.
    // resized() and paint() respond by dropping the buttons and the tab.
    barNode->setFlexShrink (1.0f);
    barNode->setJustifyContent (QLFlexNode::Justify::SpaceBetween);
    auto* bottomButtonNode = barNode->appendNewChild (bottomPanelButton.get(), 20.0f, 20.0f);
    bottomButtonNode->setAlignSelf (QLFlexNode::Align::Center);
    bottomButtonNode->setMargin (RackEdge::Left, 10.0f);
    auto* masterNode = barNode->appendNewChild (masterFxButton.get(), 20.0f, 20.0f);
    masterNode->setAlignSelf (QLFlexNode::Align::Center);
    masterNode->setMargin (RackEdge::Top, 12.0f);
    masterNode->setMargin (RackEdge::Right, 90.0f);
    // An empty third item makes SpaceBetween leave two equal gaps, which keeps the master switch
    // beside the painted tab's label at different widths. At width 800 the items with their
    // margins take 30 + 110 + 20 = 160, so each gap is 320 and the switch starts at x 350, while
    // paint() starts the label box at 360.
    barNode->appendNewChild (nullptr, 20.0f);
    // No height is set here, so the children's 30 + 100 = 130 determine it until
    // animateBottomPanel() animates it.
    bottomPanelNode = rootNode->appendNewChild();
    bottomPanelNode->appendNewChild (pager.get(), QLFlexNode::undefined, 30.0f);
    bottomPanelNode->appendNewChild (fxHolder.get(), QLFlexNode::undefined, 100.0f);
    // Each animation step changes the panel's height, which also moves the bar and resizes the
    // sound controls, so the whole rack is laid out again. The repaint is needed because the bar
    // is drawn by the rack itself.
    bottomPanelAnimator = std::make_unique<QLYogaAnimator> (bottomPanelNode, [this]
    {
        resized();
        repaint();
    });

    // 13
    componentJuggler = ComponentJuggler::getInstance();
    layoutJuggler = LayoutJuggler::getInstance();

    // 14, 15
    refreshFromLayer();
    layer.selectCurrentNoteSound();
}

// Takes the rack apart from the outside in: first what could still call into it (animations,
// listener, connections), then the maps of raw control pointers, then the components.
QLSamplerLayerRack::~QLSamplerLayerRack()
{
    // The rack's own animations end here, before any of their targets goes; other panels'
    // animations on the shared jugglers run on.
    componentJuggler->removeAnimationsOf (fxHolder.get());
    // The flash animations of showEffectPanel() target the panels themselves, so removing those of
    // the strip holder alone would not be enough.
    for (auto* panel : fxPage->getChildren())
        componentJuggler->removeAnimationsOf (panel);
    layoutJuggler->removeAnimationsOf (bottomPanelAnimator.get());

    // barNode and bottomPanelNode point into the tree freed here, so all three are nulled
    // together; resized(), paint() and animateBottomPanel() test for that.
    QLFlexNode::freeRecursive (rootNode);
    rootNode = barNode = bottomPanelNode = nullptr;
    holder->effectTree.removeListener (shortcutHolder.get());
    valueChangedConnection.disconnect();
    parameterChangedConnection.disconnect();
    sampleLoadedConnection.disconnect();
    overviewResetConnection.disconnect();
    componentJuggler = nullptr;
    layoutJuggler = nullptr;
    bottomPanelAnimator.reset();

    // The maps never own their controls; the panels go after them.
    samplerSliders.clear();
    sliders.clear();
    buttons.clear();
    samplerValues.clear();
    masterFxButton->removeListener (this);
    masterFxButton.reset();
    shortcutHolder.reset();
    pager.reset();
    bottomPanelButton.reset();
    recorderPanel.reset();
    pluginPanels.clear();
    // Deletes from the last panel to the first, the reverse of creation: with 17 panels i runs
    // from 16 down to 0. An empty array skips the loop.
    for (int i = builtInPanels.size(); --i >= 0;)
        builtInPanels.remove (i);
    // The page is the parent of the panels and goes after them; a JUCE component takes itself out
    // of its parent when it is destroyed.
    fxPage.reset();
    fxHolder.reset();
    soundControls.reset();
}

//==============================================================================
void QLSamplerLayerRack::setControlValue (const std::string& parameterId, float value, juce::NotificationType notification)
{
    // Takes std::string to match the layer's namedValue signal and passes it on to the base's
    // juce::String version.
    QLFXBase::setControlValue (juce::String (parameterId), value, notification);
}

void QLSamplerLayerRack::parameterChanged (const juce::String& parameterId, juce::NotificationType notification)
{
    // The announcement carries only the id, so the current value is read from the layer here.
    setControlValue (parameterId.toStdString(), holder->getParameterValue (parameterId), notification);
}

// Brings the rack in line with the layer's whole state. Properties, envelopes and order are
// applied before the final layout, which depends on the order.
void QLSamplerLayerRack::refreshFromLayer()
{
    // 1: every property, in the tree's order.
    const auto tree = holder->effectTree.createCopy();
    // The loop indexes a copy because the notifications sent below may lead listeners to write to
    // the layer's tree, which could shift its properties mid-loop. Envelope properties pass
    // through the float cast here too; step 2 reads them again as text.
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        setControlValue (name.toString().toStdString(), (float) tree.getProperty (name), juce::sendNotification);
    }

    // 2: the envelopes; text that does not parse leaves its editor as it is.
    if (soundControls != nullptr)
    {
        for (const auto& row : rackEnvelopeRows)
        {
            const char* key = row.property;
            if (! tree.hasProperty (key))
            {
                if (row.alternative == nullptr || ! tree.hasProperty (row.alternative))
                    continue;
                key = row.alternative;
            }
            const QLXmlSource source (juce::String ("the layer's envelope \"") + key + "\"");
            if (auto xml = parseJuceXml (tree.getProperty (key).toString()))
                (soundControls.get()->*row.restore) (juce::ValueTree::fromXml (*xml));
            else
                juce::Logger::writeToLog (juce::String ("Layer envelope \"") + key + "\" not restored: its text is no readable XML");
        }
    }

    // 3: the effect order.
    const auto order = holder->miscTree.getChildWithName ("fxorder");
    // An absent "fxorder" child yields an invalid tree with 0 children, so this one test covers
    // both no stored order and an empty one. The row then keeps the order it has.
    if (order.getNumChildren() > 0)
    {
        shortcutHolder->restoreOrder (order.createCopy());
        // Null means that no panel was dragged: the layout is redone and the order goes back to
        // the layer, but nothing scrolls or flashes.
        onOrderChanged (nullptr);
    }

    // 4, 5
    if (soundControls != nullptr)
        soundControls->setOffsetControlsLocked (holder->hasSoundEntries());
    // Needed outside step 3 as well, so that a layer without a stored order is laid out too.
    resized();
}

void QLSamplerLayerRack::onOrderChanged (juce::Component* panel)
{
    // Must run first: showEffectPanel() scrolls to the panel's x, which is correct only after the
    // panels have been placed in the new order.
    resized();
    if (panel != nullptr)
        showEffectPanel (panel);
    holder->setFxOrder (shortcutHolder->getOrderTree());
}

void QLSamplerLayerRack::onShortcutClicked (juce::Button* shortcut, juce::Component* panel, const juce::String& onParameterId,
                                            bool forceToggle)
{
    // A plain click only shows the panel. With Alt held or forceToggle set, the click also
    // switches the effect.
    if (juce::ModifierKeys::getCurrentModifiers().isAltDown() || forceToggle)
    {
        const bool wasOn = shortcut->getToggleState();
        shortcut->setToggleState (! wasOn, juce::dontSendNotification);
        sendParameter (onParameterId, wasOn ? 0.0f : 1.0f, true);
        // Switching off ends here and leaves the strip where it is; switching on goes on to bring
        // the panel into view.
        if (wasOn)
            return;
    }
    showEffectPanel (panel);
}

void QLSamplerLayerRack::showEffectPanel (juce::Component* panel)
{
    if (fxHolder == nullptr || panel == nullptr)
        return;

    // An earlier scroll still running would compete with the new one over setScrollX. This empties
    // the whole shared juggler, not just the rack's own animations.
    componentJuggler->removeAll();

    auto* holderPtr = fxHolder.get();
    auto* scroll = new QLAnimatable<juce::Component> (holderPtr, 0.3, QLEasing::cubicOut);
    // The end value is the panel's x at this moment; the start is read from the holder, so a new
    // scroll continues from wherever the strip stands.
    scroll->addProperty ([holderPtr] (float x) { holderPtr->setScrollX ((int) x); },
                         [holderPtr] { return (float) holderPtr->getScrollX(); }, (float) panel->getX());
    componentJuggler->add (scroll);

    auto* flash = new QLAnimatable<juce::Component> (panel, 0.3, QLEasing::linear);
    flash->loopMode = QLAnimatable<juce::Component>::repeat;
    flash->repeatsLeft = 3;
    // The flash may outlast its panel. A SafePointer turns null when the component is deleted, and
    // both lambdas below test it.
    juce::Component::SafePointer<juce::Component> target (panel);
    // v runs from 0 to 1 and blends the two colours, so 0.5 is halfway. The getter returns a
    // constant 0, so the flash starts from the plain panel colour.
    flash->addProperty ([target] (float v)
                        {
                            if (target != nullptr)
                                target->setColour (juce::TabbedComponent::backgroundColourId,
                                                   juce::Colour (panelColour).interpolatedWith (juce::Colour (flashColour), v));
                        },
                        [] { return 0.0f; }, 1.0f);
    // A pass ends at v = 1, the full flash colour, so the plain colour has to be put back
    // explicitly.
    flash->finished.connect ([target]
    {
        if (target != nullptr)
            target->setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (panelColour));
    });
    componentJuggler->add (flash);
    componentJuggler->restart();
}

void QLSamplerLayerRack::showEffectPanelById (const juce::String& componentId)
{
    if (auto* panel = findEffectPanel (componentId))
        showEffectPanel (panel);
}

// Searches the page's direct children by component ID, which is not the shortcut's on-parameter
// id. Returns null for an unknown ID, and showEffectPanelById() then does nothing.
juce::Component* QLSamplerLayerRack::findEffectPanel (const juce::String& componentId) const
{
    return fxPage != nullptr ? fxPage->findChildWithID (componentId) : nullptr;
}

void QLSamplerLayerRack::animateBottomPanel (bool open)
{
    if (bottomPanelNode == nullptr)
        return;
    // Closing animates to height 0 rather than hiding the panel; the bar slides down to the lower
    // edge as the sound controls grow.
    auto* animation = bottomPanelAnimator->makeHeightAnimation (open ? (float) bottomPanelHeight : 0.0f, 0.2, QLEasing::cubicIn);
    juce::Component::SafePointer<QLSamplerLayerRack> self (this);
    animation->finished.connect ([self]
    {
        if (self != nullptr)
            self->repaint();
    });
    layoutJuggler->add (animation);
    layoutJuggler->restart();
}

void QLSamplerLayerRack::clearOverview()
{
    if (soundControls != nullptr)
        soundControls->clearOverviewSound();
}

//==============================================================================
void QLSamplerLayerRack::sampleLoaded (const LoadSampleMessage& message)
{
    // The argument true also asks for keyboard focus, which keyPressed() needs to receive the
    // arrow keys.
    toFront (true);
    if (soundControls == nullptr)
        return;
    soundControls->clearWaveform();
    soundControls->setCurrentSound (message.attributes);

    // A message without audio still updates the sound's attributes and leaves the waveform
    // cleared.
    if (message.audio == nullptr)
        return;

    // The overview in blocks of 512 samples through one work buffer: no copy of the whole sound.
    const auto& audio = *message.audio;
    const int channels = audio.getNumChannels();
    int remaining = audio.getNumSamples(), offset = 0;
    juce::AudioBuffer<float> work (channels, 512);
    QLWaveformBuilder builder;
    // Runs at least once, so an empty sound still gives the builder one silent block. A sound of
    // 1100 samples goes through as 512, 512 and 76; work.clear() makes the remaining 436 samples
    // of the last block zeros instead of leftovers from the block before.
    do
    {
        work.clear();
        const int m = juce::jmin (remaining, 512);
        for (int c = 0; c < channels; ++c)
            if (m > 0)
                work.copyFrom (c, 0, audio, c, offset, m);
        builder.processBlock (work);
        offset += m;
        remaining -= m;
    } while (remaining > 0);

    for (int i = 0; i < builder.getNumChannels(); ++i)
    {
        // MemoryBlock copies the bytes, which is necessary because the builder is local and its
        // data ends with this method.
        auto block = boost::make_shared<juce::MemoryBlock> (builder.getChannelData (i), (size_t) builder.getChannelDataSize (i));
        soundControls->setChannelWaveform (block, i);
    }
}

//==============================================================================
void QLSamplerLayerRack::resized()
{
    // 1, 2: the effect panels left to right in shortcut order.
    int x = 0, maxHeight = 0;
    juce::Component* last = nullptr;
    for (int i = 0; i < shortcutHolder->getNumShortcuts(); ++i)
    {
        last = shortcutHolder->getEffectComponent (i);
        if (last == nullptr)
        {
            juce::logAssertion (rackSource, shortcutWithoutPanelLine);
            continue;
        }
        // Only the position changes; each panel keeps its own size. Panels 200 and 150 wide stand
        // at 0 and 200 + panelGap, and the page becomes 350 + panelGap wide, with no gap after the
        // last one.
        last->setBounds (x, 0, last->getWidth(), last->getHeight());
        maxHeight = juce::jmax (maxHeight, last->getHeight());
        x = last->getRight() + panelGap;
    }
    if (last != nullptr && fxPage != nullptr)
        fxPage->setSize (last->getRight(), maxHeight);

    // 3: the node tree.
    if (rootNode != nullptr)
    {
        rootNode->calculateLayout ((float) getWidth(), (float) getHeight());
        yogaApplyRootLayout (rootNode);
    }

    // 4, 5
    shortcutHolder->setSize (shortcutHolder->getTotalWidth(), pager->getHeight());
    // The buttons are 20 high and vanish when the bar has shrunk too far: 25 shows them, while 24
    // and 24.9 hide them, as the cast drops the fraction. paint() applies the same limit to the
    // tab.
    const bool barShown = barNode != nullptr && (int) barNode->getLayoutHeight() > 24;
    bottomPanelButton->setVisible (barShown);
    masterFxButton->setVisible (barShown);
}

void QLSamplerLayerRack::paint (juce::Graphics& g)
{
    if (barNode == nullptr)
        return;
    int bx = 0, by = 0;
    // A node's layout position is relative to its parent, so it is converted to the rack's
    // coordinates for drawing.
    yogaAbsolutePosition (barNode, bx, by);
    const int bw = (int) barNode->getLayoutWidth(), bh = (int) barNode->getLayoutHeight();

    if (bh > 0)
    {
        g.setColour (juce::Colour (barColour));
        g.fillRect (bx, by, bw, bh);
    }

    if (bh > 24)
    {
        const float w = (float) getWidth();
        // Left foot of the tab, which is 220 wide and centred, cut to a whole pixel. At width 800
        // f is 290: the tab spans 290 to 510, and its flat top, 360 to 440, carries the label.
        const float f = (float) (int) (w * 0.5f - 110.0f);
        const float bottom = (float) (by + bh), top = (float) (by + 5);
        juce::Path tab;
        tab.startNewSubPath (0.0f, bottom);
        tab.lineTo (f, bottom);
        tab.cubicTo (f + 30.0f, bottom, f + 40.0f, top, f + 70.0f, top);
        tab.lineTo (f + 150.0f, top);
        tab.cubicTo (f + 180.0f, top, f + 190.0f, bottom, f + 220.0f, bottom);
        tab.lineTo (w, bottom);
        tab.closeSubPath();
        g.setColour (juce::Colour (tabColour));
        g.fillPath (tab);

        g.setFont (QLSamplerFonts::lookRaleway (*this, 12.0f, 14.0f));
        g.setColour (juce::Colour (tabTextColour));
        // The box is as high as the bar but starts 5 lower, so the text sits 5 below the bar's
        // middle.
        g.drawText ("EFFECTS", juce::Rectangle<float> (f + 70.0f, top, 80.0f, (float) bh), juce::Justification::centred, true);
    }

    g.setColour (juce::Colour (tabColour));
    // Fills from the bar's lower edge to the bottom in the tab's colour, so tab and panel look
    // like one piece. With the panel closed this height is 0.
    g.fillRect (bx, by + bh, bw, getHeight() - (by + bh));
}

// Returning true tells JUCE the key is used up; other keys return false and go on to the parent
// components.
bool QLSamplerLayerRack::keyPressed (const juce::KeyPress& key)
{
    // The slot value refers to the page's current slot: the page follows.
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        currentSlot = (int) currentSlot.getValue() + 1;
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        currentSlot = (int) currentSlot.getValue() - 1;
        return true;
    }
    return false;
}

//==============================================================================
void QLSamplerLayerRack::setLoadAction (SlotAction action)
{
    // The base stores the action first, because forwardActions() reads the members and the
    // parameter has been moved from. The other setters follow the same order.
    QLSamplerLayerComponent::setLoadAction (std::move (action));
    forwardActions();
}

void QLSamplerLayerRack::setRecallAction (RecallAction action)
{
    QLSamplerLayerComponent::setRecallAction (std::move (action));
    forwardActions();
}

void QLSamplerLayerRack::setClearAction (SlotAction action)
{
    QLSamplerLayerComponent::setClearAction (std::move (action));
    forwardActions();
}

void QLSamplerLayerRack::setSpareActions (SlotAction first, SlotAction second)
{
    QLSamplerLayerComponent::setSpareActions (std::move (first), std::move (second));
    forwardActions();
}

// Rebuilds all five callbacks from copies of the actions. Each setter must therefore call it, or
// the buttons would keep running the previous action.
void QLSamplerLayerRack::forwardActions()
{
    // The page's actions take the slot; the sound controls' buttons call them with their own
    // arguments, which the page does not need.
    if (soundControls == nullptr)
        return;
    // Captured by value: the callbacks keep this slot number until the actions are forwarded
    // again.
    const int slot = holder->slotIndex;
    // Turns an action that takes a slot into a call without arguments. An action that was never
    // set is tested at call time and does nothing.
    auto withSlot = [slot] (const SlotAction& action) { return [action, slot] { if (action) action (slot); }; };
    const auto load = withSlot (loadAction), clear = withSlot (clearAction),
               spareOne = withSlot (spareActions[0]), spareTwo = withSlot (spareActions[1]);
    soundControls->setLoadCallback ([load] (float) { load(); });
    // Unlike the others, recall passes on its argument, the chosen sound, and puts the slot in
    // front of it.
    soundControls->setRecallCallback ([recall = recallAction, slot] (const playerAttributes& sound)
    {
        if (recall)
            recall (slot, sound);
    });
    soundControls->setClearCallback ([clear] (float) { clear(); });
    soundControls->setSpareCallbackOne (spareOne);
    soundControls->setSpareCallbackTwo (spareTwo);
}

// Hands both positions to the base, then moves the line of each timeline editor; a missing editor
// is skipped.
void QLSamplerLayerRack::setEnvelopePositions (float first, float second)
{
    QLSamplerLayerComponent::setEnvelopePositions (first, second);
    setTimelineAPosition (first);
    setTimelineBPosition (second);
}

void QLSamplerLayerRack::setTimelineAPosition (float x)
{
    if (soundControls != nullptr)
        if (auto* editor = soundControls->getEnvelopeEditor (QLSoundControlsComponent::timelineAEnvelope))
            editor->setLinePosition (x);
}

void QLSamplerLayerRack::setTimelineBPosition (float x)
{
    if (soundControls != nullptr)
        if (auto* editor = soundControls->getEnvelopeEditor (QLSoundControlsComponent::timelineBEnvelope))
            editor->setLinePosition (x);
}

// The base receives the tree first, then the sound controls get the same one if they exist.
void QLSamplerLayerRack::setVoicePositions (const juce::ValueTree& positions)
{
    QLSamplerLayerComponent::setVoicePositions (positions);
    if (soundControls != nullptr)
        soundControls->setSamplerPositions (positions);
}

void QLSamplerLayerRack::reverse()
{
    if (soundControls != nullptr)
        soundControls->reverseSound();
}
