/*
 * Builds and runs the sound page of one layer: knobs, waveform, envelope editors, tabs and their
 * flex layout. Control values are normalised and travel through listeners and sendParameter, while
 * edits made on the waveform come back through signals and are sent as parameters too. Each
 * envelope edit is stored as XML text in the layer's tree, and the stretch curves are also applied
 * to the sound. The create methods must run in the constructor's order, as each uses objects made
 * by earlier ones, and the destructor unhooks listeners and raw pointers before it releases the
 * components.
 */
#include "sampler/panels/sound/QLSoundControlsComponent.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/buttons/QLSamplerIconButton.h"
#include "sampler/pages/envelope/QLEnvelopeComponent.h"
#include "sampler/pages/look/QLSamplerTextLookAndFeel.h"
#include "sampler/pages/modulation/QLSamplerModulationComponent.h"
#include "sampler/pages/pitch/QLPitchChoiceComponent.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "sampler/pages/slider/QLLookupSlider.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/pages/slider/QLTextSelector.h"
#include "sampler/pages/slots/QLSlotChooserComponent.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "sampler/panels/base/QLVUMeterComponent.h"
#include "sampler/panels/overview/QLSamplerOverviewBG.h"
#include "sampler/panels/overview/QLSamplerOverviewVP.h"
#include "sampler/panels/sound/ModulationComponentHolder.h"
#include "sampler/panels/sound/QLEnvelopeHolder.h"
#include "sampler/panels/sound/QLEnvelopeLabel.h"
#include "sampler/panels/sound/QLHideEnvelopeLabel.h"
#include "sampler/panels/sound/QLWaveformEnvelopeHolder.h"
#include "sampler/panels/sound/QLXtraComponentHolder.h"
#include "sampler/panels/sound/ValueCallback.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/overview/QLOverviewComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/layout/QLYogaResizableLayoutBar.h"

#include <boost/make_shared.hpp>

#include <cmath>

namespace
{
using Edge = QLFlexNode::Edge;
using Direction = QLFlexNode::Direction;
using Justify = QLFlexNode::Justify;
using Align = QLFlexNode::Align;

constexpr juce::uint32 panelFill = 0xff393d44;
constexpr juce::uint32 captionColour = 0xffc7c7c7;
constexpr juce::uint32 soundNameColour = 0xffd4d5e3;
constexpr juce::uint32 stripLabelColour = 0xff1d2586;
constexpr juce::uint32 sectionTitleColour = 0xffebeaea;

/** One of the five big buttons: its name, picture, colours, insets and the caption under it. */
struct BigButtonSpec
{
    const char* name;
    const char* image;
    juce::uint32 onColour, normalColour;
    int top, left, bottom, right;
    const char* tooltip;
    const char* caption;
};

// A row's position is its BigButton value: createButtons compares the index with loadButton, and
// paint picks the caption by the same index. The insets leave a square picture in the upper half
// of a 20 by 40 button: 40 - 3 - 23 = 14 high and 20 - 3 - 3 = 14 wide.
const BigButtonSpec bigButtonSpecs[] = {
    { "loadsound", "moveright", 0xffffff00, 0xffffffff, 3, 3, 23, 3, "Load current sound into sampler", "LOAD" },
    { "clearsound", "clear2", 0xffffffff, 0xffffffff, 5, 5, 25, 5, "Clear current sound from this slot", "CLEAR" },
    { "recall", "recall", 0xffffff00, 0xffffffff, 3, 3, 23, 3, "Recall the current sound back into Quillon", "RECALL SOUND" },
    { "flipchannels", "flipchannels", 0xffffff00, 0xffffffff, 3, 3, 23, 3, "Flips the channels around", "FLIP CHANNELS" },
    { "reverse", "reverse", 0xffffff00, 0xffffffff, 3, 3, 23, 3, "Reverse the audio", "REVERSE" },
};

/** One envelope editor: its text, default level, grid, curve colour (0 keeps the editor's
    own), where it goes, and the layer property its edits are stored under. */
struct EditorSpec
{
    const char* text;
    float defaultLevel;
    bool grid;
    juce::uint32 curveColour;
    bool overlay;
    const char* property;
};

// A row's position is its EnvelopeEditor value, so rows and enum must be reordered together. The
// property names are also the keys under which envelopeEdited stores the curves. Among the rows
// that are not overlays, the order also fixes the page numbers in the envelope holder.
const EditorSpec editorSpecs[] = {
    { "Amplitude", 0.0f, false, 0, true, "ampenvelope" },
    { "Pitch", 0.5f, true, 0xffef805e, true, "pitchenvelope" },
    { "Envelope One", 0.0f, false, 0, true, "envelopeone" },
    { "Envelope Two", 0.0f, false, 0, true, "envelopetwo" },
    { "LFO One", 0.5f, true, 0xff8c8eba, false, "lfoone" },
    { "LFO Two", 0.5f, true, 0xff8c8eba, false, "lfotwo" },
    { "Timed Amplitude", 0.0f, false, 0, false, "tseampenvelope" },
    { "Timed Pan", 0.5f, true, 0xffef805e, false, "tsepanenvelope" },
    { "Timed Pitch", 0.5f, true, 0xffef805e, false, "tsepitchenvelope" },
    { "TSE HPF", 1.0f, true, 0xffef805e, false, "tsehpfenvelope" },
    { "TSE LPF", 0.0f, true, 0xffef805e, false, "tselpfenvelope" },
    { "Timed Doppler", 0.5f, true, 0xffef805e, false, "tsedopplerenvelope" },
    { "Timed Direction", 1.0f, false, 0xffef805e, false, "tsedirectionenvelope" },
    { "Timed Envelope A", 0.5f, true, 0xff67bc5c, false, "tsetimelineaenvelope" },
    { "Timed Envelope B", 0.5f, true, 0xff67bc5c, false, "tsetimelinebenvelope" },
    { "Stretch", 0.5f, true, 0xff8c8eba, true, "stretch" },
    { "P-Stretch", 0.5f, true, 0xff8c8eba, true, "pstretch" },
};
// Guards the number of rows only; a swapped pair would still compile.
static_assert (juce::numElementsInArray (editorSpecs) == QLSoundControlsComponent::numEnvelopeEditors);

/** One envelope tab label: prefix, text, radio group, tooltip, and for the holder's pages the
    editor it shows (-1 for the waveform overlays) and whether it is a timed envelope. */
struct LabelSpec
{
    const char* prefix;
    const char* text;
    int radioGroup;
    const char* tooltip;
    int editor;
    float width;
};

// The four group 2 rows must stay in front: buildLayout puts labels 0 to 3 in the tab row over the
// waveform and those from 4 on in the envelope holder. The waveform rows carry their editor's
// index as well, since it picks the overlay to show.
const LabelSpec labelSpecs[] = {
    { "ampenv", "AMPLITUDE", 2, "Edit the Amplitude Envelope", QLSoundControlsComponent::amplitudeEnvelope, 90.0f },
    { "pitchenv", "PITCH", 2, "Edit the Pitch Envelope", QLSoundControlsComponent::pitchEnvelope, 60.0f },
    { "envone", "ENVELOPE 1", 2, "Edit the Envelope", QLSoundControlsComponent::envelopeOne, 95.0f },
    { "envtwo", "ENVELOPE 2", 2, "Edit the Envelope", QLSoundControlsComponent::envelopeTwo, 95.0f },
    { "lfoone", "LFO 1", 1, "Edit the Envelope", QLSoundControlsComponent::lfoOne, 60.0f },
    { "lfotwo", "LFO 2", 1, "Edit the Envelope", QLSoundControlsComponent::lfoTwo, 60.0f },
    { "tseamp", "TSE AMP", 1, "Edit the Time Scaled Envelope for Amplitude", QLSoundControlsComponent::timedAmplitudeEnvelope, 70.0f },
    { "tsepan", "TSE PAN", 1, "Edit the Time Scaled Envelope for Pan", QLSoundControlsComponent::timedPanEnvelope, 70.0f },
    { "tsepitch", "TSE PITCH", 1, "Edit the Time Scaled Envelope for Pitch", QLSoundControlsComponent::timedPitchEnvelope, 80.0f },
    { "tsehpf", "TSE HPF", 1, "Edit the Time Scaled Envelope for High Pass Filter", QLSoundControlsComponent::timedHighPassEnvelope, 70.0f },
    { "tselpf", "TSE LPF", 1, "Edit the Time Scaled Envelope for Low Pass Filter", QLSoundControlsComponent::timedLowPassEnvelope, 70.0f },
    { "tsedoppler", "TSE DOPPLER", 1, "Edit the Time Scaled Envelope for Doppler", QLSoundControlsComponent::timedDopplerEnvelope, 100.0f },
    { "tsedirection", "TSE DIRECTION", 1, "Edit the Time Scaled Envelope for Changing Direction",
      QLSoundControlsComponent::timedDirectionEnvelope, 100.0f },
    { "tsetimelinea", "TIMELINE A", 1, "Edit the Timed Envelope", QLSoundControlsComponent::timelineAEnvelope, 90.0f },
    { "tsetimelineb", "TIMELINE B", 1, "Edit the Timed Envelope", QLSoundControlsComponent::timelineBEnvelope, 90.0f },
};

/** The 128 MIDI note names, middle C (60) reading C3. */
juce::StringArray soundControlsNoteNames()
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    juce::StringArray notes;
    for (int n = 0; n < 128; ++n)
        notes.add (juce::String (names[n % 12]) + juce::String (n / 12 - 2));
    return notes;
}

