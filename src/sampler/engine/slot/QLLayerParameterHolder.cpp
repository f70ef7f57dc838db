/*
 * Holds one layer's parameters and moves changes between the message thread and the audio side. A
 * change made on the message thread goes into the control queue; on the audio side it is written
 * to the audio tree and the effect units at once and recorded in a fifo, from which the message
 * thread later updates the effect tree. Envelope curves reach the audio side through hand-offs
 * that it commits and the message thread collects. The rest prepares and runs the effect chain,
 * LFOs and meters, applies envelope modulation, and passes plug-in and sound queries on to the
 * objects that answer them.
 */
#include "sampler/engine/slot/QLLayerParameterHolder.h"

#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/fx/chain/QLSoundParams.h"
#include "platform/text/QLUTF8Text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
/** The change-queue storages of layers that went, zeroed again where they were written, for the
    next layers made: a restore replaces the layers of its slots by the handful, and each storage
    is 2.6 MB that calloc would map and the system clear anew. A few are kept; never destroyed, as
    layers may still go while the program's statics are destroyed. */
struct ChangeStoragePool
{
    static constexpr size_t maxKept = 8;
    std::mutex lock;
    std::vector<LayerParameterChange*> kept;
};

ChangeStoragePool& changeStoragePool()
{
    static auto* pool = new ChangeStoragePool();
    return *pool;
}

// `capacity` counts only for a fresh storage: a pooled one is handed out as it is, so every caller
// must ask for the same capacity, as the constructor does with `changeQueueCapacity`.
LayerParameterChange* takeChangeStorage (size_t capacity)
{
    {
        auto& pool = changeStoragePool();
        const std::lock_guard<std::mutex> hold (pool.lock);
        if (! pool.kept.empty())
        {
            auto* storage = pool.kept.back();
            pool.kept.pop_back();
            return storage;
        }
    }
    return static_cast<LayerParameterChange*> (std::calloc (capacity, sizeof (LayerParameterChange)));
}

/** written: how many records from the start were written (the queue fills its storage in order). */
void returnChangeStorage (LayerParameterChange* storage, size_t written)
{
    if (storage == nullptr)
        return;
    // Only the written part is cleared, before the lock is taken; the rest is still zero from
    // calloc, so the next layer gets a storage zeroed throughout. After 3 records that means 3 *
    // sizeof (LayerParameterChange) bytes.
    std::memset (static_cast<void*> (storage), 0, written * sizeof (LayerParameterChange));
    {
        auto& pool = changeStoragePool();
        const std::lock_guard<std::mutex> hold (pool.lock);
        if (pool.kept.size() < ChangeStoragePool::maxKept)
        {
            pool.kept.push_back (storage);
            return;
        }
    }
    std::free (storage);
}

const char* const layerTimedEnvelopeNames[] = { "tseamp", "tsepan", "tsepitch", "tselpf", "tsehpf", "tsedoppler",
                                                "tsedirection", "tsetimelinea", "tsetimelineb" };
}

juce::String QLLayerParameterHolder::getDefaultLfoCurveText()
{
    // The envelope editor writes its tensions as doubles of floats, hence the twenty decimals of
    // the first four; the last point was written by hand.
    struct Point { const char* x; const char* y; double ts; bool exact; };
    const Point points[] = { { "0", "0", 0.85f, true }, { "0.25", "0.5", -0.85f, true }, { "0.5", "1", 0.85f, true },
                             { "0.75", "0.5", 0.85f, true }, { "1", "0", -0.85, false } };

    juce::XmlElement envelopes ("envelopes");
    envelopes.setAttribute ("version", 1);
    for (const auto& p : points)
    {
        auto* point = envelopes.createNewChildElement ("envpoint");
        point->setAttribute ("x", p.x);
        point->setAttribute ("y", p.y);
        point->setAttribute ("ts", p.exact ? juce::String (p.ts, 20) : juce::String ("-0.85"));
    }
    return envelopes.toString();
}

