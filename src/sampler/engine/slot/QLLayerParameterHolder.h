#pragma once

#include "QLJuce.h"
#include "sampler/engine/slot/LoadSampleMessage.h"
#include "sampler/engine/slot/QLEnvelopeHandOff.h"
#include "sampler/engine/slot/QLModulationHandler.h"
#include "sampler/fx/dsp/SamplerLfo.h"
#include "sampler/fx/dsp/VUMeterBank.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <string>

class QLEnvelope;
class QLSamplerControlQueue;
class QLSamplerFX;
class QLSamplerProcessor;
class QLSamplerVoice;
class QLSynthesiser;

/** One parameter change on its way from the audio thread to the message thread. */
struct LayerParameterChange
{
    /** UTF-8, NUL-terminated; longer ids are cut to 511 bytes. */
    char id[512];
    float value;
    int notify;
};

/**
    The parameter set of one sampler slot: its effect chain, its modulation routing, the trees
    that hold its parameter values, the modulation units and meters the block processing drives,
    and the hand-over of parameter changes between the message thread and the audio thread.

    Values are the normalised 0..1 of the parameter table, addressed by id. The message thread
    changes a parameter through the sampler's control queue (the deferred path); the audio side
    applies it (the immediate path: the audio tree, the chain, and a record in the change queue)
    and the message thread then brings the effect tree up to date and notifies
    (handleAsyncUpdate). Only a thread in the sampler's audio role takes the immediate path;
    other threads hand their changes to the message thread.
*/
class QLLayerParameterHolder : public juce::AudioPlayHead,
                               public juce::AsyncUpdater
{
public:
    /** The queue is the one of the processor that owns the slot; a slot made on its own (no
        processor) uses the shared queue of such slots. */
    QLLayerParameterHolder (int slotIndex, QLSynthesiser* owner, QLSamplerControlQueue* queue = nullptr);
    ~QLLayerParameterHolder() override;

    juce::Optional<PositionInfo> getPosition() const override  { return {}; }
    bool canControlTransport() override  { return false; }
    void transportPlay (bool) override {}
    void transportRecord (bool) override {}
    void transportRewind() override {}

    void handleAsyncUpdate() override;

    //==============================================================================
    void setParameter (const juce::String& id, float value, bool notify, bool immediate);
    void setParameterByHash (int idHash, float value, bool notify, bool immediate);
    float getParameterValue (const juce::String& id) const;
    float getRawParameterValue (const juce::String& id) const;
    bool containsParameter (const juce::String& id) const;
    QLSamplerProcessor* getLayerProcessor() const;
    QLSamplerProcessor* getProcessor (const juce::String& effectName) const;
    float getEffectMeterLevel (const juce::String& effectName, int index) const;
    float getMeterLevel (int channel) const noexcept;
    void applyTreeToEffects();
    void copyStateFrom (const QLLayerParameterHolder& source);
    void setFxOrder (const juce::ValueTree& order);
    juce::ValueTree getPluginState() const;
    void setPluginState (const juce::ValueTree& state);

    //==============================================================================
    QLModulationHandler::Table& getModulationTable();
    bool isModulationActive() const noexcept;
    QLModulationHandler* getModulationHandler() const noexcept  { return modulation.get(); }
    void applyEnvelopeOneModulation (float position);
    void applyEnvelopeTwoModulation (float position);

    //==============================================================================
    void prepareToPlay (double sampleRate, int blockSize);
    void processEffects (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext, bool measure);
    void updateMetersWithSilence (int numSamples);

    // Plug-in editors (message thread).
    void closePluginEditors (bool clearVisibility);
    void restorePluginEditors (juce::Component* parent);
    void showActivePluginEditors (juce::Component* parent);
    void arrangePluginEditors (juce::Component* parent);
    void unloadPlugin (const juce::String& effectName);
    juce::String loadPlugin (const juce::String& effectName, const juce::String& format, const juce::String& uniqueId,
                             juce::Component* parent);

    //==============================================================================
    void selectCurrentNoteSound();
    bool hasLoadedSound() const;
    /** False without a slot; else whether a sound of the slot keeps its own span entries
        (`QLSynthesiser::hasSoundEntries`), which lock the layer's offset controls. */
    bool hasSoundEntries() const;
    void increaseLoadHistory();
    void decreaseLoadHistory();

    static juce::var createEnvelopeTable (const juce::ValueTree& envelopes, int size, float start);
    /** The default drawn curve of "lfoone" and "lfotwo" (the envelope editor's XML text). */
    static juce::String getDefaultLfoCurveText();

    //==============================================================================
    // Modulation source units (sources 134..136 and 160..162).
    struct RandomModulationUnit
    {
        SamplerLfo lfo;
        juce::SmoothedValue<float> output;
        float depth = 1.0f, rate = 2.0f, sampleRate = 0.0f, rampSeconds = 0.0f;
        int shape = SamplerLfo::heldRandom, blockSize = 0;
    };

    struct LfoModulationUnit
    {
        float blockSeconds = 0.0f, rate = 10.0f;
        SamplerLfo lfo;
        int jitter = 0;
        juce::Random random;
        int shape = SamplerLfo::fallingRamp;
    };

    struct LfoClock
    {
        bool off = false;
        int samples = 0;
        float sampleRate = 0.0f;
    };

    /** A timed envelope: `current` is the audio side's, `pending` the message thread's
        replacement that the voices take over at the start of a block. */
    struct TimedEnvelopeSlot
    {
        std::shared_ptr<QLEnvelope> current;
        QLEnvelopeHandOff pending;
        bool off = true, loop = false, clock = false;
        float duration = 5.0f;
        int range = -1;
        bool flag = false;
    };

    juce::ValueTree effectTree, audioTree, miscTree { "misc" }, modSettings { "modsettings" };
    std::map<int, juce::String> idLookup;

    boost::signals2::signal<void (juce::String)> parameterChanged;
    boost::signals2::signal<void (const std::string&, float)> namedValue;
    boost::signals2::signal<void (const LoadSampleMessage&)> sampleLoad;
    boost::signals2::signal<void()> changed;

    const int slotIndex;

    /** The amplitude-over-sample and pitch-over-sample envelopes the voices read, besides the
        modulation curves. */
    enum CurveHolder { envelopeOneCurve = 0, envelopeTwoCurve, lfoOneCurve, lfoTwoCurve, sampleAmpCurve, samplePitchCurve,
                       numCurveHolders = 8 };
    std::shared_ptr<QLEnvelope> curves[numCurveHolders];

    RandomModulationUnit randomUnits[3];
    LfoModulationUnit lfoUnits[3];

    bool ampEnvOff = false, timedEnvOneOff = false, timedEnvTwoOff = false, pitchEnvOff = false,
         envOneOff = false, envTwoOff = false;
    LfoClock lfoOneClock, lfoTwoClock;
    QLEnvelopeHandOff pendingCurves[numCurveHolders];

    /** Audio thread: takes every posted curve over into its live holder (the curves and the
        timed envelopes); what they replace is freed on the message thread. */
    void commitPendingEnvelopes() noexcept;
    /** Message thread: frees the curves the audio side replaced. */
    void collectReplacedEnvelopes();

    /** The timed envelope of that name, or null; the map is fixed after construction. */
    TimedEnvelopeSlot* findTimedEnvelope (const std::string& name) noexcept;

    /** The voice that started last, for the playhead display. */
    std::atomic<QLSamplerVoice*> currentVoice { nullptr };
    /** Where the current voice stands in its sound (0..1), for the position display. */
    void setPlayheadPosition (float fraction) noexcept  { playhead.store (fraction); }
    float getPlayheadPosition() const noexcept           { return playhead.load(); }

    bool isReleaseTrigger() const  { return releaseTrigger.get(); }

    /** Set by the processor: false while another slot is soloed, and while "layer_mute" is on. */
    std::atomic<bool> audible { true }, muted { false };

    juce::Random random { juce::Time::currentTimeMillis() };
    std::map<std::string, TimedEnvelopeSlot> timedEnvelopes;

    juce::Value loadHistoryDepth, secondValue;
    /** Whether the slot holds audio, for the pages; set on the message thread (posted from
        elsewhere). */
    juce::Value hasSoundValue;
    void setHasSoundValue (int hasSound);

    /** Moves the open editor windows of the hosted effects "plugina" to "plugind" by the offset
        (message thread; the page calls it when it moves). */
    void moveEffectEditors (juce::Point<int> offset);
    /** Assigns the hosted effect's last-touched plug-in parameter to the macro the id names
        ("plugina_macro1" ...): (true, the effect's text), or (false, empty) in every other case.
        Message thread. */
    std::pair<bool, juce::String> learnPluginMacro (const juce::String& parameterId);
    juce::ValueTree loadHistory { "loadhistory" };
    juce::UndoManager undoManager;

    /** Changes the audio thread could not hand over because the change queue was full; the
        message thread then resynchronises the effect tree from the chain. */
    int getNumDroppedChanges() const noexcept  { return droppedChanges.load(); }
    int getNumPendingChanges() const noexcept  { return changeFifo.getNumReady(); }
    static constexpr int changeQueueCapacity = 5000;

    QLSamplerFX* getEffectChain() const noexcept  { return effects.get(); }
    QLSynthesiser* getOwner() const noexcept      { return owner; }
    /** Where the message thread's changes of this layer go: its processor's control queue. */
    QLSamplerControlQueue& getControlQueue() const noexcept  { return controlQueue; }

private:
    void applyImmediately (const juce::String& id, float value, bool notify);
    void pushChange (const juce::String& id, float value, bool notify);
    void resynchroniseEffectTree();
    void applyEnvelopeModulation (const std::shared_ptr<QLEnvelope>& curve, bool off, int source, float position);

    std::unique_ptr<QLModulationHandler> modulation;
    juce::CachedValue<bool> releaseTrigger;
    std::unique_ptr<QLSamplerFX> effects;

    juce::AbstractFifo changeFifo { changeQueueCapacity };
    LayerParameterChange* changes = nullptr;
    std::atomic<int> changesWritten { 0 };   // records written since the storage was zeroed, at most its size
    std::atomic<int> droppedChanges { 0 };

    VUMeterBank meters;
    float meterInputs[2] = { 0.0f, 0.0f };
    float meterOutputs[8] = {};
    float* meterOutputTable[8] = {};

    QLSynthesiser* owner = nullptr;
    QLSamplerControlQueue& controlQueue;
    std::atomic<float> playhead { 0.0f };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLLayerParameterHolder)
    JUCE_DECLARE_NON_COPYABLE (QLLayerParameterHolder)
};