/** The linear map of x from 0..range onto 0..span, rounded half up. */
juce::int64 mapFramesRounded (juce::int64 x, juce::int64 range, juce::int64 span)
{
    // Adding 0.5 before the floor rounds to the nearest frame: 1 of 4 onto 10 is 2.5 and becomes
    // 3. The range must not be zero, which recallSound checks before it calls.
    return (juce::int64) std::floor ((double) x * (double) span / (double) range + 0.5);
}

QLFlexNode* addLeaf (QLFlexNode* parent, juce::Component* component, float width, float height)
{
    return parent->appendNewChild (component, width, height);
}
}

//==============================================================================
QLSoundControlsComponent::QLSoundControlsComponent (QLLayerParameterHolder& h, juce::Value& currentSlot,
                                                    juce::ApplicationCommandManager* manager)
    : QLFXBase (h), commandManager (manager)
{
    // Kept as a member because paint wraps this same object in a Typeface pointer for the sound's
    // name.
    nameFont = new FTFont ("Oswald", "DemiBold", 13);
    setComponentID ("layer");

    // The order matters: the overview uses the knobs, the strip labels go into the overview's
    // background, the editors need the container and the labels need the editors. The layout comes
    // last, when there is a component for each node.
    createButtons (currentSlot);
    createParameterControls();
    createOverview();
    createStripLabels();
    createEnvelopeEditors();
    createEnvelopeLabels();
    createHolders();

    // The container shows the layer's loop type from the start.
    loopTypeCallback->valueChanged (loopTypeSlider->getValueObject());

    buildLayout();

    juggler = QLAnimatableJuggler<juce::Component>::getInstance();
    // Started once the meters exist, because timerCallback uses both without a test.
    startTimer (30);
    if (commandManager != nullptr)
        commandManager->registerAllCommandsForTarget (this);
}

QLSoundControlsComponent::~QLSoundControlsComponent()
{
    // No meter update may arrive while the meters and the layer's other controls are being taken
    // down.
    stopTimer();

    // The envelope page scroll runs on the shared juggler and writes into the envelope holder:
    // end this panel's own animations before anything goes, and leave the others running.
    if (juggler != nullptr && envelopeHolder != nullptr)
        juggler->removeAnimationsOf (envelopeHolder.get());

    connections.clear();
    loadConnection.disconnect();
    recallConnection.disconnect();

    // The nodes hold plain pointers to components, so they go first. With root null, resized
    // returns at once if a later step should still cause a resize.
    QLFlexNode::freeRecursive (root);
    root = nullptr;
    juggler = nullptr;

    // Drops whatever the owner's callbacks captured before the controls that could call them are
    // destroyed.
    loadCallback.clear();
    clearCallback.clear();
    recallCallback.clear();
    spareCallbackOne.clear();
    spareCallbackTwo.clear();

    // Listeners first, then the controls the maps point at.
    const std::pair<juce::Slider*, ValueCallback*> watched[] = {
        { loopTypeSlider.get(), loopTypeCallback.get() }, { fadeKnob.get(), fadeCallback.get() },
        { startKnob.get(), startCallback.get() },         { stopKnob.get(), stopCallback.get() },
        { loopStartKnob.get(), loopStartCallback.get() }, { loopStopKnob.get(), loopStopCallback.get() },
        { zoomStartSlider.get(), zoomStartCallback.get() }, { zoomStopSlider.get(), zoomStopCallback.get() },
    };
    // A juce::Value keeps plain pointers to its listeners, so each callback is taken off while
    // both it and its slider are still alive.
    for (auto& [slider, callback] : watched)
        if (slider != nullptr && callback != nullptr)
            slider->getValueObject().removeListener (callback);

    for (auto& [id, slider] : samplerSliders)
        slider->removeListener (this);
    for (auto& [id, slider] : sliders)
        slider->removeListener (this);
    for (auto& [id, button] : buttons)
        button->removeListener (this);
    samplerSliders.clear();
    sliders.clear();
    buttons.clear();
    samplerValues.clear();

    // The selectors use a shared look; they let go of it before they are destroyed, as JUCE
    // expects of a component with a look of its own.
    for (auto* selector : { lowNoteSelector.get(), highNoteSelector.get(), rootNoteSelector.get(), voicesSelector.get() })
        if (selector != nullptr)
            selector->setLookAndFeel (nullptr);

    // The overview viewport owns the container; the editors over it and the overview inside it
    // are this panel's and go after it.
    overviewViewport.reset();
    // The viewport has just deleted the container, so the plain pointer is cleared; the callbacks
    // that test it then do nothing.
    overviewContainer = nullptr;
    // Normally empty already, since createStripLabels passes the container on to the viewport.
    pendingContainer.reset();
    overviewBackground.reset();

    modulationComponent.reset();
    modulationHolder.reset();
    xtraHolder.reset();
    envelopeLabels.clear();
    hideLabel.reset();
    waveformEnvelopeHolder.reset();
    envelopeHolder.reset();
    // The editors go after both the container and the envelope holder, which know them only by
    // plain pointer.
    for (auto& editor : editors)
        editor.reset();
    overview.reset();
}

//==============================================================================
void QLSoundControlsComponent::createButtons (juce::Value& currentSlot)
{
    auto customization = QLCustomization::getInstance();
    for (int i = 0; i < numBigButtons; ++i)
    {
        const auto& spec = bigButtonSpecs[i];
        auto button = std::make_unique<QLInterfaceButton> (spec.name, false);
        QLInterfaceButtonStyle style;
        style.normalPath = customization->getPath (spec.image);
        // Both states share one picture, so a toggled button can differ only in colour.
        style.toggledPath = style.normalPath;
        style.toggledOnColour = spec.onColour;
        style.fillColour = spec.normalColour;
        style.outlineColour = 0;
        style.width = 20;
        style.height = 40;
        style.insetTop = spec.top;
        style.insetLeft = spec.left;
        style.insetBottom = spec.bottom;
        style.insetRight = spec.right;
        style.placement = juce::Justification::centred;
        button->setStyle (style, true);
        addAndMakeVisible (*button);
        button->setTooltip (spec.tooltip);
        bigButtons[(size_t) i] = std::move (button);

        // Made within the loop so that the chooser follows the load button directly in child
        // order.
        if (i == loadButton)
        {
            slotChooser = std::make_unique<QLSlotChooserComponent>();
            addAndMakeVisible (*slotChooser);
            slotChooser->bindSlotValue (currentSlot);
        }
    }

    connections.emplace_back (bigButtons[clearButton]->clicked.connect ([this] (bool) { clearSoundEnvelopes(); }));
    connections.emplace_back (bigButtons[flipButton]->clicked.connect ([this] (bool)
    {
        // The layer may have no synth; the click is then ignored.
        if (auto* synth = holder->getOwner())
            synth->flipCurrentSoundChannels();
    }));
    connections.emplace_back (bigButtons[reverseButton]->clicked.connect ([this] (bool) { reverseSound(); }));
}