// The order matters: the effect chain comes first, since the default trees and the id lookup are
// read from it, and the trees come before the cached value that binds to one of them.
QLLayerParameterHolder::QLLayerParameterHolder (int index, QLSynthesiser* ownerSynth, QLSamplerControlQueue* queue)
    : slotIndex (index), owner (ownerSynth),
      controlQueue (queue != nullptr ? *queue : QLSamplerControlQueue::getInstance())
{
    for (const auto* name : layerTimedEnvelopeNames)
    {
        auto& slot = timedEnvelopes[name];
        if (std::strcmp (name, "tsedoppler") == 0)
            slot.range = 8;
    }

    modSettings.setProperty ("layer", slotIndex, nullptr);
    modulation = std::make_unique<QLModulationHandler> (modSettings);
    effects = std::make_unique<QLSamplerFX>();

    // Every new layer starts from the same trees: made once, from the first layer's new chain,
    // and copied for each layer after (making them names each of the table's ids again).
    struct DefaultTrees
    {
        juce::ValueTree effect, audio;
    };
    static const DefaultTrees defaults = [] (const QLSamplerFX& chain)
    {
        DefaultTrees made;
        chain.createParamsTree (made.effect);
        // The tree holds every layer parameter of the table, also those no unit of the chain
        // holds (the processor reads and writes some of them on the tree itself).
        for (int i = 0; i < getNumSamplerParameters(); ++i)
        {
            const auto& row = getSamplerParameterTable()[i];
            const juce::Identifier name (row.id.c_str());
            if (! made.effect.hasProperty (name))
                made.effect.setProperty (name, (double) samplerParameterToNormalised (row, row.defaultValue), nullptr);
        }
        for (const auto* name : layerTimedEnvelopeNames)
        {
            const juce::String prefix (name);
            made.effect.setProperty (prefix + "loop", false, nullptr);
            made.effect.setProperty (prefix + "duration", 5, nullptr);
        }
        made.effect.setProperty ("tsepitchrange", 0, nullptr);
        // The same 8 as the range given to the `tsedoppler` slot above, so that tree and slot
        // start out agreeing.
        made.effect.setProperty ("tsedopplerrange", 8, nullptr);

        // Copied before the curve texts are added, so the audio tree starts without `lfoone` and
        // `lfotwo`.
        made.audio = made.effect.createCopy();

        const auto curve = getDefaultLfoCurveText();
        made.effect.setProperty ("lfoone", curve, nullptr);
        made.effect.setProperty ("lfotwo", curve, nullptr);
        return made;
    } (*effects);

    // ValueTree handles share their node; without createCopy all layers would write into the same
    // defaults.
    effectTree = defaults.effect.createCopy();
    audioTree = defaults.audio.createCopy();

    idLookup = effects->getIdsByHash();

    for (int i = 0; i < 8; ++i)
        meterOutputTable[i] = meterOutputs + i;

    loadHistoryDepth = 0;
    secondValue = false;
    hasSoundValue = false;

    // Bound to this very tree node, so the effect tree must later be filled in place, as
    // copyStateFrom does, and not assigned anew.
    releaseTrigger.referTo (effectTree, "layer_reltrigger", nullptr);

    // Zeroed, so that a record is never read with stale text.
    changes = takeChangeStorage ((size_t) changeQueueCapacity);

    // Made here, on the message thread: other threads take references to post their changes.
    const juce::WeakReference<QLLayerParameterHolder> madeHere (this);
    juce::ignoreUnused (madeHere);
}

QLLayerParameterHolder::~QLLayerParameterHolder()
{
    // No update may run once teardown starts, as handleAsyncUpdate reads `changes` and the effect
    // chain.
    cancelPendingUpdate();
    // Calls still queued by setParameter and setHasSoundValue find a null reference from here on
    // and do nothing.
    masterReference.clear();
    returnChangeStorage (changes, (size_t) changesWritten.load());
    effects.reset();
    modulation.reset();
}

