#pragma once

#include "QLJuce.h"
#include "sampler/panels/base/QLFXBase.h"
#include "waveform/animation/QLAnimatable.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include <array>
#include <memory>
#include <vector>

class FTFont;
class ModulationComponentHolder;
class QLCFDictionary;
class QLEnvelope;
class QLEnvelopeComponent;
class QLEnvelopeHolder;
class QLEnvelopeLabel;
class QLFlexNode;
class QLHideEnvelopeLabel;
class QLInterfaceButton;
class QLOverviewComponent;
class QLOverviewContainer;
class QLPitchChoiceComponent;
class QLSamplerIconButton;
class QLSamplerModulationComponent;
class QLSamplerOverviewBG;
class QLSamplerOverviewVP;
class QLSamplerSlider;
class QLSimpleLookupSlider;
class QLSlotChooserComponent;
class QLTextSelector;
class QLVUMeterComponent;
class QLWaveformEnvelopeHolder;
class QLXtraComponentHolder;
class QLYogaResizableLayoutBar;
class ValueCallback;
struct playerAttributes;

/**
    The sound panel at the top of a sampler layer: the sound in the layer's slot with its
    waveform overview, markers and zoom, and every control that shapes how it plays (amplitude
    envelope, gain and meters, the pitch section, the playback strip under the overview), the
    envelope editors drawn over the waveform (Amplitude, Pitch, Envelope One and Two, Stretch,
    P-Stretch) and the stack of LFO and timed envelopes below it, the XTRA joystick and the
    layer's modulation matrix, laid out by one flexbox tree with three draggable dividers.

    Every registered control sends its own parameter through the panel base. On top of that the
    panel keeps the overview, markers, zoom and envelope editors in step with those parameters,
    stores each envelope as XML text in the layer's parameter tree, and carries out LOAD,
    CLEAR, RECALL SOUND, FLIP CHANNELS, REVERSE and the command "Reverse Current Sound".

    The layer's rack makes one per layer and sets the owner callbacks once, right after
    construction. Message thread only.
*/
class QLSoundControlsComponent : public QLFXBase,
                                 private juce::Timer,
                                 public juce::ApplicationCommandTarget
{
public:
    QLSoundControlsComponent (QLLayerParameterHolder& holder, juce::Value& currentSlot,
                              juce::ApplicationCommandManager* commandManager);
    ~QLSoundControlsComponent() override;

    /** The command id of "Reverse Current Sound". */
    static constexpr juce::CommandID reverseSoundCommand = 16404;

    //==============================================================================
    // What the owner calls.

    /** The sound's name becomes the record's "Filename" (empty for a null record). */
    void setSoundName (boost::shared_ptr<QLCFDictionary> metadata);
    /** Shows the sound's name and hands the sound to the overview; a null sound only empties
        the name. */
    void setCurrentSound (std::shared_ptr<playerAttributes> sound);
    /** One channel's overview bytes; a channel of 30 or more is refused (asserted), nothing kept. */
    void setChannelWaveform (boost::shared_ptr<juce::MemoryBlock> data, int channel);
    void clearWaveform();
    void clearOverviewSound();
    /** The voices' play positions, drawn over the waveform. */
    void setSamplerPositions (const juce::ValueTree& positions);
    /** Disables (or enables again) the start, stop and loop controls and their labels. */
    void setOffsetControlsLocked (bool locked);
    /** Mirrors the start and stop offsets, then reverses the sound. */
    void reverseSound();

    using LoadCallback = boost::function<void (float)>;
    using ClearCallback = boost::function<void (float)>;
    using RecallCallback = boost::function<void (const playerAttributes&)>;
    using SpareCallback = boost::function<void()>;

    /** LOAD calls it with the button's state; set once. */
    void setLoadCallback (LoadCallback callback);
    /** RECALL SOUND hands it the sound under the current note, its points moved to the part the
        layer plays; set once. */
    void setRecallCallback (RecallCallback callback);
    /** CLEAR calls it with 0 after clearing the four waveform envelopes. */
    void setClearCallback (ClearCallback callback);
    /** Kept for the owner; the panel itself never calls them. */
    void setSpareCallbackOne (SpareCallback callback);
    void setSpareCallbackTwo (SpareCallback callback);

    /** Each loads its editor from an "envelopes" tree and notifies, so the editor stores itself
        again; the stretch editor is loaded without notification. A tree that is not valid or
        not of type "envelopes" leaves the editor as it is. */
    void restoreAmplitudeEnvelope (const juce::ValueTree& state);
    void restorePitchEnvelope (const juce::ValueTree& state);
    void restoreEnvelopeOne (const juce::ValueTree& state);
    void restoreEnvelopeTwo (const juce::ValueTree& state);
    void restoreLfoOne (const juce::ValueTree& state);
    void restoreLfoTwo (const juce::ValueTree& state);
    void restoreTimedAmplitudeEnvelope (const juce::ValueTree& state);
    void restoreTimedPanEnvelope (const juce::ValueTree& state);
    void restoreTimedPitchEnvelope (const juce::ValueTree& state);
    void restoreTimedHighPassEnvelope (const juce::ValueTree& state);
    void restoreTimedLowPassEnvelope (const juce::ValueTree& state);
    void restoreTimedDopplerEnvelope (const juce::ValueTree& state);
    void restoreTimedDirectionEnvelope (const juce::ValueTree& state);
    void restoreTimelineAEnvelope (const juce::ValueTree& state);
    void restoreTimelineBEnvelope (const juce::ValueTree& state);
    void restoreStretchEnvelope (const juce::ValueTree& state);

    //==============================================================================
    /** The seventeen envelope editors, in the order they are made. */
    enum EnvelopeEditor
    {
        amplitudeEnvelope = 0, pitchEnvelope, envelopeOne, envelopeTwo, lfoOne, lfoTwo,
        timedAmplitudeEnvelope, timedPanEnvelope, timedPitchEnvelope, timedHighPassEnvelope, timedLowPassEnvelope,
        timedDopplerEnvelope, timedDirectionEnvelope, timelineAEnvelope, timelineBEnvelope,
        stretchEnvelope, pitchStretchEnvelope,
        numEnvelopeEditors
    };

    QLEnvelopeComponent* getEnvelopeEditor (EnvelopeEditor which) const noexcept;
    /** The layer property the editor's edits are stored under ("ampenvelope", ..., "pstretch"). */
    static const char* getEnvelopeProperty (EnvelopeEditor which) noexcept;

    QLOverviewComponent* getOverview() const noexcept             { return overview.get(); }
    QLOverviewContainer* getOverviewContainer() const noexcept    { return overviewContainer; }
    QLSamplerOverviewVP* getOverviewViewport() const noexcept     { return overviewViewport.get(); }
    QLSamplerOverviewBG* getOverviewBackground() const noexcept   { return overviewBackground.get(); }
    QLEnvelopeHolder* getEnvelopeHolder() const noexcept          { return envelopeHolder.get(); }
    QLWaveformEnvelopeHolder* getWaveformEnvelopeHolder() const noexcept  { return waveformEnvelopeHolder.get(); }
    QLHideEnvelopeLabel* getHideLabel() const noexcept            { return hideLabel.get(); }
    /** The envelope label of a prefix ("ampenv", "lfoone", "tsepan", ...), or null. */
    QLEnvelopeLabel* findEnvelopeLabel (const juce::String& prefix) const;
    int getNumEnvelopeLabels() const noexcept                     { return (int) envelopeLabels.size(); }
    ModulationComponentHolder* getModulationHolder() const noexcept       { return modulationHolder.get(); }
    QLSamplerModulationComponent* getModulationComponent() const noexcept { return modulationComponent.get(); }
    QLXtraComponentHolder* getXtraHolder() const noexcept         { return xtraHolder.get(); }
    QLPitchChoiceComponent* getPitchChooser() const noexcept      { return pitchChooser.get(); }
    QLSlotChooserComponent* getSlotChooser() const noexcept       { return slotChooser.get(); }
    /** 0 left, 1 right. */
    QLVUMeterComponent* getMeter (int channel) const noexcept;

    /** The five big buttons. */
    enum BigButton { loadButton = 0, clearButton, recallButton, flipButton, reverseButton, numBigButtons };
    QLInterfaceButton* getBigButton (BigButton which) const noexcept;
    /** The playback strip's label with that text ("LOOP START", "MODE", ...), or null. */
    juce::Label* findStripLabel (const juce::String& text) const;

    const juce::String& getSoundName() const noexcept  { return soundName; }
    /** The fade-out time in parameter units, drawn by the overview. */
    juce::Value& getFadeValue() noexcept               { return fadeValue; }
    const juce::ValueTree& getOverviewPrefs() const noexcept  { return overviewPrefs; }

    /** Where the sound's name is drawn, and the three framed sections, in panel pixels (from the
        last layout). */
    juce::Rectangle<int> getTitleArea() const;
    enum Section { ampSection = 0, pitchWheelSection, tuningSection };
    juce::Rectangle<int> getSectionArea (Section which) const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

protected:
    /** Hands the time-stretch and pitch-stretch envelopes to the slot's synthesiser (nothing
        when the layer has none). */
    virtual void applyStretchEnvelopes (const QLEnvelope& timeEnvelope, const QLEnvelope& pitchEnvelope);

private:
    void timerCallback() override;

    void createButtons (juce::Value& currentSlot);
    void createParameterControls();
    void createOverview();
    void createStripLabels();
    void createEnvelopeEditors();
    void createEnvelopeLabels();
    void createHolders();
    void buildLayout();

    void envelopeEdited (EnvelopeEditor which);
    void restoreEditor (EnvelopeEditor which, const juce::ValueTree& state, bool notify);
    void selectEnvelopePage (int index, bool timed, const juce::String& prefix);
    void markersMoved (float start, float end);
    void zoomChanged (float start, float end);
    void wheelZoom (float position, float delta);
    void clearSoundEnvelopes();
    void recallSound();
    void drawSectionPanel (juce::Graphics& g, const QLFlexNode* node, const juce::String& title) const;

    juce::ApplicationCommandManager* commandManager = nullptr;
    juce::ValueTree overviewPrefs { "ovprefs" };
    juce::Value fadeValue;
    juce::String soundName;
    juce::ReferenceCountedObjectPtr<FTFont> nameFont;
    QLAnimatableJuggler<juce::Component>::Ptr juggler;

    LoadCallback loadCallback;
    ClearCallback clearCallback;
    RecallCallback recallCallback;
    SpareCallback spareCallbackOne, spareCallbackTwo;

    std::array<std::unique_ptr<QLInterfaceButton>, numBigButtons> bigButtons;
    std::unique_ptr<QLSlotChooserComponent> slotChooser;

    std::unique_ptr<QLSamplerSlider> attackSlider, decaySlider, sustainSlider, holdSlider, releaseSlider;
    std::unique_ptr<QLTextSelector> lowNoteSelector, highNoteSelector, rootNoteSelector;
    std::unique_ptr<QLSamplerSlider> loopStartKnob, loopStopKnob, loopXfadeKnob;
    std::unique_ptr<QLSamplerIconButton> hqButton;
    std::unique_ptr<QLSimpleLookupSlider> loopTypeSlider;
    std::unique_ptr<QLSamplerSlider> delayKnob, startKnob, stopKnob, zoomStartSlider, zoomStopSlider, fadeKnob;
    std::unique_ptr<QLTextSelector> voicesSelector;
    std::unique_ptr<QLPitchChoiceComponent> pitchChooser;
    std::unique_ptr<QLSamplerSlider> octaveKnob, semitoneKnob, centsKnob, octaveRatioKnob, livePitchSlider, gainSlider;

    std::vector<std::unique_ptr<juce::Label>> stripLabels;

    std::unique_ptr<QLOverviewComponent> overview;
    QLOverviewContainer* overviewContainer = nullptr;   // owned by the overview viewport
    std::unique_ptr<QLOverviewContainer> pendingContainer;   // until the viewport takes it
    std::unique_ptr<QLSamplerOverviewBG> overviewBackground;
    std::unique_ptr<QLSamplerOverviewVP> overviewViewport;

    std::unique_ptr<QLEnvelopeHolder> envelopeHolder;
    std::array<std::unique_ptr<QLEnvelopeComponent>, numEnvelopeEditors> editors;
    std::unique_ptr<QLWaveformEnvelopeHolder> waveformEnvelopeHolder;
    std::unique_ptr<QLHideEnvelopeLabel> hideLabel;
    std::vector<std::unique_ptr<QLEnvelopeLabel>> envelopeLabels;
    std::unique_ptr<ModulationComponentHolder> modulationHolder;
    std::unique_ptr<QLXtraComponentHolder> xtraHolder;
    std::unique_ptr<QLSamplerModulationComponent> modulationComponent;

    std::unique_ptr<QLVUMeterComponent> leftMeter, rightMeter;
    std::unique_ptr<QLYogaResizableLayoutBar> columnBar, overviewBar, modulationBar;

    std::unique_ptr<ValueCallback> loopTypeCallback, fadeCallback, startCallback, stopCallback,
                                   loopStartCallback, loopStopCallback, zoomStartCallback, zoomStopCallback;

    QLFlexNode* root = nullptr;
    QLFlexNode* titleNode = nullptr;
    QLFlexNode* leftColumnNode = nullptr;
    QLFlexNode* envelopeRowNode = nullptr;
    QLFlexNode* pitchChoiceNode = nullptr;
    QLFlexNode* tuningNode = nullptr;
    QLFlexNode* extraRowNode = nullptr;
    QLFlexNode* rightColumnNode = nullptr;
    QLFlexNode* modulationAreaNode = nullptr;

    std::vector<boost::signals2::scoped_connection> connections;
    boost::signals2::scoped_connection loadConnection, recallConnection;

    JUCE_DECLARE_NON_COPYABLE (QLSoundControlsComponent)
};