// Makes the controls that stand for layer parameters. Each is owned by a member of its own, while
// addSamplerSlider, addSlider and addButton get a plain pointer for the base class's bookkeeping,
// which the destructor therefore empties before the controls go.
void QLSoundControlsComponent::createParameterControls()
{
    // The value bubble appears while dragging and while hovering, and it is a child of this panel,
    // so a small parent such as the strip does not clip it.
    const auto dragAndHover = [this] (juce::Slider& s) { s.setPopupDisplayEnabled (true, true, this); };
    // Controls made with visible false are not left without a parent: createOverview adds them to
    // the overview background. The caller must keep the returned pointer, as the registration does
    // not own the slider.
    const auto makeSlider = [&] (const char* id, juce::Slider::SliderStyle style, bool popup, bool visible)
    {
        auto slider = std::make_unique<QLSamplerSlider> (id, style);
        if (popup)
            dragAndHover (*slider);
        else
            slider->setPopupDisplayEnabled (false, false, this);
        addSamplerSlider (slider.get(), visible);
        return slider;
    };
    const auto makeSelector = [&] (const char* id, const juce::StringArray& items)
    {
        auto selector = std::make_unique<QLTextSelector> (id);
        dragAndHover (*selector);
        selector->setItems (items);
        selector->setLookAndFeel (&QLSamplerTextLookAndFeel::getInstance());
        addSamplerSlider (selector.get(), false);
        return selector;
    };

    constexpr auto vertical = juce::Slider::LinearVertical;
    constexpr auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;

    attackSlider = makeSlider ("layer_attack", vertical, true, true);
    decaySlider = makeSlider ("layer_decay", vertical, true, true);
    sustainSlider = makeSlider ("layer_sustain", vertical, true, true);
    holdSlider = makeSlider ("layer_hold", vertical, true, true);
    releaseSlider = makeSlider ("layer_release", vertical, true, true);

    // One list serves all three selectors, so item n is MIDI note n in each of them.
    const auto notes = soundControlsNoteNames();
    lowNoteSelector = makeSelector ("layer_lownote", notes);
    highNoteSelector = makeSelector ("layer_highnote", notes);
    rootNoteSelector = makeSelector ("layer_rootnote", notes);

    loopStartKnob = makeSlider ("layer_loopstart", rotary, false, false);
    loopStopKnob = makeSlider ("layer_loopstop", rotary, false, false);
    loopXfadeKnob = makeSlider ("layer_loopxfade", rotary, true, false);

    hqButton = std::make_unique<QLSamplerIconButton> ("layer_hqmode", juce::String(), QLCustomization::getInstance()->getPath ("hq"));
    hqButton->setTooltip ("Some sounds can start to get aliasing affects when downsampling, toggling this on will help at the expense of more CPU.");
    addButton (hqButton.get(), false);

    loopTypeSlider = std::make_unique<QLSimpleLookupSlider> ("layer_looptype", holder->effectTree, "LOOP");
    loopTypeSlider->setItems ({ "NO LOOPING", "FORWARD LOOPING", "PLAY THEN LOOP BACKWARDS", "BACKWARDS LOOPING",
                                "FWD/BACKWARDS LOOPING", "ONE SHOT" });
    addSlider (loopTypeSlider.get(), false);

    delayKnob = makeSlider ("layer_pausedelay", rotary, true, false);
    startKnob = makeSlider ("layer_startoffset", rotary, true, false);
    stopKnob = makeSlider ("layer_stopoffset", rotary, true, false);
    // These two carry the zoom parameters and have no node in buildLayout, so the layout gives
    // them no area; the user zooms through the overview's viewport.
    zoomStartSlider = makeSlider ("layer_zoomstart", rotary, true, true);
    zoomStopSlider = makeSlider ("layer_zoomstop", rotary, true, true);
    fadeKnob = makeSlider ("layer_fadeout", rotary, true, false);

    juce::StringArray voiceCounts;
    // Starts at 1, so item 0 reads 1 and item 63 reads 64.
    for (int i = 1; i <= 64; ++i)
        voiceCounts.add (juce::String (i));
    voicesSelector = makeSelector ("layer_voices", voiceCounts);
    voicesSelector->setTooltip ("The maximum number of simultaneous notes that will play in this slot before note stealing happens.");

    // The chooser brings controls of its own, which adoptControls takes over in place of the
    // single-slider registration used above.
    pitchChooser = std::make_unique<QLPitchChoiceComponent> (*holder);
    adoptControls (pitchChooser.get(), true);

    octaveKnob = makeSlider ("layer_octavepitch", rotary, true, true);
    semitoneKnob = makeSlider ("layer_semipitch", rotary, true, true);
    centsKnob = makeSlider ("layer_centspitch", rotary, true, true);
    octaveRatioKnob = makeSlider ("layer_octaveratio", rotary, true, true);
    octaveRatioKnob->setTooltip ("The amount of pitch within 1 octave");
    livePitchSlider = makeSlider ("layer_pitchmod", vertical, true, true);
    livePitchSlider->setTooltip ("Pitch that works live and can be a modulation destination");
    gainSlider = makeSlider ("layer_gain", vertical, true, true);
    gainSlider->setColour (juce::Slider::thumbColourId, juce::Colour (0xffb7e9ab));
}

// Makes the waveform and its container and ties them to the knobs in both directions. The knobs
// must exist already. The callbacks test the container pointer, because the destructor clears it.
void QLSoundControlsComponent::createOverview()
{
    overview = std::make_unique<QLOverviewComponent>();
    overview->setComponentID ("overviewComponent");
    overview->setRotateHue (false);
    overview->enableAutoOverlay (true);

    overviewPrefs.setProperty ("viewTimeline", true, nullptr);
    overviewPrefs.setProperty ("samplerMode", true, nullptr);
    // Owned here for the moment and handed to the viewport in createStripLabels; overviewContainer
    // stays the working pointer before and after that move.
    pendingContainer = std::make_unique<QLOverviewContainer> (overviewPrefs, juce::ValueTree(), false);
    overviewContainer = pendingContainer.get();

    fadeCallback = std::make_unique<ValueCallback> ([this] (const juce::var& v)
    {
        fadeValue = samplerParameterFromNormalised ("layer_fadeout", (float) (double) v);
    });
    fadeKnob->getValueObject().addListener (fadeCallback.get());
    // A listener hears later changes only, so the first value is worked out by hand. The knob is
    // normalised while the container follows fadeValue, which holds the converted parameter.
    fadeValue = samplerParameterFromNormalised ("layer_fadeout", (float) fadeKnob->getValue());
    overviewContainer->getFadeOutValue().referTo (fadeValue);

    overviewContainer->addAndMakeVisible (*overview);
    overviewContainer->hidePlayHead();
    // The container receives the loop knobs' own Value objects, so both sides share one value. Any
    // change to it reaches the parameters through the two loop callbacks registered below.
    overviewContainer->enterSamplerMode (loopStartKnob->getValueObject(), loopStopKnob->getValueObject());
    // Moves the waveform behind the container's other children, which would otherwise be covered
    // by it.
    overview->toBack();

    // In sampler mode the container's selection is the start and stop markers; what the user
    // sets there arrives unpicked.
    connections.emplace_back (overviewContainer->selectionUpdated.connect ([this] (float in, float out, bool picked)
    {
        if (! picked)
            markersMoved (in, out);
    }));

    loopTypeCallback = std::make_unique<ValueCallback> ([this] (const juce::var& v)
    {
        // The slider's value is normalised; converted it is a float, and rounding keeps a result
        // such as 2.9999 from becoming type 2.
        if (overviewContainer != nullptr)
            overviewContainer->setLoopType (juce::roundToInt (samplerParameterFromNormalised ("layer_looptype", (float) (double) v)));
    });
    loopTypeSlider->getValueObject().addListener (loopTypeCallback.get());

    // The start and stop callbacks are only made here. createEnvelopeLabels registers them after
    // it has passed on the first values.
    startCallback = std::make_unique<ValueCallback> ([this] (const juce::var& v)
    {
        if (overviewContainer != nullptr)
            overviewContainer->setInPoint ((float) (double) v);
    });
    stopCallback = std::make_unique<ValueCallback> ([this] (const juce::var& v)
    {
        if (overviewContainer != nullptr)
            overviewContainer->setOutPoint ((float) (double) v);
    });

    // Adding a control to the background moves it there from any earlier parent, so from now on
    // its bounds are relative to the background and no longer to the panel.
    overviewBackground = std::make_unique<QLSamplerOverviewBG>();
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             lowNoteSelector.get(), highNoteSelector.get(), rootNoteSelector.get(), delayKnob.get(), startKnob.get(),
             stopKnob.get(), fadeKnob.get(), voicesSelector.get(), hqButton.get() })
        overviewBackground->addAndMakeVisible (c);

    overviewBackground->addAndMakeVisible (*loopTypeSlider);
    overviewBackground->addAndMakeVisible (*loopStartKnob);
    loopStartCallback = std::make_unique<ValueCallback> ([this] (const juce::var& v)
    {
        sendParameter ("layer_loopstart", (float) (double) v, false);
    });
    loopStartKnob->getValueObject().addListener (loopStartCallback.get());
    overviewBackground->addAndMakeVisible (*loopStopKnob);
    loopStopCallback = std::make_unique<ValueCallback> ([this] (const juce::var& v)
    {
        sendParameter ("layer_loopstop", (float) (double) v, false);
    });
    loopStopKnob->getValueObject().addListener (loopStopCallback.get());
    overviewBackground->addAndMakeVisible (*loopXfadeKnob);
}