//==============================================================================
void QLLayerParameterHolder::setParameter (const juce::String& id, float value, bool notify, bool immediate)
{
    if (id.isEmpty())
        return;

    static const juce::String spanX ("layer_spanx"), spanY ("layer_spany"), spanRadius ("layer_spanradius"),
                              spanTheta ("layer_spantheta");
    // The position is also kept as radius and angle: a new x or y sends those two first, then
    // carries on below so that the coordinate itself is set like any other parameter.
    if (id == spanX || id == spanY)
    {
        const bool isX = id == spanX;
        float x = getRawParameterValue (spanX), y = getRawParameterValue (spanY);
        if ((isX ? x : y) == value)
            return;

        (isX ? x : y) = value;
        // x and y run from 0 to 1 with the centre at 0.5. For x = 1, y = 0.5, u is 1 and v is 0,
        // so the radius is 1 and theta pi / 2. In a corner the length of about 1.41 is limited to
        // 1.
        const float u = 2.0f * x - 1.0f, v = 2.0f * y - 1.0f;
        const float radius = juce::jlimit (0.0f, 1.0f, std::sqrt (u * u + v * v));
        const float phi = std::atan2 (v, u);
        // Angles count clockwise from v = 1. For x = 0, y = 0.25, phi is about -2.68 and theta
        // 4.25, which the wrap below turns into -2.03.
        double theta = juce::MathConstants<double>::halfPi - (double) phi;
        // Rounded to float, straight behind lands just above pi and wraps to -pi.
        if ((double) (float) theta > juce::MathConstants<double>::pi)
            theta -= juce::MathConstants<double>::twoPi;

        setParameter (spanRadius, radius, true, immediate);
        setParameter (spanTheta, samplerParameterToNormalised (findSamplerParameterInfo (spanTheta), (float) theta), true, immediate);
    }

    if (QLSamplerAudioRole::isActive())
    {
        applyImmediately (id, value, notify);
        return;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Only the audio side writes the audio tree and feeds the change queue.
        jassert (! immediate);
        // The queue carries the id as its hash; setParameterByHash finds the text again through
        // `idLookup`, and an unknown hash becomes the empty id that setParameter ignores.
        controlQueue.push ({ (int32_t) slotIndex, (int32_t) id.hashCode(), value, notify ? 1 : 0 });
        return;
    }

    // Another thread (the loader, say): the change goes the message thread's way.
    juce::WeakReference<QLLayerParameterHolder> self (this);
    juce::MessageManager::callAsync ([self, id, value, notify]
    {
        if (auto* holder = self.get())
            holder->setParameter (id, value, notify, false);
    });
}

void QLLayerParameterHolder::setParameterByHash (int idHash, float value, bool notify, bool immediate)
{
    const auto found = idLookup.find (idHash);
    static const juce::String none;
    setParameter (found != idLookup.end() ? found->second : none, value, notify, immediate);
}

void QLLayerParameterHolder::applyImmediately (const juce::String& id, float value, bool notify)
{
    const auto* name = effects->findIdentifier (id);
    if (name != nullptr)
        audioTree.setProperty (*name, (double) value, nullptr);
    else
        audioTree.setProperty (id, (double) value, nullptr);
    pushChange (id, value, notify);
    // A table id that no unit holds lives on the trees alone.
    if (name != nullptr)
        effects->setParameter (id, value);
    // Triggers that come before the message thread has run merge into one handleAsyncUpdate, which
    // then reads the whole batch.
    triggerAsyncUpdate();
}

void QLLayerParameterHolder::pushChange (const juce::String& id, float value, bool notify)
{
    if (changeFifo.getFreeSpace() == 0)
    {
        // The audio thread never waits: this change reaches the effect tree through the
        // resynchronisation that the count asks of the message thread.
        ++droppedChanges;
        jassertfalse;
        return;
    }

    const auto scope = changeFifo.write (1);
    const int index = scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2;
    auto& record = changes[index];
    // `changesWritten` is the highest index used so far plus one; when the fifo wraps round to
    // index 0 it stays where it is. The destructor clears only that far.
    if (index >= changesWritten.load (std::memory_order_relaxed))
        changesWritten.store (index + 1, std::memory_order_relaxed);
    id.copyToUTF8 (record.id, sizeof (record.id));
    record.value = value;
    record.notify = notify ? 1 : 0;
}