// Makes the captions of the strip, then puts the waveform container into its zooming viewport.
// Needs the background and the container from createOverview.
void QLSoundControlsComponent::createStripLabels()
{
    const auto font = QLSamplerFonts::lookRaleway (*this, 10.0f, 11.0f);
    // The text is also the key for findStripLabel, which buildLayout and setOffsetControlsLocked
    // use without a null test. A caption changed here must be changed there too, and no two may be
    // equal.
    const std::pair<const char*, const char*> texts[] = {
        { "LOOP START", nullptr }, { "LOOP STOP", nullptr }, { "MODE", "Choice of resampling mode" },
        { "LOW", "The lowest note that will be played" }, { "HIGH", "The highest note that will be played" },
        { "ROOT", "The note that the sample will play normally" }, { "DELAY", nullptr }, { "START", nullptr },
        { "STOP", nullptr }, { "FADE", nullptr }, { "XFADE", nullptr }, { "VOICES", nullptr },
    };
    for (auto& [text, tooltip] : texts)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setBorderSize ({});
        label->setJustificationType (juce::Justification::centredRight);
        label->setFont (font);
        label->setColour (juce::Label::textColourId, juce::Colour (stripLabelColour));
        if (tooltip != nullptr)
            label->setTooltip (tooltip);
        overviewBackground->addAndMakeVisible (*label);
        stripLabels.push_back (std::move (label));
    }
    addAndMakeVisible (*overviewBackground);

    // release passes the container's ownership to the viewport. The overview is given as a plain
    // pointer and remains this panel's.
    overviewViewport = std::make_unique<QLSamplerOverviewVP> (pendingContainer.release(), overview.get());
    connections.emplace_back (overviewViewport->zoomChanged.connect ([this] (float s, float e) { zoomChanged (s, e); }));
    connections.emplace_back (overviewContainer->wheelScrolled.connect ([this] (float p, float d, float) { wheelZoom (p, d); }));
    // Zoom runs both ways: a slider change goes to the viewport here, and a zoom made in the
    // viewport comes back through zoomChanged as parameters.
    zoomStartCallback = std::make_unique<ValueCallback> ([this] (const juce::var& v)
    {
        if (overviewViewport != nullptr)
            overviewViewport->setZoomStart ((float) (double) v);
    });
    zoomStartSlider->getValueObject().addListener (zoomStartCallback.get());
    zoomStopCallback = std::make_unique<ValueCallback> ([this] (const juce::var& v)
    {
        if (overviewViewport != nullptr)
            overviewViewport->setZoomEnd ((float) (double) v);
    });
    zoomStopSlider->getValueObject().addListener (zoomStopCallback.get());
    overviewBackground->addAndMakeVisible (*overviewViewport);

    overview->setColour (QLOverviewComponent::backgroundColourId, juce::Colour (0xff92a9b8));
    overview->setColour (QLOverviewComponent::waveformColourId, juce::Colour (0xff333333));
}

// Makes the editors in table order and sends each to one of two places: overlays to the waveform
// container, the rest to the envelope holder. There LFO One becomes row 0, LFO Two row 1, Timed
// Amplitude row 2, and so on up to Timeline B in row 10.
void QLSoundControlsComponent::createEnvelopeEditors()
{
    envelopeHolder = std::make_unique<QLEnvelopeHolder> (holder);
    addAndMakeVisible (*envelopeHolder);

    for (int i = 0; i < numEnvelopeEditors; ++i)
    {
        const auto& spec = editorSpecs[i];
        std::unique_ptr<QLEnvelopeComponent> editor;
        // The direction envelope alone uses the two-state editor; it is held and handled through
        // the same base pointer as the others.
        if (i == timedDirectionEnvelope)
            editor = std::make_unique<QLTwoStateEnvelopeComponent> (spec.text);
        else
            editor = std::make_unique<QLEnvelopeComponent> (spec.text);

        editor->setDefaultLevel (spec.defaultLevel);
        if (spec.grid)
            editor->setShowGrid (true);
        if (spec.curveColour != 0)
            editor->setColour (QLEnvelopeComponent::envelopeCurveColourId, juce::Colour (spec.curveColour));
        if (spec.overlay)
            editor->setColour (QLEnvelopeComponent::envelopeBackgroundColourId, juce::Colour (0xff212223).withAlpha (0.5f));
        // Both LFOs start with a point in the middle of the range, at the left edge.
        if (i == lfoOne || i == lfoTwo)
            editor->addPoint (0.0f, 0.5f, 0.0f, false);
        // The timelines also get a position line and their own background and grid colours.
        if (i == timelineAEnvelope || i == timelineBEnvelope)
        {
            editor->createPositionLine();
            editor->setColour (QLEnvelopeComponent::envelopeBackgroundColourId, juce::Colour (0xff03192f));
            editor->setColour (QLEnvelopeComponent::envelopeGridColourId, juce::Colour (0xff09396d));
        }
        editor->createCurveTable();
        const auto which = (EnvelopeEditor) i;
        // Set after the preparation above, so none of those calls can reach envelopeEdited. That
        // method writes to the layer's tree and looks the editor up in the array, where it is not
        // stored until the end of this pass.
        editor->onChange = [this, which] { envelopeEdited (which); };

        // Both places take a plain pointer; the array at the end of the loop keeps the ownership,
        // and moving the unique_ptr leaves the address unchanged.
        if (spec.overlay)
            overviewContainer->addOverlay (editor.get());
        else
            envelopeHolder->addEnvelope (editor.get());
        editors[(size_t) i] = std::move (editor);
    }
}

// Makes the tabs. Those of group 2 switch overlays on the waveform, those of group 1 scroll the
// envelope holder, and the two groups are independent, so one tab in each can be on.
void QLSoundControlsComponent::createEnvelopeLabels()
{
    waveformEnvelopeHolder = std::make_unique<QLWaveformEnvelopeHolder>();
    addAndMakeVisible (*waveformEnvelopeHolder);

    hideLabel = std::make_unique<QLHideEnvelopeLabel> ("HIDE");
    hideLabel->setTooltip ("Hide the Waveform Envelopes");
    addAndMakeVisible (*hideLabel);
    // The waveform starts with no envelope chosen, so the hide tab is the one that is on.
    hideLabel->setToggleState (true, juce::dontSendNotification);
    connections.emplace_back (hideLabel->selected.connect ([this]
    {
        if (overviewContainer != nullptr)
            overviewContainer->hideOverlays();
    }));

    for (const auto& spec : labelSpecs)
    {
        auto label = std::make_unique<QLEnvelopeLabel> (spec.prefix, spec.text, spec.radioGroup);
        label->setTooltip (spec.tooltip);
        // The small power button is registered as a layer button; the tab itself is not, since
        // choosing a tab is only a matter of display.
        addButton (label->getOnOffButton(), false);

        const auto which = (EnvelopeEditor) spec.editor;
        if (spec.radioGroup == 2)
        {
            addAndMakeVisible (*label);
            connections.emplace_back (label->selected.connect ([this, which]
            {
                if (overviewContainer != nullptr)
                    overviewContainer->showOverlay (editors[(size_t) which].get());
            }));
        }
        else
        {
            envelopeHolder->addAndMakeVisible (*label);
            // Matches the holder's first state, in which row 0 is current. No notification is
            // sent, so no scroll starts during construction.
            if (which == lfoOne)
                label->setToggleState (true, juce::dontSendNotification);
            // An LFO passes an empty prefix. For a timed envelope the label's prefix, such as
            // tsepan, becomes the start of its property names, as in tsepanduration.
            const bool timed = which != lfoOne && which != lfoTwo;
            const juce::String prefix = timed ? juce::String (spec.prefix) : juce::String();
            connections.emplace_back (label->selected.connect ([this, which, timed, prefix]
            {
                // The LFOs are the first two editors added to the holder, hence the fixed rows 0
                // and 1; a timed editor is looked up.
                const int page = timed ? envelopeHolder->indexOfEnvelope (editors[(size_t) which].get())
                                       : (which == lfoOne ? 0 : 1);
                selectEnvelopePage (page, timed, prefix);
            }));
        }
        envelopeLabels.push_back (std::move (label));
    }

    // The container gets the knobs' present positions directly, because a Value does not call a
    // listener for a value it already had. Only then do the callbacks begin to listen.
    startCallback->valueChanged (startKnob->getValueObject());
    stopCallback->valueChanged (stopKnob->getValueObject());
    startKnob->getValueObject().addListener (startCallback.get());
    stopKnob->getValueObject().addListener (stopCallback.get());
}

// The modulation page is made after its frame and becomes its first child, which is the one the
// frame lays out.
void QLSoundControlsComponent::createHolders()
{
    modulationHolder = std::make_unique<ModulationComponentHolder>();
    addAndMakeVisible (*modulationHolder);
    xtraHolder = std::make_unique<QLXtraComponentHolder> (holder->effectTree, this);
    addAndMakeVisible (*xtraHolder);
    modulationComponent = std::make_unique<QLSamplerModulationComponent> (holder->modSettings, commandManager);
    modulationHolder->addAndMakeVisible (*modulationComponent);

    for (auto* meter : { &leftMeter, &rightMeter })
    {
        *meter = std::make_unique<QLVUMeterComponent>();
        (*meter)->setFalloff (2.5f);
        (*meter)->setHold (1.5f);
        (*meter)->setVertical (true);
        // Added while still hidden from the layout: the meters get their bounds from the nodes
        // that buildLayout makes next.
        addAndMakeVisible (**meter);
        (*meter)->setMode (0);
    }
}