void QLLayerParameterHolder::handleAsyncUpdate()
{
    // The scope gives its records back to the fifo only at the end of the method, so the audio
    // side cannot overwrite one while it is being delivered.
    const auto scope = changeFifo.read (changeFifo.getNumReady());
    auto deliver = [this] (const LayerParameterChange& record)
    {
        const auto id = QLUTF8Text::toString (record.id);
        effectTree.setProperty (id, (double) record.value, nullptr);
        if (record.notify != 0)
            parameterChanged (id);
    };

    // Records that wrapped round the end of the storage come as a second block; delivering the
    // blocks in this order lets the latest of several changes to one id win.
    for (int i = 0; i < scope.blockSize1; ++i)  deliver (changes[scope.startIndex1 + i]);
    for (int i = 0; i < scope.blockSize2; ++i)  deliver (changes[scope.startIndex2 + i]);

    // The exchange takes and zeroes the count in one step, so a drop that happens meanwhile is
    // kept for the next update.
    if (droppedChanges.exchange (0) > 0)
        resynchroniseEffectTree();

    collectReplacedEnvelopes();
}

// Belongs to the audio side. While a hand-off still has a replaced curve parked, its new curve is
// not taken but stays pending for a later call, after collectReplacedEnvelopes has run.
void QLLayerParameterHolder::commitPendingEnvelopes() noexcept
{
    for (int i = 0; i < numCurveHolders; ++i)
        pendingCurves[i].commit (curves[i]);
    for (auto& entry : timedEnvelopes)
        entry.second.pending.commit (entry.second.current);
}

void QLLayerParameterHolder::collectReplacedEnvelopes()
{
    for (auto& p : pendingCurves)
        p.collect();
    for (auto& entry : timedEnvelopes)
        entry.second.pending.collect();
}

QLLayerParameterHolder::TimedEnvelopeSlot* QLLayerParameterHolder::findTimedEnvelope (const std::string& name) noexcept
{
    const auto found = timedEnvelopes.find (name);
    return found != timedEnvelopes.end() ? &found->second : nullptr;
}

// A dropped record leaves no trace of its id, so each property that a unit holds is compared with
// the unit's current value and repaired where it differs. Listeners are told each time, as the
// record's notify flag is lost too.
void QLLayerParameterHolder::resynchroniseEffectTree()
{
    for (int i = 0; i < effectTree.getNumProperties(); ++i)
    {
        const auto name = effectTree.getPropertyName (i);
        const auto id = name.toString();
        if (! effects->containsParameter (id))
            continue;

        const float value = effects->getParameterNormalised (id);
        if (std::abs ((double) effectTree[name] - (double) value) > 1.0e-6)
        {
            effectTree.setProperty (name, (double) value, nullptr);
            parameterChanged (id);
        }
    }
}

float QLLayerParameterHolder::getParameterValue (const juce::String& id) const
{
    return effects->getParameterNormalised (id);
}

float QLLayerParameterHolder::getRawParameterValue (const juce::String& id) const
{
    return effects->getParameterValue (id);
}

bool QLLayerParameterHolder::containsParameter (const juce::String& id) const
{
    return effects != nullptr && effects->containsParameter (id);
}

QLSamplerProcessor* QLLayerParameterHolder::getLayerProcessor() const
{
    return effects != nullptr ? effects->getSoundParams() : nullptr;
}

QLSamplerProcessor* QLLayerParameterHolder::getProcessor (const juce::String& effectName) const
{
    return effects->getProcessorByName (effectName);
}

float QLLayerParameterHolder::getEffectMeterLevel (const juce::String& effectName, int index) const
{
    return effects->getMeterOutput (effectName, index);
}

float QLLayerParameterHolder::getMeterLevel (int channel) const noexcept
{
    return channel == 0 || channel == 1 ? meterOutputs[channel] : 0.0f;
}

// Writes straight into the units, past the control queue, the fifo and parameterChanged;
// properties that no unit holds are skipped.
void QLLayerParameterHolder::applyTreeToEffects()
{
    for (int i = 0; i < effectTree.getNumProperties(); ++i)
    {
        const auto name = effectTree.getPropertyName (i);
        if (effects->containsParameter (name.toString()))
            effects->setParameter (name.toString(), (float) effectTree[name]);
    }
}

void QLLayerParameterHolder::copyStateFrom (const QLLayerParameterHolder& source)
{
    // The trees are filled in place, so this layer keeps its own nodes and whatever is bound to
    // them.
    effectTree.copyPropertiesAndChildrenFrom (source.effectTree, nullptr);
    audioTree.copyPropertiesAndChildrenFrom (source.audioTree, nullptr);
    miscTree.copyPropertiesAndChildrenFrom (source.miscTree, nullptr);
    modSettings.copyPropertiesAndChildrenFrom (source.modSettings, nullptr);
    applyTreeToEffects();
}