//==============================================================================
void QLSoundControlsComponent::buildLayout()
{
    root = QLFlexNode::create();
    root->setFlexDirection (Direction::Column);

    // Top row: LOAD, the slot chooser, the sound's name, the other four buttons.
    auto* top = root->appendNewChild (nullptr, QLFlexNode::undefined, 40.0f);
    top->setFlexDirection (Direction::Row);
    top->setMargin (Edge::Horizontal, 10.0f);
    top->setMargin (Edge::Top, 2.0f);
    addLeaf (top, bigButtons[loadButton].get(), 20.0f, 40.0f)->setMargin (Edge::Right, 10.0f);
    auto* chooserNode = addLeaf (top, slotChooser.get(), 160.0f, 16.0f);
    chooserNode->setMargin (Edge::Left, 20.0f);
    chooserNode->setAlignSelf (Align::Center);
    // An empty node 90 pixels wide keeps the chooser and the sound's name apart.
    top->appendNewChild (nullptr, 90.0f);
    titleNode = top->appendNewChild (nullptr, 400.0f);
    // The name gives way first when the panel is narrow: it may shrink from 400 to 0, while the
    // buttons keep their minimum widths.
    titleNode->setMinWidth (0.0f);
    titleNode->setFlexShrink (1.0f);
    auto* buttonRow = top->appendNewChild();
    buttonRow->setFlexGrow (1.0f);
    buttonRow->setFlexDirection (Direction::Row);
    buttonRow->setJustifyContent (Justify::SpaceBetween);
    // The order on screen differs from the enum: clear stands last, although it is the second row
    // of the table.
    for (auto [which, minWidth] : { std::pair<BigButton, float> { recallButton, 100.0f }, { flipButton, 100.0f },
                                    { reverseButton, 100.0f }, { clearButton, 60.0f } })
        addLeaf (buttonRow, bigButtons[which].get(), QLFlexNode::undefined, 40.0f)->setMinWidth (minWidth);

    auto* body = root->appendNewChild();
    body->setFlexGrow (1.0f);
    body->setFlexDirection (Direction::Row);

    // Left column: the amplitude envelope, the pitch row and the XTRA holder.
    leftColumnNode = body->appendNewChild();
    leftColumnNode->setMargin (Edge::Start, 2.0f);
    leftColumnNode->setFlexDirection (Direction::Column);
    leftColumnNode->setMinWidth (0.0f);
    leftColumnNode->setFlexGrow (0.0f);

    envelopeRowNode = leftColumnNode->appendNewChild();
    envelopeRowNode->setFlexDirection (Direction::Row);
    envelopeRowNode->setPadding (Edge::All, 20.0f);
    envelopeRowNode->setFlexBasis (120.0f);
    envelopeRowNode->setJustifyContent (Justify::Center);
    auto* gainNode = addLeaf (envelopeRowNode, gainSlider.get(), 30.0f, QLFlexNode::undefined);
    gainNode->setMargin (Edge::Left, 10.0f);
    gainNode->setMargin (Edge::Bottom, 12.0f);
    addLeaf (envelopeRowNode, leftMeter.get(), 10.0f, QLFlexNode::undefined)->setMargin (Edge::Left, 5.0f);
    auto* rightMeterNode = addLeaf (envelopeRowNode, rightMeter.get(), 10.0f, QLFlexNode::undefined);
    rightMeterNode->setMargin (Edge::Left, 2.0f);
    rightMeterNode->setMargin (Edge::Right, 5.0f);
    // Space between the gain and meter group and the five envelope sliders.
    envelopeRowNode->appendNewChild (nullptr, 20.0f);
    for (auto* slider : { attackSlider.get(), decaySlider.get(), sustainSlider.get(), holdSlider.get(), releaseSlider.get() })
    {
        auto* node = addLeaf (envelopeRowNode, slider, 30.0f, QLFlexNode::undefined);
        node->setMargin (Edge::Horizontal, 1.0f);
        node->setMargin (Edge::Bottom, 12.0f);
    }

    auto* pitchRow = leftColumnNode->appendNewChild (nullptr, QLFlexNode::undefined, 108.0f);
    pitchRow->setFlexShrink (0.5f);
    pitchRow->setMinHeight (20.0f);
    pitchRow->setMargin (Edge::Top, 5.0f);
    pitchRow->setFlexDirection (Direction::Row);
    pitchChoiceNode = addLeaf (pitchRow, pitchChooser.get(), 155.0f, QLFlexNode::undefined);
    pitchChoiceNode->setFlexGrow (0.5f);
    pitchChoiceNode->setMargin (Edge::Right, 5.0f);
    tuningNode = pitchRow->appendNewChild();
    tuningNode->setFlexGrow (0.5f);
    tuningNode->setPadding (Edge::All, 10.0f);
    tuningNode->setFlexDirection (Direction::Row);
    tuningNode->setAlignItems (Align::Center);
    tuningNode->setJustifyContent (Justify::Center);
    addLeaf (tuningNode, octaveKnob.get(), 35.0f, 40.0f)->setMargin (Edge::Left, 10.0f);
    addLeaf (tuningNode, semitoneKnob.get(), 35.0f, 40.0f);
    addLeaf (tuningNode, centsKnob.get(), 35.0f, 40.0f);
    addLeaf (tuningNode, octaveRatioKnob.get(), 35.0f, 40.0f)->setMargin (Edge::Left, 10.0f);
    auto* liveNode = addLeaf (tuningNode, livePitchSlider.get(), 20.0f, 60.0f);
    // The slider is 60 high beside knobs of 40. The margin of -20 makes it count as 40 when the
    // row is centred, so its lower edge lines up with the knobs' and the extra length sticks out
    // above.
    liveNode->setMargin (Edge::Top, -20.0f);
    liveNode->setMargin (Edge::Left, 10.0f);

    extraRowNode = leftColumnNode->appendNewChild();
    extraRowNode->setMargin (Edge::Top, 3.0f);
    extraRowNode->setFlexGrow (1.0f);
    extraRowNode->setFlexDirection (Direction::Row);
    extraRowNode->appendNewChild (xtraHolder.get())->setFlexGrow (1.0f);

    // Only a gap for now. Its bar needs the nodes on both sides and is attached at the end of the
    // method, once the right column exists.
    auto* columnDivider = body->appendNewChild (nullptr, 7.0f);

    // Right column: the tab row, the overview, the envelope holder and the modulation matrix.
    rightColumnNode = body->appendNewChild();
    rightColumnNode->setFlexGrow (1.0f);
    rightColumnNode->setMargin (Edge::Start, 2.0f);

    auto* tabRow = rightColumnNode->appendNewChild (waveformEnvelopeHolder.get(), QLFlexNode::undefined, 25.0f);
    tabRow->setFlexDirection (Direction::Row);
    auto* hideNode = addLeaf (tabRow, hideLabel.get(), 50.0f, QLFlexNode::undefined);
    hideNode->setMargin (Edge::Top, 3.0f);
    hideNode->setMargin (Edge::Left, 35.0f);
    // These are the four waveform tabs at the head of the label table; labels and table rows share
    // one index.
    for (int i = 0; i < 4; ++i)
    {
        auto* node = addLeaf (tabRow, envelopeLabels[(size_t) i].get(), labelSpecs[i].width, QLFlexNode::undefined);
        node->setMargin (Edge::Top, 3.0f);
        node->setMargin (Edge::Left, 10.0f);
    }

    auto* overviewArea = rightColumnNode->appendNewChild (overviewBackground.get());
    overviewArea->setMinHeight (5.0f);
    overviewArea->setFlexGrow (0.4f);

    // The background has a node of its own, so the viewport and the strip are laid out inside it
    // and not in the column.
    auto* bg = overviewBackground->getNode();
    bg->setFlexGrow (1.0f);
    auto* viewportNode = bg->appendNewChild (overviewViewport.get());
    viewportNode->setMargin (Edge::All, 3.0f);
    viewportNode->setMargin (Edge::Left, 5.0f);
    viewportNode->setFlexGrow (1.0f);
    auto* strip = bg->appendNewChild (nullptr, QLFlexNode::undefined, 20.0f);
    strip->setFlexDirection (Direction::Row);
    strip->setMargin (Edge::Bottom, 3.0f);
    const auto stripLabel = [this, strip] (const char* text, float width)
    {
        return addLeaf (strip, findStripLabel (text), width, QLFlexNode::undefined);
    };
    // Strip controls are 18 high in a strip of 20. A left margin of 0 is not set at all, which
    // leaves the node at its default.
    const auto stripControl = [strip] (juce::Component* c, float width, float marginLeft)
    {
        auto* node = addLeaf (strip, c, width, 18.0f);
        if (marginLeft > 0.0f)
            node->setMargin (Edge::Left, marginLeft);
        return node;
    };
    stripLabel ("MODE", 36.0f)->setMargin (Edge::Left, 10.0f);
    addLeaf (strip, hqButton.get(), 40.0f, QLFlexNode::undefined)->setMargin (Edge::All, 2.0f);
    stripLabel ("VOICES", 36.0f);
    addLeaf (strip, voicesSelector.get(), 45.0f, 18.0f);
    stripLabel ("LOW", 36.0f);
    stripControl (lowNoteSelector.get(), 50.0f, 3.0f);
    stripLabel ("HIGH", 36.0f);
    stripControl (highNoteSelector.get(), 50.0f, 3.0f);
    stripLabel ("ROOT", 36.0f);
    stripControl (rootNoteSelector.get(), 50.0f, 3.0f);
    stripLabel ("DELAY", 36.0f);
    stripControl (delayKnob.get(), 18.0f, 0.0f);
    stripLabel ("START", 36.0f);
    stripControl (startKnob.get(), 18.0f, 0.0f);
    stripLabel ("STOP", 36.0f);
    stripControl (stopKnob.get(), 18.0f, 0.0f);
    stripLabel ("FADE", 36.0f);
    stripControl (fadeKnob.get(), 18.0f, 0.0f);
    // Takes part of any spare width, which pushes the loop controls to the right, and gives up its
    // 10 pixels when the strip is tight.
    auto* spacer = strip->appendNewChild (nullptr, 10.0f);
    spacer->setFlexGrow (0.5f);
    spacer->setFlexShrink (0.5f);
    stripControl (loopTypeSlider.get(), 55.0f, 10.0f)->setMargin (Edge::Right, 5.0f);
    stripLabel ("LOOP START", 66.0f);
    stripControl (loopStartKnob.get(), 18.0f, 0.0f);
    stripLabel ("LOOP STOP", 66.0f);
    stripControl (loopStopKnob.get(), 18.0f, 0.0f);
    stripLabel ("XFADE", 46.0f);
    stripControl (loopXfadeKnob.get(), 18.0f, 0.0f);

    auto* overviewDivider = rightColumnNode->appendNewChild (nullptr, QLFlexNode::undefined, 6.0f);

    auto* envelopeArea = rightColumnNode->appendNewChild (envelopeHolder.get());
    // The overview, the envelopes and the modulation area share the free height as 0.4 to 0.3 to
    // 0.33: 515 free pixels would go as 200, 150 and 165.
    envelopeArea->setFlexGrow (0.3f);
    // This row belongs to the holder's own tree. The tab nodes added here are freed with that tree
    // and must not be freed through root.
    auto* labelRow = envelopeHolder->getLabelRowNode();
    labelRow->setFlexDirection (Direction::Row);
    labelRow->setMargin (Edge::Left, 20.0f);
    labelRow->setHeight (25.0f);
    for (size_t i = 4; i < envelopeLabels.size(); ++i)
        addLeaf (labelRow, envelopeLabels[i].get(), labelSpecs[i].width, QLFlexNode::undefined)->setMargin (Edge::Left, 8.0f);

    auto* modulationDivider = rightColumnNode->appendNewChild (nullptr, QLFlexNode::undefined, 6.0f);

    modulationAreaNode = rightColumnNode->appendNewChild();
    modulationAreaNode->setFlexGrow (0.33f);
    modulationAreaNode->setFlexDirection (Direction::Row);
    modulationAreaNode->appendNewChild (modulationHolder.get())->setFlexGrow (1.0f);

    // Each bar is given the two nodes it divides and then becomes the context of the empty node
    // between them, so the layout places it in that gap.
    overviewBar = std::make_unique<QLYogaResizableLayoutBar> (overviewArea, envelopeArea, false);
    addAndMakeVisible (*overviewBar);
    overviewDivider->setContext (overviewBar.get());
    modulationBar = std::make_unique<QLYogaResizableLayoutBar> (envelopeArea, modulationAreaNode, false);
    addAndMakeVisible (*modulationBar);
    modulationDivider->setContext (modulationBar.get());

    columnBar = std::make_unique<QLYogaResizableLayoutBar> (leftColumnNode, rightColumnNode, true);
    addAndMakeVisible (*columnBar);
    columnDivider->setContext (columnBar.get());
    // The section frames are painted by this panel from node positions, not by components, so
    // moving the bar must also repaint the panel.
    connections.emplace_back (columnBar->moved.connect ([this] { repaint(); }));
}

void QLSoundControlsComponent::resized()
{
    // Covers a resize that arrives before buildLayout has run or after the destructor has freed
    // the tree.
    if (root == nullptr)
        return;
    root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (root);
}

//==============================================================================
juce::Rectangle<int> QLSoundControlsComponent::getTitleArea() const
{
    if (titleNode == nullptr)
        return {};
    int x = 0, y = 0;
    // A node's layout position is relative to its parent, so the parents' offsets have to be added
    // up to get the panel's coordinates.
    yogaAbsolutePosition (titleNode, x, y);
    return { x, y, (int) titleNode->getLayoutWidth(), (int) titleNode->getLayoutHeight() };
}

juce::Rectangle<int> QLSoundControlsComponent::getSectionArea (Section which) const
{
    // Any value other than the first two falls through to the tuning area. Before the layout is
    // built the node is null and the result is an empty rectangle.
    const QLFlexNode* node = which == ampSection ? envelopeRowNode : which == pitchWheelSection ? pitchChoiceNode : tuningNode;
    if (node == nullptr)
        return {};
    int x = 0, y = 0;
    yogaAbsolutePosition (node, x, y);
    return { x, y, (int) node->getLayoutWidth(), (int) node->getLayoutHeight() };
}

// Draws a rounded frame with an upright title around a flex node that has no component of its own.
// The caller sets the title's font; colour and transform are restored on return.
void QLSoundControlsComponent::drawSectionPanel (juce::Graphics& g, const QLFlexNode* node, const juce::String& title) const
{
    if (node == nullptr)
        return;
    int ix = 0, iy = 0;
    yogaAbsolutePosition (node, ix, iy);
    const float x = (float) ix, y = (float) iy, w = node->getLayoutWidth(), h = node->getLayoutHeight();
    // Avoids a division by zero below and keeps both stops within 0 to 1: just above 4 pixels, 3 /
    // h is still under 0.75.
    if (h <= 4.0f)
        return;

    juce::Path panel;
    panel.addRoundedRectangle (x, y, w, h, 4.0f);
    juce::ColourGradient gradient (juce::Colour (0xff636966), 0.0f, y, juce::Colour (0xff212327), 0.0f, y + h, false);
    gradient.addColour (3.0 / h, juce::Colour (0xff404442));
    gradient.addColour (1.0 - 3.0 / h, juce::Colour (0xff3b3f44));
    g.setGradientFill (gradient);
    g.fillPath (panel);
    g.setColour (juce::Colours::black);
    g.strokePath (panel, juce::PathStrokeType (1.0f));

    juce::Graphics::ScopedSaveState saved (g);
    g.setColour (juce::Colour (sectionTitleColour));
    g.setOrigin (ix, iy);
    // Maps a point (x, y) to (y, h - x) inside the area, so the title starts at the bottom and
    // reads upwards in a band from x = 3 to 19.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (0.0f, h));
    g.drawText (title, juce::Rectangle<float> (0.0f, 3.0f, h, 16.0f), juce::Justification::centred, true);
}

void QLSoundControlsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (panelFill));

    g.setColour (juce::Colour (captionColour));
    g.setFont (QLSamplerFonts::lookRaleway (*this, 12.0f, 13.0f));
    for (int i = 0; i < numBigButtons; ++i)
    {
        const auto& button = *bigButtons[(size_t) i];
        // A box of 100 pixels around the button's centre leaves room for captions wider than the
        // button. It begins at y = 24, below the picture, whose lower inset keeps that part of the
        // button free.
        g.drawText (bigButtonSpecs[i].caption, button.getBounds().getCentreX() - 50, 24, 100, 13,
                    juce::Justification::centredBottom, true);
    }

    g.setFont (QLSamplerFonts::lookRaleway (*this, 12.0f, 14.0f));
    drawSectionPanel (g, envelopeRowNode, "AMP");
    drawSectionPanel (g, pitchChoiceNode, "PITCH WHEEL");
    drawSectionPanel (g, tuningNode, "TUNING");

    g.setColour (juce::Colour (captionColour));
    g.setFont (QLSamplerFonts::lookRaleway (*this, 12.0f, 12.0f));
    // Writes a caption in the 13 pixels below a control. widen extends the box on both sides: LIVE
    // stands under a slider 20 pixels wide and gets 20 + 2 * 10 = 40.
    const auto caption = [&g] (const juce::Component* c, const char* text, bool ellipsis, int widen)
    {
        g.drawText (text, c->getX() - widen, c->getBottom(), c->getWidth() + 2 * widen, 13,
                    juce::Justification::centredBottom, ellipsis);
    };
    caption (attackSlider.get(), "A", true, 0);
    caption (decaySlider.get(), "D", true, 0);
    caption (sustainSlider.get(), "S", true, 0);
    caption (holdSlider.get(), "H", true, 0);
    caption (releaseSlider.get(), "R", true, 0);
    caption (octaveKnob.get(), "OCT", true, 0);
    caption (semitoneKnob.get(), "SEMI", true, 0);
    caption (centsKnob.get(), "CENTS", true, 0);
    caption (octaveRatioKnob.get(), "RATIO", false, 0);
    caption (livePitchSlider.get(), "LIVE", false, 10);
    caption (gainSlider.get(), "GAIN", true, 0);

    // If the face could not be loaded, the name is drawn in the caption font set above.
    if (nameFont != nullptr && nameFont->hasFace())
        g.setFont (juce::Font (juce::Typeface::Ptr (nameFont.get())));
    g.setColour (juce::Colour (soundNameColour));
    g.drawText (soundName, getTitleArea(), juce::Justification::centredLeft, true);
}