void QLLayerParameterHolder::setFxOrder (const juce::ValueTree& order)
{
    // Removing an absent child does nothing, so the first call works as well. The order must be of
    // type `fxorder` to be found here next time, and must have no other parent, as a ValueTree
    // node belongs to one tree.
    miscTree.removeChild (miscTree.getChildWithName ("fxorder"), nullptr);
    miscTree.appendChild (order, nullptr);
    effects->setEffectOrder (order);
}

juce::ValueTree QLLayerParameterHolder::getPluginState() const
{
    juce::ValueTree tree;
    effects->createPluginParamsTree (tree);
    return tree;
}

void QLLayerParameterHolder::setPluginState (const juce::ValueTree& state)  { effects->restorePluginParams (state); }

//==============================================================================
QLModulationHandler::Table& QLLayerParameterHolder::getModulationTable()
{
    jassert (modulation != nullptr);
    // Waiting updates are applied first so that the caller sees them; applyEnvelopeModulation and
    // prepareToPlay read the table without this step.
    modulation->drainUpdates();
    return modulation->getTable();
}

bool QLLayerParameterHolder::isModulationActive() const noexcept
{
    return modulation != nullptr && modulation->isActive();
}

void QLLayerParameterHolder::applyEnvelopeModulation (const std::shared_ptr<QLEnvelope>& curve, bool off, int source,
                                                      float position)
{
    if (curve == nullptr || off)
        return;

    auto& table = modulation->getTable();
    const auto found = table.find (source);
    if (found == table.end())
        return;

    for (auto& entry : found->second->routings)
    {
        const auto& s = entry.second;
        if (! s.on || s.dest.empty())
            continue;

        float v = curve->getValueAt (position);
        if (s.invert)
            v = 1.0f - v;
        // Scales 0 to 1 onto the routing's range: min 0.2, max 0.8 and v 0.25 give 0.35, or 0.65
        // when inverted. A min above max turns the direction round.
        const auto out = (float) (s.min + (s.max - s.min) * (double) v);
        setParameter (QLUTF8Text::toString (s.dest.c_str()), out, true, false);
    }
}

void QLLayerParameterHolder::applyEnvelopeOneModulation (float position)
{
    applyEnvelopeModulation (curves[envelopeOneCurve], envOneOff, 131, position);
}

void QLLayerParameterHolder::applyEnvelopeTwoModulation (float position)
{
    applyEnvelopeModulation (curves[envelopeTwoCurve], envTwoOff, 132, position);
}

//==============================================================================
void QLLayerParameterHolder::prepareToPlay (double sampleRate, int blockSize)
{
    effects->prepareToPlay (sampleRate, blockSize);

    for (auto* clock : { &lfoOneClock, &lfoTwoClock })
    {
        clock->samples = 0;
        clock->sampleRate = (float) sampleRate;
    }

    // The time step is one block: 512 samples at 48000 Hz give about 0.0107 s, so a rate of 2 sets
    // a phase increment of about 0.0213. A sample rate of 0 gives a step of 0 instead of a
    // division by zero.
    const float timeStep = sampleRate > 0.0 ? (float) (blockSize / sampleRate) : 0.0f;
    for (auto& unit : randomUnits)
    {
        unit.blockSize = blockSize;
        unit.sampleRate = (float) sampleRate;
        unit.lfo.setTimeStep (timeStep);
        unit.lfo.reset();
        unit.lfo.setDepth (unit.depth);
        unit.lfo.setShape (unit.shape);
        unit.lfo.setPhaseIncrement (unit.rate * timeStep);
        // The ramp is given the block rate instead of the sample rate, here 48000 / 512 = 93.75
        // steps a second, so its length in seconds holds when it advances once per block.
        unit.output.reset (blockSize > 0 ? sampleRate / blockSize : 0.0, unit.rampSeconds);
    }

    for (auto& unit : lfoUnits)
    {
        unit.random.setSeedRandomly();
        unit.blockSeconds = timeStep;
        unit.lfo.reset();
        unit.lfo.setDepth (1.0f);
        unit.lfo.setShape (unit.shape);
        unit.lfo.setPhaseIncrement (unit.rate * unit.blockSeconds);
    }

    meters.clear();
    meters.addMeter (0, 4, false, 1.0f, (float) (int) sampleRate);
    meters.addMeter (1, 5, false, 1.0f, (float) (int) sampleRate);
    meters.setOutputs (meterOutputTable, 8);
    meterInputs[0] = meterInputs[1] = 0.0f;

    // Both ends belong to the range. The smoothers of these sources are reset so that playback
    // does not start by gliding from values of the last run.
    for (auto& entry : modulation->getTable())
        if (entry.first >= 500 && entry.first <= 564)
            for (auto& routing : entry.second->routings)
                routing.second.valueSmoother.resetState();
}