void QLSoundControlsComponent::paintOverChildren (juce::Graphics&) {}

void QLSoundControlsComponent::lookAndFeelChanged()
{
    // The panel is made before it joins the sampler page, whose look carries the strip's face.
    const auto font = QLSamplerFonts::lookRaleway (*this, 10.0f, 11.0f);
    // Labels keep a copy of their font, so a new look reaches them only when it is set again.
    for (auto& label : stripLabels)
        label->setFont (font);
    QLFXBase::lookAndFeelChanged();
}

void QLSoundControlsComponent::timerCallback()
{
    leftMeter->setLevel (holder->getMeterLevel (0));
    rightMeter->setLevel (holder->getMeterLevel (1));
}

//==============================================================================
void QLSoundControlsComponent::setSoundName (boost::shared_ptr<QLCFDictionary> metadata)
{
    soundName = metadata != nullptr ? metadata->getString ("Filename") : juce::String();
    repaint();
}

void QLSoundControlsComponent::setCurrentSound (std::shared_ptr<playerAttributes> sound)
{
    // Without a sound only the name is cleared; the container and the channel data have clear
    // methods of their own below.
    if (sound == nullptr)
    {
        setSoundName (nullptr);
        return;
    }
    setSoundName (sound->metadata);
    overviewContainer->setSound (*sound);
}

void QLSoundControlsComponent::setChannelWaveform (boost::shared_ptr<juce::MemoryBlock> data, int channel)
{
    // The overview refuses (and asserts on) a channel of 30 or more.
    overview->setChannelData (std::move (data), channel);
}

void QLSoundControlsComponent::clearWaveform()
{
    overview->clearChannels();
}

void QLSoundControlsComponent::clearOverviewSound()
{
    overviewContainer->clearSound();
}

void QLSoundControlsComponent::setSamplerPositions (const juce::ValueTree& positions)
{
    // The container gets its own copy, so later edits to the caller's tree do not reach it.
    overviewContainer->setSamplerPositions (positions.createCopy());
}

void QLSoundControlsComponent::setOffsetControlsLocked (bool locked)
{
    // Captions are locked along with their knobs, so they look disabled too. The fade, delay and
    // crossfade controls stay usable.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             startKnob.get(), findStripLabel ("START"), stopKnob.get(), findStripLabel ("STOP"),
             findStripLabel ("LOOP START"), findStripLabel ("LOOP STOP"), loopStartKnob.get(), loopStopKnob.get() })
        c->setEnabled (! locked);
}

// Mirrors the start and stop offsets and then reverses the audio, so the same stretch of sound
// stays selected: 0.1 and 0.6 become 0.4 and 0.9. Both knobs are read first, because the calls
// that follow overwrite the same two parameters. Without a synth the offsets are still mirrored.
void QLSoundControlsComponent::reverseSound()
{
    const float a = (float) startKnob->getValue();
    const float b = (float) stopKnob->getValue();
    sendParameter ("layer_startoffset", 0.0f, false);
    sendParameter ("layer_stopoffset", 1.0f, false);
    sendParameter ("layer_startoffset", 1.0f - b, true);
    sendParameter ("layer_stopoffset", 1.0f - a, true);
    if (auto* synth = holder->getOwner())
        synth->reverseCurrentSound();
}

//==============================================================================
void QLSoundControlsComponent::setLoadCallback (LoadCallback callback)
{
    loadCallback = std::move (callback);
    loadConnection = (bigButtons[loadButton]->clicked.connect ([this] (bool state)
    {
        // The button's state is passed on as a number, 1 for on and 0 for off; an empty callback
        // is skipped.
        if (loadCallback)
            loadCallback (state ? 1.0f : 0.0f);
    }));
}

void QLSoundControlsComponent::setRecallCallback (RecallCallback callback)
{
    recallCallback = std::move (callback);
    // The click goes through recallSound, which prepares the record first; the callback never sees
    // the sampler's own sound.
    recallConnection = bigButtons[recallButton]->clicked.connect ([this] (bool) { recallSound(); });
}

void QLSoundControlsComponent::setClearCallback (ClearCallback callback)      { clearCallback = std::move (callback); }
void QLSoundControlsComponent::setSpareCallbackOne (SpareCallback callback)   { spareCallbackOne = std::move (callback); }
void QLSoundControlsComponent::setSpareCallbackTwo (SpareCallback callback)   { spareCallbackTwo = std::move (callback); }

// Resets the four waveform envelopes, then tells the owner. The LFOs, the timed envelopes and the
// two stretch curves keep their shapes.
void QLSoundControlsComponent::clearSoundEnvelopes()
{
    for (auto which : { amplitudeEnvelope, pitchEnvelope, envelopeOne, envelopeTwo })
        editors[(size_t) which]->reset();
    if (clearCallback)
        clearCallback (0.0f);
}

// Hands the owner a copy of the current sound whose record is turned back from the transferred
// piece to the file it came from. Without a synth or a sound nothing happens; a sound without a
// record is passed on as it is.
void QLSoundControlsComponent::recallSound()
{
    auto* synth = holder->getOwner();
    if (synth == nullptr)
        return;
    auto current = synth->getSoundForIndex (-1);
    if (current == nullptr)
        return;

    playerAttributes sound = *current;
    if (sound.metadata != nullptr)
    {
        // A copy: the sampler's own record stays as it is.
        sound.metadata = boost::make_shared<QLCFDictionary> (*sound.metadata);
        auto& record = *sound.metadata;

        // A missing key counts as 0 frames, which makes the test further down skip the mapping and
        // its divisions.
        const auto frameCount = [&record] (const char* key) { return record.hasKey (key) ? record.getInt64 (key) : (juce::int64) 0; };
        const juce::int64 totalFrames = frameCount ("TotalFrames");
        // The points are stored as fractions of the whole file and become frame numbers here, cut
        // to whole frames. Missing points mean the full file, 0 to 1.
        const auto in = (juce::int64) ((double) record.getFloat ("InPoint", 0.0f) * (double) totalFrames);
        const auto out = (juce::int64) ((double) record.getFloat ("OutPoint", 1.0f) * (double) totalFrames);

        // The regions from before the transfer come back under the usual key; without them the key
        // is set to null, so the regions of the transferred piece are not passed on.
        if (record.hasKey ("_OriginalRegions"))
            record.setValue (record.getValue ("_OriginalRegions"), "_Regions");
        else
            record.setNull ("_Regions");

        const juce::int64 transferred = frameCount ("TransferredFrames");
        if (transferred > 0 && totalFrames > 0)
        {
            // Maps the slot's offsets back onto the file. With 1000 frames, points 0.25 and 0.75,
            // 250 frames transferred and a start offset of 0.5, frame 125 of 250 becomes 250 of
            // 500, so the new in point is (250 + 250) / 1000 = 0.5.
            const auto startFrames = (juce::int64) ((double) holder->getParameterValue ("layer_startoffset") * (double) transferred);
            const auto stopFrames = (juce::int64) ((double) holder->getParameterValue ("layer_stopoffset") * (double) transferred);
            const double newIn = (double) (in + mapFramesRounded (startFrames, transferred, out - in)) / (double) totalFrames;
            const double newOut = (double) (in + mapFramesRounded (stopFrames, transferred, out - in)) / (double) totalFrames;

            auto application = QLApplication::getInstance();
            // The mapped points are written only if the user asked for it; otherwise the record
            // keeps the in and out points it had.
            if (application != nullptr && (bool) application->ferritePrefs.getProperty ("adjustPointsOnRecall", false))
            {
                record.setFloat ((float) newIn, "InPoint");
                record.setFloat ((float) newOut, "OutPoint");
            }
        }

        // Both counts describe the transferred copy and no longer hold for the recalled file.
        record.removeValue ("TransferredFrames");
        record.removeValue ("ProcessedFrames");
    }

    if (recallCallback)
        recallCallback (playerAttributes (sound));
}

//==============================================================================
void QLSoundControlsComponent::markersMoved (float start, float end)
{
    startKnob->setValue ((double) start, juce::dontSendNotification);
    stopKnob->setValue ((double) end, juce::dontSendNotification);
    sendParameter ("layer_startoffset", start, false);
    sendParameter ("layer_stopoffset", end, false);
}

void QLSoundControlsComponent::zoomChanged (float start, float end)
{
    sendParameter ("layer_zoomstart", start, false);
    sendParameter ("layer_zoomstop", end, false);
}