void QLLayerParameterHolder::processEffects (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext,
                                             bool measure)
{
    static const juce::Identifier masterFx ("layer_masterfx");
    // A missing property counts as 1, so the chain runs unless it has been switched off; bypassed,
    // the buffer passes unchanged and can still be metered.
    if ((double) audioTree.getProperty (masterFx, 1.0) > 0.5)
        effects->process (buffer, midi, playContext);

    if (! measure)
    {
        // The meters are still fed zeros and decayed, so that an earlier level falls instead of
        // standing still.
        updateMetersWithSilence (buffer.getNumSamples());
        return;
    }

    for (int c = 0; c < 2; ++c)
        meterInputs[c] = c < buffer.getNumChannels() ? buffer.getMagnitude (c, 0, buffer.getNumSamples()) : 0.0f;
    meters.update (meterInputs);
    meters.decay (buffer.getNumSamples());
}

void QLLayerParameterHolder::updateMetersWithSilence (int numSamples)
{
    meterInputs[0] = meterInputs[1] = 0.0f;
    meters.update (meterInputs);
    meters.decay (numSamples);
}

//==============================================================================
void QLLayerParameterHolder::closePluginEditors (bool clearVisibility)
{
    // Plug-in editors are components, so this method and the ones that follow belong to the
    // message thread; the assertion checks it where assertions are on.
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto& name : QLSamplerFX::getPluginEffectNames())
        effects->closePluginEditor (name, clearVisibility);
}

void QLLayerParameterHolder::restorePluginEditors (juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto& name : QLSamplerFX::getPluginEffectNames())
        effects->showPluginEditorIfVisible (name, parent);
}

void QLLayerParameterHolder::showActivePluginEditors (juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    effects->attachActivePluginEditors (parent);
}

void QLLayerParameterHolder::arrangePluginEditors (juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    effects->tilePluginEditors (parent);
}

void QLLayerParameterHolder::unloadPlugin (const juce::String& effectName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    effects->unloadPlugin (effectName);
}

juce::String QLLayerParameterHolder::loadPlugin (const juce::String& effectName, const juce::String& format,
                                                 const juce::String& uniqueId, juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return effects->loadPlugin (effectName, format, uniqueId, parent);
}

//==============================================================================
void QLLayerParameterHolder::selectCurrentNoteSound()
{
    if (owner != nullptr)
        owner->selectCurrentNoteSound();
}

bool QLLayerParameterHolder::hasLoadedSound() const
{
    return owner != nullptr && owner->hasSound();
}

bool QLLayerParameterHolder::hasSoundEntries() const
{
    return owner != nullptr && owner->hasSoundEntries();
}

void QLLayerParameterHolder::setHasSoundValue (int hasSound)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        hasSoundValue = hasSound;
        return;
    }

    juce::WeakReference<QLLayerParameterHolder> self (this);
    juce::MessageManager::callAsync ([self, hasSound]
    {
        if (auto* holder = self.get())
            holder->hasSoundValue = hasSound;
    });
}

void QLLayerParameterHolder::increaseLoadHistory()  { loadHistoryDepth = (int) loadHistoryDepth.getValue() + 1; }
void QLLayerParameterHolder::decreaseLoadHistory()  { loadHistoryDepth = (int) loadHistoryDepth.getValue() - 1; }