// Zooms around the pointer while keeping the range inside 0 to 1. From 0.2..0.6 with a delta of
// -0.5 the width becomes 0.4 - 0.1 = 0.3; at position 0.5 the result is 0.35..0.65.
void QLSoundControlsComponent::wheelZoom (float position, float delta)
{
    float lo = 0.0f, hi = 1.0f;
    overviewViewport->getZoomRange (lo, hi);
    const float width = juce::jlimit (0.0f, 1.0f, (hi - lo) + delta / 5.0f);
    float start = position - width / 2.0f;
    // Written as a negated test so that NaN also ends up as 0.
    if (! (start > 0.0f))
        start = 0.0f;
    // At the right edge the range is pushed back rather than cut, which preserves its width: 0.3
    // around 0.9 would reach 1.05 and becomes 0.7..1.
    if (start + width > 1.0f)
        overviewViewport->setZoomRange (1.0f - width, 1.0f, position);
    else
        overviewViewport->setZoomRange (start, start + width, position);
}

//==============================================================================
void QLSoundControlsComponent::selectEnvelopePage (int index, bool timed, const juce::String& prefix)
{
    // Only this panel's scroll: another panel's animation on the shared juggler keeps running.
    juggler->removeAnimationsOf (envelopeHolder.get());

    auto* scroll = new QLAnimatable<juce::Component> (envelopeHolder.get(), 0.3, QLEasing::cubicOut);
    // Must come before the scroll target is worked out: it shows or hides the ruler and so changes
    // the height of a row. It also runs while the index still names the old row, so the layout
    // rests there and the scroll starts from it.
    envelopeHolder->showEnvelope (timed, holder->effectTree.createCopy(), prefix);
    // The gear menu turns to the new editor now, before the scroll has arrived.
    envelopeHolder->currentEnvelopeIndex = index;

    juce::Component::SafePointer<QLEnvelopeHolder> target (envelopeHolder.get());
    // Setter and getter test the holder, because the juggler is shared and runs beyond this call.
    // The target is the row times the row height: row 3 at 120 pixels is 360.
    scroll->addProperty ([target] (float y) { if (target != nullptr) target->setScrollY ((int) y); },
                         [target] { return target != nullptr ? (float) target->getScrollY() : 0.0f; },
                         (float) (index * envelopeHolder->getViewHeight()));
    juggler->add (scroll);
    juggler->restart();
}

//==============================================================================
QLEnvelopeComponent* QLSoundControlsComponent::getEnvelopeEditor (EnvelopeEditor which) const noexcept
{
    // A value outside the table gives null, as does an editor whose slot is still empty.
    return which >= 0 && which < numEnvelopeEditors ? editors[(size_t) which].get() : nullptr;
}

const char* QLSoundControlsComponent::getEnvelopeProperty (EnvelopeEditor which) noexcept
{
    return which >= 0 && which < numEnvelopeEditors ? editorSpecs[which].property : "";
}

QLEnvelopeLabel* QLSoundControlsComponent::findEnvelopeLabel (const juce::String& prefix) const
{
    // Works because the labels were pushed in table order, so position i means the same tab in
    // both lists.
    for (size_t i = 0; i < envelopeLabels.size(); ++i)
        if (prefix == labelSpecs[i].prefix)
            return envelopeLabels[i].get();
    return nullptr;
}

QLVUMeterComponent* QLSoundControlsComponent::getMeter (int channel) const noexcept
{
    return channel == 0 ? leftMeter.get() : channel == 1 ? rightMeter.get() : nullptr;
}

QLInterfaceButton* QLSoundControlsComponent::getBigButton (BigButton which) const noexcept
{
    return which >= 0 && which < numBigButtons ? bigButtons[(size_t) which].get() : nullptr;
}

juce::Label* QLSoundControlsComponent::findStripLabel (const juce::String& text) const
{
    // Compares the visible text exactly, including case; an unknown caption gives null.
    for (auto& label : stripLabels)
        if (label->getText() == text)
            return label.get();
    return nullptr;
}

//==============================================================================
void QLSoundControlsComponent::envelopeEdited (EnvelopeEditor which)
{
    auto& editor = *editors[(size_t) which];
    const auto state = editor.createStateTree();
    if (auto xml = state.createXml())
        holder->effectTree.setProperty (editorSpecs[which].property, xml->toString(), nullptr);

    // These two also change the audio itself, so the curve is passed on to the synth at once.
    if (which == stretchEnvelope || which == pitchStretchEnvelope)
    {
        const QLEnvelope curve (editor.createCurveTable());
        // A constant 0.5, the default level of both stretch editors, stands in for the other
        // curve, so only the edited one is applied.
        const QLEnvelope flat (0.5, 0.5);
        if (which == stretchEnvelope)
            applyStretchEnvelopes (curve, flat);
        else
            applyStretchEnvelopes (flat, curve);
    }
}

void QLSoundControlsComponent::applyStretchEnvelopes (const QLEnvelope& timeEnvelope, const QLEnvelope& pitchEnvelope)
{
    if (auto* synth = holder->getOwner())
        synth->applyCurvesToCurrentSound (timeEnvelope, pitchEnvelope);
}

// Common gate for the restore methods below: the tree must be valid and of type envelopes.
void QLSoundControlsComponent::restoreEditor (EnvelopeEditor which, const juce::ValueTree& state, bool notify)
{
    // What does not parse as an envelope leaves the editor and its stored copy as they are.
    if (! state.isValid() || ! state.hasType ("envelopes"))
        return;
    editors[(size_t) which]->setState (state, notify);
}

void QLSoundControlsComponent::restoreAmplitudeEnvelope (const juce::ValueTree& s)       { restoreEditor (amplitudeEnvelope, s, true); }
void QLSoundControlsComponent::restorePitchEnvelope (const juce::ValueTree& s)           { restoreEditor (pitchEnvelope, s, true); }
void QLSoundControlsComponent::restoreEnvelopeOne (const juce::ValueTree& s)             { restoreEditor (envelopeOne, s, true); }
void QLSoundControlsComponent::restoreEnvelopeTwo (const juce::ValueTree& s)             { restoreEditor (envelopeTwo, s, true); }
void QLSoundControlsComponent::restoreLfoOne (const juce::ValueTree& s)                  { restoreEditor (lfoOne, s, true); }
void QLSoundControlsComponent::restoreLfoTwo (const juce::ValueTree& s)                  { restoreEditor (lfoTwo, s, true); }
void QLSoundControlsComponent::restoreTimedAmplitudeEnvelope (const juce::ValueTree& s)  { restoreEditor (timedAmplitudeEnvelope, s, true); }
void QLSoundControlsComponent::restoreTimedPanEnvelope (const juce::ValueTree& s)        { restoreEditor (timedPanEnvelope, s, true); }
void QLSoundControlsComponent::restoreTimedPitchEnvelope (const juce::ValueTree& s)      { restoreEditor (timedPitchEnvelope, s, true); }
void QLSoundControlsComponent::restoreTimedHighPassEnvelope (const juce::ValueTree& s)   { restoreEditor (timedHighPassEnvelope, s, true); }
void QLSoundControlsComponent::restoreTimedLowPassEnvelope (const juce::ValueTree& s)    { restoreEditor (timedLowPassEnvelope, s, true); }
void QLSoundControlsComponent::restoreTimedDopplerEnvelope (const juce::ValueTree& s)    { restoreEditor (timedDopplerEnvelope, s, true); }
void QLSoundControlsComponent::restoreTimedDirectionEnvelope (const juce::ValueTree& s)  { restoreEditor (timedDirectionEnvelope, s, true); }
void QLSoundControlsComponent::restoreTimelineAEnvelope (const juce::ValueTree& s)       { restoreEditor (timelineAEnvelope, s, true); }
void QLSoundControlsComponent::restoreTimelineBEnvelope (const juce::ValueTree& s)       { restoreEditor (timelineBEnvelope, s, true); }
// Unlike the others this passes false for notify, as a change reported by this editor would make
// envelopeEdited apply the curve to the current sound.
void QLSoundControlsComponent::restoreStretchEnvelope (const juce::ValueTree& s)         { restoreEditor (stretchEnvelope, s, false); }

//==============================================================================
juce::ApplicationCommandTarget* QLSoundControlsComponent::getNextCommandTarget()
{
    // Commands this panel does not handle go on to the nearest parent that is a command target.
    return findFirstTargetParentComponent();
}

void QLSoundControlsComponent::getAllCommands (juce::Array<juce::CommandID>&) {}

void QLSoundControlsComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == reverseSoundCommand)
        result.setInfo ("Reverse Current Sound", "Reverse Current Sound", "Ferrite", 0);
}

bool QLSoundControlsComponent::perform (const InvocationInfo& info)
{
    // Returning false lets the command manager try the next target; true ends the search.
    if (info.commandID != reverseSoundCommand)
        return false;
    reverseSound();
    return true;
}