//==============================================================================
juce::var QLLayerParameterHolder::createEnvelopeTable (const juce::ValueTree& source, int size, float start)
{
    // Turns envelope points into a table of values from 0 to 1. Without `twostate` the segments
    // are quadratic curves and the table holds 1 - y; with it, y itself is held from point to
    // point. Points are taken in child order, which is expected to ascend in x.
    jassert (source.hasType ("envelopes"));
    const auto envelopes = source.createCopy();

    juce::Array<juce::var> table;
    table.ensureStorageAllocated (juce::jmax (0, size));
    auto append = [&table] (double v) { table.add (juce::jlimit (0.0, 1.0, v)); };

    struct Point { float x, y, ts; };
    std::vector<Point> points;
    points.reserve ((size_t) envelopes.getNumChildren());
    // The points come from stored text: a position off the envelope or a value that is no number
    // would send the table's indices out of range.
    auto number = [] (const juce::var& v) { const auto f = (float) (double) v; return std::isfinite (f) ? f : 0.0f; };
    for (const auto& child : envelopes)
        if (child.hasType ("envpoint"))
            points.push_back ({ juce::jlimit (0.0f, 1.0f, number (child.getProperty ("x", 0.0))), number (child.getProperty ("y", 0.0)),
                                number (child.getProperty ("ts", 0.0)) });

    if ((bool) envelopes.getProperty ("twostate", false))
    {
        // `start` holds until the first point is reached and each point's y until the next; the
        // last one fills the tail.
        float prev = start;
        int i = 0;
        for (const auto& p : points)
        {
            const float o = p.x * (float) size;
            while (o > (float) i && table.size() < size - 1)
            {
                append (prev);
                ++i;
            }
            prev = p.y;
            append (prev);
            i = (int) o;
        }
        while (table.size() < size)
            append (prev);
        return table;
    }

    if (points.empty())
    {
        while (table.size() < size)
            table.add (1.0);
        return table;
    }

    double t = 0.0, l = 0.0;
    size_t first = 0;
    // A point at x = 0 is itself the start of the first segment. Otherwise `start` stands in for
    // it, read on the same scale as y and written as 1 - start.
    if (points.front().x <= 0.0f)
    {
        t = points.front().y * 100.0;
        l = points.front().x * (double) size;
        first = 1;
    }
    else
    {
        append (1.0 - start);
        t = start * 100.0;
        l = 0.0;
    }

    for (size_t k = first; k < points.size() && table.size() < size; ++k)
    {
        const auto& p = points[k];
        const double m = p.x * (double) size;
        const double v = p.y * 100.0;
        const double s = v > t ? -1.0 : 1.0;
        // The tension places the middle control point between the two ends. Rising from 0 to 100
        // with ts 0.85 gives L = 0.075 and M = 92.5; falling from 100 to 0 gives L = 0.925 and
        // again M = 92.5, so the sign in `s` makes positive tension pull towards the larger y both
        // ways. With ts 0, M is halfway and the segment is straight.
        const double L = juce::jlimit (0.0, 1.0, (s * p.ts + 1.0) / 2.0);
        const double M = v + (t - v) * L;

        for (int B = (int) l; (double) B < m && table.size() < size; ++B)
        {
            // Two points at the same x would divide by zero below.
            if (l != m)
            {
                const double D = ((double) B - l) / (m - l);
                // A quadratic Bezier from t to v with M as its control point. With size 4, points
                // (0, 0) and (1, 1) and no tension, E runs 0, 25, 50, 75 and the table gets 1,
                // 0.75, 0.5, 0.25.
                const double E = (1.0 - D) * (1.0 - D) * t + 2.0 * D * (1.0 - D) * M + D * D * v;
                if (std::isnan (E))
                    jassertfalse;
                append ((100.0 - E) / 100.0);
            }
            else
            {
                append ((100.0 - v) / 100.0);
            }
        }

        l = m;
        t = v;
    }

    while (table.size() < size)
        append ((100.0 - t) / 100.0);
    return table;
}

void QLLayerParameterHolder::moveEffectEditors (juce::Point<int> offset)
{
    // These names are written out, while closePluginEditors and restorePluginEditors take theirs
    // from getPluginEffectNames; a new plug-in unit has to be added here too.
    for (const char* name : { "plugina", "pluginb", "pluginc", "plugind" })
        effects->movePluginEditorBy (name, offset);
}

std::pair<bool, juce::String> QLLayerParameterHolder::learnPluginMacro (const juce::String& parameterId)
{
    return effects->learnPluginMacro (parameterId);
}
