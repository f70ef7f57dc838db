/*
 * Turns incoming MIDI and control changes into the mixed output of a row of QLSynthesiser slots,
 * and looks after the sampler's loading, recordings and page. Parameter changes arrive as control
 * queue records, which processBlock applies before it handles MIDI, runs each slot's modulation
 * and renders. Loaded sounds come from the loader thread and are posted to the message thread,
 * which puts them into their slot and writes a backup. The slot array is shared between the two
 * sides, so changes to it and the whole slot part of a block hold slotLock. prepareToPlay has to
 * run before a block can sound, and again after slots are added or removed.
 */
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/processor/QLSamplerPageEditor.h"
#include "sampler/engine/processor/QLSamplerProcessorIds.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "protocol/codec/QLProtoCodec.h"
#include "sampler/engine/parameters/QLSamplerGainCurve.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/effectbase/QLScopedDenormalFlush.h"
#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/pages/window/QLSamplerMainPage.h"
#include "sampler/presets/recordings/QLSamplerDB.h"

#include "sampler.pb.h"
#include "sampler.ql.h"

#include <cmath>
#include <new>

using qlsamplerprocessor::ids;
using qlsamplerprocessor::isPlainNote;

namespace
{
// The "addrecording" hook is the sampler's, one per process: the processor made last owns it.
std::atomic<QLSamplerAudioProcessor*> samplerHookOwner { nullptr };

// The order matters: updateSlotModulation pairs entry i with modulation source 140 + i, so
// layer_rndoctave, entry 1, follows source 141. The last entry, index 8, is treated as a switch
// and gets 1.0 instead of the routing's amount.
const char* const randomParameters[] = { "layer_rndstart", "layer_rndoctave", "layer_rndsemi", "layer_rndcents", "layer_rndgain",
                                         "layer_rndpan", "layer_rnddelay", "layer_rndattack", "layer_rnddir" };
}

//==============================================================================
QLSamplerAudioProcessor::QLSamplerAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output #1", juce::AudioChannelSet::stereo(), true))
{
    setLatencySamples (0);

    loader = std::make_unique<QLSynthLoaderThread>();
    // The sink is called with slot, flag, notes and last in that order, while handleLoadedSound
    // takes notes, flag and slot, and receives last as its root.
    loader->sink = [this] (QLSharedAttributes request, QLSharedAudio audio, unsigned sampleRate, int slot, bool flag,
                           const juce::BigInteger& notes, int last)
    {
        handleLoadedSound (std::move (request), std::move (audio), sampleRate, notes, flag, slot, last);
    };
    // Lets a preset restore fetch audio within the call, where the loader would deliver it later
    // through the sink.
    sourceProvider = [this] (QLSharedAttributes attributes) { return loadAudioNow (std::move (attributes)); };
    preset = std::make_unique<SamplerPreset>();

    for (int i = 0; i < 8; ++i)
        meterPointers[i] = meterValues + i;

    // 0.5 is unity gain: valueChanged computes 4096^0.5 / 64 = 1. It is set before the listener is
    // attached, so this first assignment causes no callback.
    masterVolume = 0.5;
    masterVolume.addListener (this);
    currentSlot = 0;
    currentSlot.addListener (this);
    slotCount.addListener (this);

    // Starts as the identity map, each note standing for itself; renderSlot hands the map to every
    // slot.
    for (int n = 0; n < 128; ++n)
        noteMap[n] = (juce::uint8) n;

    for (int i = 0; i < defaultSlots; ++i)
        slots.add (new QLSynthesiser (i, controlQueue.get()));
    // The listener is already attached, so a changed count reaches the slots through valueChanged,
    // which JUCE calls in a later message and not inside this assignment.
    slotCount = defaultSlots;

    // Made here, on the message thread: the loader and audio threads take references to post.
    const juce::WeakReference<QLSamplerAudioProcessor> madeHere (this);
    juce::ignoreUnused (madeHere);

    samplerHookOwner = this;
    // The applier lets the queue apply records itself when no block is running. It then takes
    // slotLock, as processBlock does around its own drain, so the two cannot overlap.
    controlQueue->setApplier ([this] (const QLSamplerControlQueue::Record& r) { applyControlRecord (r); });
    controlQueue->setConsumerLock (&slotLock);

    application = QLApplication::getInstance();
    samplerPrefs = application->ferritePrefs;
    controllersTree = samplerPrefs.getChildWithName ("controllers");
    // A ValueTree listener also hears changes in child trees, so this one registration covers the
    // controllers node; valueTreePropertyChanged filters out the rest.
    samplerPrefs.addListener (this);
    readControllerPreferences();

    const auto support = application->getSupportFolder();
    jassert (support != juce::File());
    juce::Logger::writeToLog ("Ferrite Support Folder:" + support.getFullPathName());
    support.createDirectory();
    recordingsStore = std::make_unique<QLSamplerDB> (support);
    recordingsTree = recordingsStore->getRecordingsTree();

    callbacks = application->temp.getOrCreateChildWithName ("fe88callbacks", nullptr);
    // The hook is stored in a tree owned by the application and can outlive this processor. The
    // weak reference then reads null and the call returns an empty var.
    juce::WeakReference<QLSamplerAudioProcessor> self (this);
    callbacks.setProperty ("addrecording", juce::var (juce::var::NativeFunction ([self] (const juce::var::NativeFunctionArgs& args)
    {
        return self != nullptr ? addRecordingHook (self.get(), args) : juce::var();
    })), nullptr);
}

// The order of the teardown is a dependency chain: the state is saved while the slots still exist,
// then the loader and the control queue are cut off, then the listeners go, and only after that
// the slots they all refer to.
QLSamplerAudioProcessor::~QLSamplerAudioProcessor()
{
    // The state at exit, before anything is torn down.
    saveStateToLibrary ("lastrackstate.fe88");

    slotCount.removeListener (this);

    // The loader may be completing a load into a slot: it goes before the slots.
    loader.reset();

    // The applier captures this processor and the queue holds a pointer to slotLock, so both are
    // withdrawn before the slots are destroyed.
    controlQueue->setConsumerRunning (false);
    controlQueue->setApplier (nullptr);
    controlQueue->setConsumerLock (nullptr);

    // The record effect's hook captured the processor made last; only that one removes it.
    auto* expected = this;
    if (samplerHookOwner.compare_exchange_strong (expected, nullptr))
        callbacks.removeProperty ("addrecording", nullptr);

    // The exchange takes the sequence out of the shared pointer before it is deleted, so a later
    // load of the pointer reads null.
    delete midiRecording.exchange (nullptr);
    samplerPrefs.removeListener (this);
    currentSlot.removeListener (this);
    masterVolume.removeListener (this);
    // From here on weak references to this processor read null, so calls still waiting from post()
    // do nothing when they run.
    masterReference.clear();
    slots.clear();
    recordingsStore.reset();
}

// Accepts exactly two main output channels, with zero, one or two main input channels. A layout
// without an output bus counts as 0 outputs and is refused.
bool QLSamplerAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const int outputs = layout.outputBuses.isEmpty() ? 0 : layout.getMainOutputChannels();
    const int inputs = layout.inputBuses.isEmpty() ? 0 : layout.getMainInputChannels();
    return outputs == 2 && inputs <= 2;
}

//==============================================================================
void QLSamplerAudioProcessor::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (currentSlot))
    {
        // Negative selections are stored as slot 0, so the plain index never falls below the
        // array's start.
        currentSlotIndex = juce::jmax (0, (int) currentSlot.getValue());
    }
    else if (value.refersToSameSourceAs (masterVolume))
    {
        // An exponential volume curve: 0 gives 1/64 (about -36 dB), 0.5 gives 1 and 1 gives 64
        // (about +36 dB). The bottom of the travel is therefore quiet but not silent.
        masterGain = (float) (std::pow (4096.0, (double) value.getValue()) / 64.0);
    }
    else if (value.refersToSameSourceAs (slotCount))
    {
        for (auto* slot : slots)
            slot->setSlotCount ((int) slotCount.getValue());
        // The modes are kept by slot position. After slots are added or removed a position may
        // belong to a different slot, so the old modes are dropped.
        std::fill (std::begin (retriggerModes), std::end (retriggerModes), 0);
    }
}

void QLSamplerAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only a controllers node directly below the sampler preferences counts. It is adopted as
    // controllersTree, which matters when the node did not exist yet at construction and the
    // member was still an invalid tree.
    if (tree.hasType ("controllers") && tree.getParent() == samplerPrefs
        && (property == juce::Identifier ("loadcc") || property == juce::Identifier ("targetcc")))
    {
        controllersTree = tree;
        readControllerPreferences();
    }
}

void QLSamplerAudioProcessor::readControllerPreferences()
{
    // An absent property, or an invalid tree, gives the defaults: controller 109 for loading and
    // -1 for the target controller.
    loadController = (int) controllersTree.getProperty ("loadcc", 109);
    targetController = (int) controllersTree.getProperty ("targetcc", -1);
}

void QLSamplerAudioProcessor::setTargetController (int cc)
{
    targetController = cc;
    // Creates the node the first time a controller is chosen. Writing the property also triggers
    // valueTreePropertyChanged, which reads both controllers back from the tree.
    if (! controllersTree.isValid())
        controllersTree = samplerPrefs.getOrCreateChildWithName ("controllers", nullptr);
    controllersTree.setProperty ("targetcc", cc, nullptr);
}

void QLSamplerAudioProcessor::setControlTarget (int slot, const juce::String& parameterId)
{
    // The slot and the id change together under the lock, so getControlTarget cannot return the
    // slot of one target with the id of another. An empty id means that there is no target.
    const juce::ScopedLock sl (controlTargetLock);
    controlTargetSlot = slot;
    controlTargetId = parameterId;
    hasControlTarget = parameterId.isNotEmpty();
}

std::pair<int, juce::String> QLSamplerAudioProcessor::getControlTarget() const
{
    const juce::ScopedLock sl (controlTargetLock);
    return { controlTargetSlot, controlTargetId };
}

void QLSamplerAudioProcessor::moveControlTarget (float value)
{
    // Works on a copy of the target, so the lock is already released when setParameter runs. If
    // the slot is gone the move is dropped.
    const auto [slot, id] = getControlTarget();
    if (auto* s = getSlot (slot))
        s->getHolder().setParameter (id, value, true, offlineRender);
}

// Runs the action later on the message thread, never before post returns. The weak reference is
// checked first, which is what allows actions to capture this processor directly; an action for a
// destroyed processor is discarded.
void QLSamplerAudioProcessor::post (std::function<void()> action)
{
    juce::WeakReference<QLSamplerAudioProcessor> self (this);
    juce::MessageManager::callAsync ([self, action = std::move (action)]
    {
        if (self != nullptr)
            action();
    });
}

QLSamplerMainPage* QLSamplerAudioProcessor::getOpenPage() const noexcept
{
    // Null when no page is open, so callers test the result each time and do not keep it.
    return page.getComponent();
}

void QLSamplerAudioProcessor::showLayerOnPage (int slot)
{
    // The page is looked up when the call runs: with the sampler window closed nothing is shown.
    post ([this, slot]
    {
        if (auto* p = getOpenPage())
            p->showLayer (slot);
    });
}

//==============================================================================
void QLSamplerAudioProcessor::prepareAgain()
{
    // Uses the rate and block size last seen. If no rate has been set yet, prepareToPlay replaces
    // the 0 with 48000.
    prepareToPlay (currentSampleRate, blockSize);
}

void QLSamplerAudioProcessor::addSlot (QLSamplerMainPage* p)
{
    // A block that is due waits for this lock until the slot is added and prepared, so it cannot
    // meet a half-made slot. juce::SpinLock is not re-entrant: nothing called from here may take
    // slotLock again.
    const juce::SpinLock::ScopedLockType sl (slotLock);
    // slots.size() is read before the add, so the new slot is given the index at which it will
    // sit.
    auto* slot = slots.add (new QLSynthesiser (slots.size(), controlQueue.get()));
    // Has to come before prepareAgain, which sizes the stems buffer from slotCount: five slots
    // need ten channels.
    slotCount = slots.size();
    if (p != nullptr)
    {
        p->createLayerComponent (slot);
        p->resized();
    }
    prepareAgain();
}

void QLSamplerAudioProcessor::duplicateSlot (int index, QLSamplerMainPage* p)
{
    if (! juce::isPositiveAndBelow (index, slots.size()))
        return;

    const juce::SpinLock::ScopedLockType sl (slotLock);
    auto* slot = slots.add (new QLSynthesiser (slots.size(), controlQueue.get()));
    // The copy goes to the end of the array, so index still names the source after the add.
    slot->getHolder().copyStateFrom (slots[index]->getHolder());
    slotCount = slots.size();
    if (p != nullptr)
    {
        p->createLayerComponent (slot);
        p->resized();
    }
    prepareAgain();
}

void QLSamplerAudioProcessor::removeSlot (int index)
{
    if (! juce::isPositiveAndBelow (index, slots.size()))
        return;

    const juce::SpinLock::ScopedLockType sl (slotLock);
    // Later slots move down one place: with four slots, removing slot 1 makes the old slots 2 and
    // 3 the new slots 1 and 2. An index kept from before the call may therefore name another slot.
    slots.remove (index);
    slotCount = slots.size();
    prepareAgain();
}

void QLSamplerAudioProcessor::removeAllSlots()
{
    // Leaves the processor without slots. Blocks still drain the control queue but return before
    // any MIDI handling or rendering until slots are added again.
    const juce::SpinLock::ScopedLockType sl (slotLock);
    slots.clear();
    masterGain = 1.0f;
    clearPreset();
    slotCount = 0;
}

void QLSamplerAudioProcessor::createDefaultSlots (QLSamplerMainPage* p)
{
    const juce::SpinLock::ScopedLockType sl (slotLock);
    // To be called only with an empty array, such as after removeAllSlots, and once a sample rate
    // is known.
    jassert (slots.isEmpty());
    for (int i = 0; i < defaultSlots; ++i)
    {
        auto* slot = slots.add (new QLSynthesiser (slots.size(), controlQueue.get()));
        if (p != nullptr)
            p->createLayerComponent (slot);
    }
    slotCount = slots.size();
    // The page is laid out once after all components exist, rather than once for each slot.
    if (p != nullptr)
        p->resized();
    jassert (currentSampleRate != 0.0);
    prepareAgain();
}

void QLSamplerAudioProcessor::clearSlot (int index)
{
    if (! juce::isPositiveAndBelow (index, slots.size()))
        return;

    auto* slot = slots[index];
    // The slot itself stays with its settings holder; only the sound goes. Both displays are then
    // published again so that they no longer show the removed sound.
    slot->clearSound();
    slot->publishFirstSoundDisplay();
    slot->publishCurrentSoundDisplay();
    showLayerOnPage (index);
}

void QLSamplerAudioProcessor::allNotesOff()
{
    const juce::SpinLock::ScopedLockType sl (slotLock);
    // The held note sets are emptied along with the voices; otherwise the next block would still
    // take those notes as held. The lock keeps a running block from using the sets meanwhile.
    heldNotesMain.clear();
    heldNotesSecondary.clear();
    for (auto* slot : slots)
        slot->allNotesOffAllChannels();
}

//==============================================================================
void QLSamplerAudioProcessor::scaleSlotSound (int slot, float factor)
{
    if (auto* s = getSlot (slot))
        s->applyCurrentSoundScale (factor);
}

juce::String QLSamplerAudioProcessor::saveSlotSound (int slot, int sound, const juce::File& target)
{
    if (auto* s = getSlot (slot))
        return s->saveSoundAudio (sound, target);
    // The result is a message text and not a success flag; this one reports a slot index that does
    // not exist.
    return "slot out of range";
}

juce::String QLSamplerAudioProcessor::getSlotSoundHash (int slot, int sound) const
{
    auto* s = getSlot (slot);
    return s != nullptr ? s->getSoundHash (sound) : juce::String();
}

juce::String QLSamplerAudioProcessor::getSlotOriginalSoundHash (int slot, int sound) const
{
    auto* s = getSlot (slot);
    return s != nullptr ? s->getOriginalSoundHash (sound) : juce::String();
}

std::shared_ptr<juce::MemoryBlock> QLSamplerAudioProcessor::getSlotSoundAudio (int slot, int sound) const
{
    auto* s = getSlot (slot);
    jassert (s != nullptr);
    return s != nullptr ? s->getSoundAudioData (sound) : nullptr;
}

std::shared_ptr<juce::MemoryBlock> QLSamplerAudioProcessor::getSlotOriginalSoundAudio (int slot, int sound) const
{
    auto* s = getSlot (slot);
    return s != nullptr ? s->getOriginalSoundAudioData (sound) : nullptr;
}

QLSharedAttributes QLSamplerAudioProcessor::getSlotFirstSoundAttributes (int slot) const
{
    auto* s = getSlot (slot);
    return s != nullptr ? s->getFirstSoundAttributes() : nullptr;
}

juce::var QLSamplerAudioProcessor::getSlotEnvelope (int slot) const
{
    auto* s = getSlot (slot);
    return s != nullptr ? s->extractCurrentSoundEnvelope() : juce::var();
}

bool QLSamplerAudioProcessor::anySlotLooping() const
{
    for (auto* s : slots)
        if (s->isLooping())
            return true;
    return false;
}

bool QLSamplerAudioProcessor::anySlotReleaseTriggered() const
{
    for (auto* s : slots)
        if (s->getHolder().isReleaseTrigger())
            return true;
    return false;
}

bool QLSamplerAudioProcessor::anySlotHasSound() const
{
    for (auto* s : slots)
        if (s->hasSound())
            return true;
    return false;
}

bool QLSamplerAudioProcessor::allSlotsSilent() const
{
    // Judged by active voices and not by level, so a muted slot that is still playing counts as
    // not silent. With no slots at all the answer is true.
    for (auto* s : slots)
        if (s->isAnyVoiceActive())
            return false;
    return true;
}

float QLSamplerAudioProcessor::getLayerParameter (const juce::String& id, int slot) const
{
    auto* s = getSlot (slot);
    // A slot that does not exist reads as 0, which the caller cannot tell from a parameter whose
    // value is 0.
    return s != nullptr ? s->getHolder().getParameterValue (id) : 0.0f;
}

void QLSamplerAudioProcessor::setFirstSlotParameter (const juce::String& id, float value)
{
    // The value is normalised and gets clamped, so 1.3 is stored as 1.
    if (auto* s = getSlot (0))
        s->getHolder().setParameter (id, juce::jlimit (0.0f, 1.0f, value), true, offlineRender);
}

void QLSamplerAudioProcessor::getTimelineAPosition (int slot, const boost::function<void (float)>& callback) const
{
    jassert (juce::isPositiveAndBelow (slot, slots.size()) && ! callback.empty());
    // The callback runs before this method returns. The position is the one updateSlotModulation
    // stored in the last block in which the envelope ran, within its 0..1 length.
    if (auto* s = getSlot (slot); s != nullptr && ! callback.empty())
        callback (s->timelineAPosition.load());
}

void QLSamplerAudioProcessor::getTimelineBPosition (int slot, const boost::function<void (float)>& callback) const
{
    jassert (juce::isPositiveAndBelow (slot, slots.size()) && ! callback.empty());
    if (auto* s = getSlot (slot); s != nullptr && ! callback.empty())
        callback (s->timelineBPosition.load());
}

void QLSamplerAudioProcessor::getVoicePositions (int slot, const boost::function<void (const juce::ValueTree&)>& callback) const
{
    jassert (juce::isPositiveAndBelow (slot, slots.size()) && ! callback.empty());
    if (auto* s = getSlot (slot); s != nullptr && ! callback.empty())
        s->reportVoicePositions ([&callback] (const juce::ValueTree& tree) { callback (tree); });
}

float QLSamplerAudioProcessor::getMasterLevel (int channel) const noexcept
{
    // Indices 2 and 3 hold the levels and 6 and 7 the clip values, matching the addMeter calls in
    // prepareToPlay. Channels other than 0 and 1 read as 0.
    return channel == 0 || channel == 1 ? meterValues[2 + channel] : 0.0f;
}

float QLSamplerAudioProcessor::getMasterClip (int channel) const noexcept
{
    return channel == 0 || channel == 1 ? meterValues[6 + channel] : 0.0f;
}

void QLSamplerAudioProcessor::addRecording (const juce::File& file, boost::shared_ptr<QLCFDictionary> settings)
{
    juce::Logger::writeToLog ("Adding recording to Ferrite Transfer DB:" + file.getFullPathName());
    jassert (recordingsTree.isValid());

    if (! file.existsAsFile() || ! recordingsTree.isValid())
        return;

    juce::ValueTree child ("0");
    child.setProperty ("file_path", file.getFullPathName(), nullptr);
    child.setProperty ("exists", 1, nullptr);
    // Index 0 puts the newest recording first in the tree.
    recordingsTree.addChild (child, 0, nullptr);

    // The child was made without a recid, so it has one here only if a listener of the tree
    // assigned it during addChild. Without a positive recid the settings are not stored and the
    // recording is listed without them.
    if (recordingsStore != nullptr && settings != nullptr && child.hasProperty ("recid") && (int) child["recid"] > 0)
    {
        recordingsStore->storeRecordingSettings ((int) child["recid"], settings);
        child.setProperty ("metadata", true, nullptr);
    }

    if (auto* p = getOpenPage())
        p->selectNewestRecording();
}

boost::shared_ptr<QLCFDictionary> QLSamplerAudioProcessor::getRecordingSettings (int recid)
{
    // Ids start at 1, as in addRecording; 0 or less means a recording that was never given an id.
    if (recordingsStore == nullptr || recid <= 0)
        return {};
    return recordingsStore->loadRecordingSettings (recid);
}

void QLSamplerAudioProcessor::clearRecordings()
{
    if (recordingsStore != nullptr)
        recordingsStore->clearRecordings();
}

namespace
{
QLSamplerAudioProcessor::Renderer& qlSamplerRenderer()
{
    // One renderer serves all processors of the process. As a local static it is constructed on
    // first use, so it does not depend on the order of static initialisation.
    static QLSamplerAudioProcessor::Renderer renderer;
    return renderer;
}
}

void QLSamplerAudioProcessor::setRenderer (Renderer renderer)
{
    qlSamplerRenderer() = std::move (renderer);
}

juce::String QLSamplerAudioProcessor::render (int note, QLCFDictionary* properties)
{
    const auto& renderer = qlSamplerRenderer();
    jassert (renderer != nullptr);
    // With no renderer set the debug build asserts and the result is an empty string, so
    // setRenderer has to come first.
    return renderer != nullptr ? renderer (*this, note, properties) : juce::String();
}

juce::var QLSamplerAudioProcessor::addRecordingHook (QLSamplerAudioProcessor* processor, const juce::var::NativeFunctionArgs& args)
{
    if (processor == nullptr || args.numArguments < 1)
        return {};

    const auto text = args.arguments[0].toString();
    if (text.isEmpty())
        return {};

    // Relative names are resolved against the current working directory, since juce::File expects
    // an absolute path.
    const auto file = juce::File::isAbsolutePath (text) ? juce::File (text)
                                                        : juce::File::getCurrentWorkingDirectory().getChildFile (text);
    processor->addRecording (file, nullptr);
    return {};
}

//==============================================================================
void QLSamplerAudioProcessor::loadIntoSlot (const playerAttributes& request, int slot)
{
    // Returns at once. The sound arrives later through the loader's sink and handleLoadedSound, so
    // the slot still holds its old content when this call ends.
    loader->addLoadRequest (request, 0, slot, {});
}

bool QLSamplerAudioProcessor::loadFromHistory (int slot, int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* s = getSlot (slot);
    if (s == nullptr)
        return false;

    auto& history = s->getHolder().loadHistory;
    auto item = history.getChild (index);
    // An index outside the history gives an invalid tree, and an entry without a child has no
    // sound to restore; both return false and leave the history unchanged.
    if (! item.isValid() || item.getNumChildren() == 0)
        return false;

    playerAttributes record;
    record.restoreFromSoundTree (item.getChild (0));
    // The record has been read, so the entry can go, and later entries move down one index. The
    // true returned below means that the load was queued, not that it finished.
    history.removeChild (item, nullptr);
    loadIntoSlot (record, slot);
    return true;
}

void QLSamplerAudioProcessor::loadControllerPressed (int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* s = getSlot (slot);
    if (s == nullptr)
        return;

    auto& holder = s->getHolder();
    const int depth = (int) holder.loadHistoryDepth.getValue();
    // This is the index of the last entry. With three entries it is 2, so depth 1 loads entry 1,
    // while depths 2 and 5 both load entry 2. With one entry or none, or with depth 0, the press
    // goes on to loadControllerSignal.
    const int oldest = holder.loadHistory.getNumChildren() - 1;
    // Reset on every press, whichever way it ends, so the next press counts from the start again.
    holder.loadHistoryDepth = 0;
    if (depth > 0 && oldest > 0 && loadFromHistory (slot, juce::jmin (depth, oldest)))
        return;

    loadControllerSignal (slot);
}

void QLSamplerAudioProcessor::handleLoadedSound (QLSharedAttributes request, QLSharedAudio audio, unsigned sampleRate,
                                                 const juce::BigInteger& notes, bool flag, int slot, int root)
{
    // Runs on the loader thread. Metadata with this key marks a sound that carries a whole slot
    // preset, which takes the applySoundPreset path; other sounds are simply added to the slot.
    if (request != nullptr && request->metadata != nullptr && request->metadata->getValueType ("_FerritePreset") != 0)
    {
        if (! juce::isPositiveAndBelow (slot, getNumSlots()))
            return;

        // Another type under the key loads nothing.
        if (auto data = request->metadata->getData ("_FerritePreset"))
        {
            // Ownership moves to a shared_ptr because post takes a std::function, which needs a
            // copyable lambda.
            std::shared_ptr<juce::MemoryBlock> bytes (data.release());
            post ([this, bytes, slot, audio, request] { applySoundPreset (this, bytes, slot, audio, request); });
        }
        return;
    }

    // The message thread may remove or replace slots while this thread runs: the sound goes to
    // the slot there, where the slot array changes.
    // The backup is written there too, after the add, so that the state never overlaps a change
    // of the slot array.
    post ([this, request, audio, sampleRate, notes, flag, slot, root]
    {
        // The slot is looked up when the call runs, as it may have been removed since the load was
        // asked for; the loaded sound is then dropped.
        auto* synth = getSlot (slot);
        if (synth == nullptr)
            return;

        // The slot is passed one-based: slot 0 goes in as 1.
        synth->addSound (request, audio, sampleRate, notes, root, slot + 1, flag);
        synth->publishCurrentSoundDisplay();
        if (auto* p = getOpenPage())
            p->showLayer (slot);
        saveStateToLibrary ("backup.fe88");
    });
}

void QLSamplerAudioProcessor::applySoundPreset (QLSamplerAudioProcessor* processor, std::shared_ptr<juce::MemoryBlock> bytes,
                                                int slot, QLSharedAudio audio, QLSharedAttributes request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (processor == nullptr || bytes == nullptr || processor->getSlot (slot) == nullptr)
        return;

    SoundPreset preset;
    // Parsing happens before slotLock is taken, and bytes that cannot be read, or hold no slot,
    // leave the target slot as it was.
    if (! QLProtoCodec::parse (preset, bytes->getData(), bytes->getSize()) || ! preset.has_slot())
    {
        juce::Logger::writeToLog ("Unable to read the sampler preset of a loaded sound");
        return;
    }

    QLSamplerSoundSources sources;
    // Whatever index the restore asks for, it gets the audio that the loader has already decoded.
    sources.embeddedProvider = [audio] (int) { return audio; };
    sources.attributesOverride = request;
    sources.referenceProvider = processor->referenceProvider;
    sources.sourceProvider = processor->sourceProvider;

    {
        const juce::SpinLock::ScopedLockType sl (processor->slotLock);
        // An empty container stands in for the surrounding preset, because the bytes describe one
        // slot only.
        const SamplerPreset empty;
        auto* target = processor->getSlot (slot);
        // The restore runs with slotLock held and blocks waiting on it, so yielding is switched
        // off for just this stretch and switched back on afterwards.
        target->yieldDuringRestore = false;
        target->restoreFromContainer (empty, preset.slot(), sources, true);
        target->yieldDuringRestore = true;
    }

    if (auto* p = processor->getOpenPage())
    {
        p->showLayer (slot);
        p->refreshSlots();
    }

    processor->saveStateToLibrary ("backup.fe88");
}

QLSharedAudio QLSamplerAudioProcessor::loadAudioNow (QLSharedAttributes attributes)
{
    if (attributes == nullptr)
        return {};

    // The sources are tried in order: sourcePath if it starts with http or is an existing absolute
    // file, then sourceFile, then url. If none of them applies, the original sourcePath is tried
    // as it stands.
    auto path = attributes->sourcePath;
    if (! path.startsWith ("http") && ! (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()))
    {
        if (attributes->sourceFile != juce::File())
            path = attributes->sourceFile.getFullPathName();
        else if (attributes->url.isNotEmpty())
            path = attributes->url;
    }

    // A converter of its own decodes within this call and returns the buffer directly, leaving the
    // shared loader and its queue alone.
    QLSynthLoaderThread converter (false);
    return converter.decodeToBuffer (path, attributes->metadata, {}, {}, {});
}

void QLSamplerAudioProcessor::postProgress (float value)
{
    // Progress on the message thread is shown at once. From any other thread it is posted, and the
    // page is looked up only when the call runs, because it may have closed by then.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto* p = getOpenPage())
            p->setProgress (value);
        return;
    }

    post ([this, value]
    {
        if (auto* p = getOpenPage())
            p->setProgress (value);
    });
}

juce::AudioProcessorEditor* QLSamplerAudioProcessor::createEditor()
{
    auto made = createSamplerPage();
    // Null when no page could be made; hasEditor answers the matching question beforehand.
    return made != nullptr ? new QLSamplerPageEditor (*this, std::move (made)) : nullptr;
}

bool QLSamplerAudioProcessor::hasEditor() const
{
    return QLSamplerMainPage::hasMaker();
}

std::unique_ptr<QLSamplerMainPage> QLSamplerAudioProcessor::createSamplerPage()
{
    auto created = QLSamplerMainPage::make (*this);
    if (created == nullptr)
        return {};
    // The page gets a component for each slot that exists now; slots added later get theirs from
    // addSlot, duplicateSlot or createDefaultSlots.
    for (auto* slot : slots)
        created->createLayerComponent (slot);
    created->setSize (900, 620);
    // The caller owns the page; the processor keeps only this pointer, which getOpenPage reads.
    page = created.get();
    created->keepConnection (loader->progress.connect ([this] (float value) { postProgress (value); }));

    // Sends the selected slot to the listeners although it has not changed, since a new page has
    // not heard it yet. It is posted so that the page is fully set up first.
    post ([this] { currentSlot.getValueSource().sendChangeMessage (true); });
    return created;
}

//==============================================================================
void QLSamplerAudioProcessor::prepareToPlay (double sampleRate, int newBlockSize)
{
    // A rate of 0 would break the divisions by the sample rate in the modulation code, so 48000
    // takes its place.
    if (sampleRate == 0.0)
        sampleRate = 48000.0;
    currentSampleRate = sampleRate;
    blockSize = newBlockSize;

    // Each slot has a stereo pair of stems: eight slots need 16 channels, and slot s uses channels
    // 2s and 2s + 1.
    const int stemChannels = 2 * (int) slotCount.getValue();
    if (stemsBuffer.getNumChannels() != stemChannels || stemsBuffer.getNumSamples() != newBlockSize)
        stemsBuffer.setSize (juce::jmax (0, stemChannels), newBlockSize);

    sampleRateValue = sampleRate;

    for (auto* buffer : { &slotMidi, &retriggerMidi, &perSlotMidi, &rackControlMidi })
    {
        buffer->clear();
        // Reserves 3000 bytes for each buffer, so that ordinary amounts of MIDI do not make the
        // audio thread allocate.
        buffer->ensureSize (3000);
    }

    for (auto* notes : { &heldNotesMain, &heldNotesSecondary })
    {
        notes->clear();
        // Bit 130 lies above the 128 MIDI notes. Setting and clearing it makes the set allocate
        // its storage here, and leaves the set empty.
        notes->setBit (130);
        notes->clearBit (130);
    }

    // This method also runs through prepareAgain, so the old meters are removed first; otherwise
    // each call would add two more.
    masterMeters.clear();
    masterMeters.addMeter (2, 6, false, 1.0f, (float) (int) sampleRate);
    masterMeters.addMeter (3, 7, false, 1.0f, (float) (int) sampleRate);
    masterMeters.setOutputs (meterPointers, 8);

    std::fill (std::begin (slotLevels), std::end (slotLevels), 0.0f);
    std::fill (std::begin (retriggerModes), std::end (retriggerModes), 0);

    if (! slots.isEmpty())
    {
        for (auto* slot : slots)
        {
            slot->prepareToPlay (sampleRate, newBlockSize);
            // From now on the slot's routing edits are left for the audio thread to take in.
            slot->getHolder().getModulationHandler()->setConsumerRunning (true);
        }
        if (slotBuffer.getNumChannels() != 8 || slotBuffer.getNumSamples() != newBlockSize)
            slotBuffer.setSize (8, newBlockSize);
        if (sideChainBus.getNumChannels() != 8 || sideChainBus.getNumSamples() != newBlockSize)
            sideChainBus.setSize (8, newBlockSize);
        slotBuffer.clear();
        sideChainBus.clear();
    }

    // Set last: until then processBlock clears the buffer it is given.
    prepared = true;
}

void QLSamplerAudioProcessor::releaseResources()
{
    // With the consumers marked as stopped, records no longer wait for a block that may not come.
    // Resetting the effect chains keeps old tails from sounding after the next start.
    prepared = false;
    controlQueue->setConsumerRunning (false);
    for (auto* slot : slots)
    {
        slot->getHolder().getModulationHandler()->setConsumerRunning (false);
        if (auto* chain = slot->getHolder().getEffectChain())
            chain->reset();
    }
}

//==============================================================================
void QLSamplerAudioProcessor::drainControlQueue()
{
    const QLSamplerAudioRole role;

    // Controller 20's toggles of the last block go first.
    for (int i = 0; i < numPendingSolo; ++i)
        applyControlRecord (pendingSolo[(size_t) i]);
    // Emptied once applied, so that the same toggles are not applied again in the next block.
    numPendingSolo = 0;

    controlQueue->drain ([this] (const QLSamplerControlQueue::Record& r) { applyControlRecord (r); });
}

void QLSamplerAudioProcessor::applySolo (int soloSlot, float value)
{
    // Solo is exclusive. A value of 0.5 or more makes soloSlot audible and silences the others; a
    // lower value makes every slot audible again. The audible flag is separate from muted, so
    // ending a solo does not unmute a muted slot.
    for (int i = 0; i < slots.size(); ++i)
    {
        auto& holder = slots[i]->getHolder();
        if (value < 0.5f)
        {
            holder.audible = true;
            holder.setParameter (ids().solo, 0.0f, true, offlineRender);
        }
        else if (i == soloSlot)
        {
            holder.audible = true;
            holder.setParameter (ids().solo, 1.0f, true, offlineRender);
            // currentSlot is a juce::Value with listeners on the message thread, so the audio
            // thread must not assign it itself.
            post ([this, i] { currentSlot = i; });
        }
        else
        {
            holder.audible = false;
            holder.setParameter (ids().solo, 0.0f, true, offlineRender);
        }
    }
}

void QLSamplerAudioProcessor::applyControlRecord (const QLSamplerControlQueue::Record& r)
{
    const auto& k = ids();
    // Solo comes before the slot lookup because it changes every slot, not just the one named in
    // the record.
    if (r.idHash == k.soloHash)
    {
        applySolo (r.slot, r.value);
        return;
    }

    auto* slot = getSlot (r.slot);
    if (slot == nullptr)
        return;

    auto& holder = slot->getHolder();
    auto current = [&holder] (const juce::String& id) { return holder.getParameterValue (id); };
    auto setByKey = [&] (float value) { holder.setParameterByHash (r.idHash, value, true, offlineRender); };

    if (r.idHash == k.reverseHash)
    {
        // In the reversed sound the old end becomes the start. A region of 0.2 to 0.7 becomes 0.3
        // to 0.8. Both values are read before either is written; the record's own value plays no
        // part.
        const float s = holder.getRawParameterValue (k.startOffset);
        const float e = holder.getRawParameterValue (k.stopOffset);
        holder.setParameter (k.startOffset, 1.0f - e, true, offlineRender);
        holder.setParameter (k.stopOffset, 1.0f - s, true, offlineRender);
        slot->reverseCurrentSound();
    }
    else if (r.idHash == k.lowHash)
    {
        const float h = current (k.highNote);
        // The low note cannot pass the high note: asking for 0.8 with the high note at 0.6 stores
        // 0.6. The high note and the start and stop offsets below are held in the same way, and
        // equal values are allowed.
        setByKey (r.value < h ? r.value : h);
    }
    else if (r.idHash == k.highHash)
    {
        const float l = current (k.lowNote);
        setByKey (r.value > l ? r.value : l);
    }
    else if (r.idHash == k.rootHash)
    {
        const float l = current (k.lowNote), h = current (k.highNote);
        // The root stays between the low and high notes. jlimit needs ordered bounds, so jmax
        // lifts the upper one should low be above high: with low 0.5 and high 0.4 the root becomes
        // 0.5.
        setByKey (l <= r.value && r.value <= h ? r.value : juce::jlimit (l, juce::jmax (l, h), r.value));
    }
    else if (r.idHash == k.startHash)
    {
        const float e = current (k.stopOffset);
        setByKey (r.value < e ? r.value : e);
    }
    else if (r.idHash == k.stopHash)
    {
        const float s = current (k.startOffset);
        setByKey (r.value > s ? r.value : s);
    }
    else if (r.idHash == k.muteHash)
    {
        // The flag is what the mix in processBlock tests; the parameter keeps the value for
        // everything else, so the two are set together.
        holder.muted = r.value > 0.5f;
        holder.setParameter (k.mute, r.value, true, offlineRender);
    }
    else
    {
        // The only branch that uses the record's notify field; the branches above pass true.
        holder.setParameterByHash (r.idHash, r.value, r.notify != 0, offlineRender);
    }
}

//==============================================================================
void QLSamplerAudioProcessor::applyDestination (int slot, int source, const ModulationSettings& routing, float value,
                                                bool gainCurve, juce::MidiBuffer& output)
{
    // Takes one modulation value, normalised, to its destination: a slot parameter, or a MIDI
    // controller for names starting with layer_rackctl. Routings that are off or have no
    // destination stop here, so callers need not check.
    if (! routing.on || routing.dest.empty())
        return;

    // Values outside 0..1 are clamped first and then mapped onto the routing's own range: 0.5 on a
    // linear range of 0.2 to 0.6 gives 0.4.
    float d = (float) routing.range.convertFrom0to1 (juce::jlimit (0.0, 1.0, (double) value));
    if (gainCurve && routing.dest == "masterfade_vol")
        d = samplerGainCurveInverse (d);

    static const char rackPrefix[] = "layer_rackctl";
    if (routing.dest.compare (0, sizeof (rackPrefix) - 1, rackPrefix) == 0)
    {
        // The prefix has 13 characters and the digit is read at index 14, so a shorter name has no
        // digit to read and sends nothing.
        if (routing.dest.size() <= 14)
            return;
        const int number = routing.dest[14] - '0';
        // Controller sources (up to 127) and channel pressure (155) send on channel 1, the others
        // on the slot's own channel: slot 2 sends on channel 3, and slots past the sixteenth stay
        // on 16.
        const int channel = source <= 127 || source == 155 ? 1 : slot + 1;
        // The conversion truncates, so 0.5 becomes 63. Messages of source 150 go straight into the
        // output buffer; the others collect in rackControlMidi, which processBlock appends at its
        // end.
        const auto message = juce::MidiMessage::controllerEvent (juce::jlimit (1, 16, channel), number,
                                                                 juce::jlimit (0, 127, (int) (d * 127.0f)));
        (source == 150 ? output : rackControlMidi).addEvent (message, 0);
        return;
    }

    slots[slot]->getHolder().setParameter (routing.destId, d, true, offlineRender);
}

void QLSamplerAudioProcessor::feedControllerSource (int slot, int source, float value)
{
    auto& table = slots[slot]->getHolder().getModulationTable();
    const auto found = table.find (source);
    if (found == table.end())
        return;

    // applyDestination writes to its output argument only for source 150, and the callers here
    // pass controller numbers or 155, so this buffer stays empty.
    juce::MidiBuffer unused;
    for (auto& entry : found->second->routings)
    {
        auto routing = entry.second.invert ? 1.0f - value : value;
        applyDestination (slot, source, entry.second, routing, false, unused);
    }
}

// Computes one step of every modulation source of a slot, once per block, with n as the length of
// that step in samples. Each source is a number in the routing table, and its routings pass
// through applyDestination. It runs before the slot is rendered, so the block already sounds with
// the new values.
void QLSamplerAudioProcessor::updateSlotModulation (int slotIndex, int n, juce::MidiBuffer& midi, bool retriggered)
{
    auto* slot = slots[slotIndex];
    auto& holder = slot->getHolder();
    auto& working = holder.audioTree;

    if (! holder.isModulationActive())
    {
        // The routing edits of a layer whose modulation is off are taken in all the same: the
        // message thread's records would otherwise wait for good.
        if (auto* handler = holder.getModulationHandler())
            handler->drainUpdates();
        if (retriggered)
        {
            // Random amounts left over from when modulation was on are put back to 0. Values that
            // are already 0 are not written, which saves needless tree changes.
            for (const auto* id : randomParameters)
                if ((double) working.getProperty (id, 0.0) != 0.0)
                    working.setProperty (id, 0.0, nullptr);
            if ((double) working.getProperty (ids().rndMute, 0.0) != 0.0)
                holder.setParameter (ids().rndMute, 0.0f, false, false);
        }
        return;
    }

    auto& table = holder.getModulationTable();
    auto routingsOf = [&table] (int source) -> QLModulationHandler::Routings*
    {
        const auto found = table.find (source);
        // Null stands both for a source that is not in the table and for one with an empty entry,
        // so the steps below need a single test.
        return found != table.end() && found->second != nullptr ? &found->second->routings : nullptr;
    };

    auto invertFor = [] (const ModulationSettings& r, float v) { return r.invert ? 1.0f - v : v; };

    // 1. Release state.
    if (auto* routings = routingsOf (139))
    {
        for (auto& entry : *routings)
        {
            const auto& r = entry.second;
            if (! r.on || r.dest.empty())
                continue;
            const float u = invertFor (r, slot->areActiveVoicesReleasing() ? 1.0f : 0.0f);
            const bool currentValue = (double) working.getProperty (juce::Identifier (r.destId), 0.0) > 0.5;
            // Written only when the value crosses 0.5, so a held or released note does not set the
            // parameter again in every block.
            if ((u > 0.5f) != currentValue)
                holder.setParameter (r.destId, u, true, offlineRender);
        }
    }

    // 2. Random parameters re-armed by a retrigger.
    if (retriggered)
    {
        for (int i = 0; i < 9; ++i)
        {
            // Only the first routing of each random source counts. Without one that is switched
            // on, the parameter goes back to 0.
            auto* routings = routingsOf (140 + i);
            const juce::Identifier id (randomParameters[i]);
            if (routings != nullptr && ! routings->empty() && routings->begin()->second.on)
                working.setProperty (id, i == 8 ? 1.0 : routings->begin()->second.amount, nullptr);
            else if ((double) working.getProperty (id, 0.0) != 0.0)
                working.setProperty (id, 0.0, nullptr);
        }
    }

    // 3, 4. The joystick and the levels of the slots, through each routing's smoother.
    auto feedSmoothed = [&] (int source, float v, bool gainCurve)
    {
        auto* routings = routingsOf (source);
        if (routings == nullptr)
            return;
        for (auto& entry : *routings)
        {
            auto& r = entry.second;
            float x = r.valueSmoother.next (v);
            x = invertFor (r, x);
            if (r.on && ! r.dest.empty() && ! r.duplicate && n > 0)
            {
                // The smoother moves once per block, so the time is counted in blocks: 48000 Hz
                // with 480 samples gives 100 blocks a second, and a smooth value of 0.25 gives 25
                // steps of 0.04. A block without samples would divide by zero and is left out.
                const int steps = (int) (currentSampleRate / n * r.smooth);
                r.valueSmoother.stepCount = steps;
                r.valueSmoother.stepFactor = steps > 0 ? 1.0f / (float) steps : 1.0f;
            }
            applyDestination (slotIndex, source, r, x, gainCurve, midi);
        }
    };

    feedSmoothed (163, (float) working.getProperty (ids().joyX, 0.0), true);
    feedSmoothed (164, (float) working.getProperty (ids().joyY, 0.0), true);
    // These levels were measured in the previous block, because all slots are modulated before any
    // is rendered. Source 500 + k follows slot k, so a slot can follow another one or itself.
    for (int k = 0; k < slots.size() && k < 64; ++k)
    {
        auto* routings = routingsOf (500 + k);
        if (routings == nullptr)
            continue;
        for (auto& entry : *routings)
        {
            auto& r = entry.second;
            jassert (r.dest.compare (0, 13, "layer_rackctl") != 0);
            float x = r.valueSmoother.next (slotLevels[k] * (float) r.multiplier);
            x = invertFor (r, x);
            if (r.on && ! r.dest.empty() && ! r.duplicate && n > 0)
            {
                const int steps = (int) (currentSampleRate / n * r.smooth);
                r.valueSmoother.stepCount = steps;
                r.valueSmoother.stepFactor = steps > 0 ? 1.0f / (float) steps : 1.0f;
            }
            applyDestination (slotIndex, 500 + k, r, x, true, midi);
        }
    }

    // 5. The note-timeline envelopes.
    const struct { int source; const char* name; std::atomic<float>* position; } timelines[] = {
        { 150, "tsetimelinea", &slot->timelineAPosition }, { 151, "tsetimelineb", &slot->timelineBPosition } };
    for (const auto& timeline : timelines)
    {
        auto* entry = holder.findTimedEnvelope (timeline.name);
        if (entry == nullptr)
            continue;
        // Takes over an envelope edited on the page, if one is waiting, before the current one is
        // read.
        entry->pending.commit (entry->current);
        if (entry->current == nullptr || entry->off || entry->duration <= 0.0f)
            continue;

        // With clock set the time runs from the release of the note, otherwise from its trigger.
        const double elapsed = entry->clock ? slot->getSamplesSinceRelease() : slot->getSamplesSinceTrigger();
        // The position is a fraction of the envelope's length: 24000 samples at 48000 Hz with a
        // duration of 2 give 0.25. A one-shot envelope is clamped next and so holds its last
        // value; a looping one runs on past 1.
        float t = (float) (elapsed / currentSampleRate / (double) entry->duration);
        if (! entry->loop)
            t = juce::jlimit (0.0f, 1.0f, t);
        if (std::isnan (t))
            continue;

        const float e = entry->loop ? entry->current->getWrappedValueAt (t) : entry->current->getValueAt (t);
        float wrapped = t;
        // Only the displayed position is wrapped here, so 2.25 is shown as 0.25. A one-shot
        // envelope that has ended stays at 1.
        while (wrapped >= 1.0f && entry->loop)
            wrapped -= 1.0f;
        while (wrapped < 0.0f)
            wrapped += 1.0f;
        timeline.position->store (wrapped);

        if (auto* routings = routingsOf (timeline.source))
            for (auto& r : *routings)
                applyDestination (slotIndex, timeline.source, r.second, invertFor (r.second, e), false, midi);
    }

    // 6, 7. The stepped and smoothed oscillators.
    for (int i = 0; i < 3; ++i)
    {
        auto& unit = holder.lfoUnits[i];
        if (auto* routings = routingsOf (160 + i))
        {
            for (auto& entry : *routings)
            {
                auto& r = entry.second;
                if (retriggered)
                {
                    // A retrigger restarts the oscillator and sends no value in this block; the
                    // first value follows in the next one.
                    unit.lfo.reset();
                    continue;
                }
                unit.lfo.advance();
                const float x = unit.lfo.getValue();
                if (r.on && ! r.dest.empty() && ! r.duplicate && (unit.rate != r.freq || unit.jitter != r.jitter))
                {
                    // The value was read before the new rate is set, so a change is heard from the
                    // next block on. The increment is the part of a cycle covered per step: a rate
                    // of 2 with 0.01 seconds gives 0.02.
                    unit.rate = r.freq;
                    unit.jitter = r.jitter;
                    unit.lfo.setPhaseIncrement (unit.rate * unit.blockSeconds);
                }
                applyDestination (slotIndex, 160 + i, r, x, false, midi);
            }
        }

        auto& smooth = holder.randomUnits[i];
        if (auto* routings = routingsOf (134 + i))
        {
            for (auto& entry : *routings)
            {
                auto& r = entry.second;
                smooth.lfo.advance();
                smooth.output.setTargetValue (smooth.lfo.getValue());
                const float x = smooth.output.getNextValue();
                if (! r.duplicate && (smooth.rampSeconds != r.smooth || smooth.rate != r.freq))
                {
                    smooth.rampSeconds = r.smooth;
                    smooth.rate = r.freq;
                    // The ramp is also stepped by block and not by sample, so the block rate is
                    // given as its sample rate: at 100 blocks a second a ramp of 0.5 seconds takes
                    // 50 steps.
                    smooth.output.reset (n > 0 ? currentSampleRate / n : 0.0, smooth.rampSeconds);
                    smooth.lfo.setPhaseIncrement (smooth.rate * smooth.lfo.getTimeStep());
                }
                applyDestination (slotIndex, 134 + i, r, x, false, midi);
            }
        }
    }

    // 8, 9, 10. LFO one, the random mute, LFO two.
    auto runLfo = [&] (int source, int curveIndex, QLLayerParameterHolder::LfoClock& clock, const juce::String& onId)
    {
        const auto& curve = holder.curves[curveIndex];
        // Runs only with a curve, a clock that is on and has a rate, and the layer's switch on.
        // The rate is set in processBlock when a new curve arrives.
        if (curve != nullptr && ! clock.off && holder.getRawParameterValue (onId) > 0.5f && clock.sampleRate > 0.0f)
        {
            if (auto* routings = routingsOf (source))
            {
                for (auto& entry : *routings)
                {
                    auto& r = entry.second;
                    if (! r.on || r.dest.empty())
                        continue;
                    const float f = r.rateSmoother.next (r.freq);
                    // A sample count of 0 marks the first block after a retrigger, which starts
                    // every routing at the beginning of the curve.
                    if (clock.samples == 0)
                        r.phase = 0.0f;
                    const float e = curve->getWrappedValueAt (r.phase);
                    // The curve is read before the phase moves, so a restarted LFO begins exactly
                    // at the curve's start. 480 samples at 48000 Hz and a frequency of 2 move it
                    // by 0.02; floor then brings it back below 1.
                    r.phase += (float) n / clock.sampleRate * f;
                    r.phase -= std::floor (r.phase);
                    applyDestination (slotIndex, source, r, invertFor (r, e), false, midi);
                }
            }
        }
        // Counted even while the LFO is off; otherwise a count of 0 would persist and reset the
        // phase in every block.
        clock.samples += n;
    };

    runLfo (130, QLLayerParameterHolder::lfoOneCurve, holder.lfoOneClock, ids().lfoOneOn);

    {
        auto* routings = routingsOf (149);
        const float current = (float) (double) working.getProperty (ids().rndMute, 0.0);
        if (routings == nullptr || routings->empty() || ! routings->begin()->second.on)
        {
            if (current != 0.0f)
                holder.setParameter (ids().rndMute, 0.0f, false, false);
        }
        else if (current != (float) routings->begin()->second.amount)
        {
            holder.setParameter (ids().rndMute, (float) routings->begin()->second.amount, false, false);
        }
    }

    runLfo (133, QLLayerParameterHolder::lfoTwoCurve, holder.lfoTwoClock, ids().lfoTwoOn);
}

//==============================================================================
void QLSamplerAudioProcessor::renderSlot (int s)
{
    // Renders one slot into slotBuffer, which the caller has cleared and, for a side chain
    // receiver, filled at channels 2 and 3. The slot plays the retrigger MIDI if there is any,
    // otherwise its share of the block's MIDI.
    const bool retrigger = prepareRetriggerMidi (s);
    buildSlotMidi (s);
    slots[s]->renderBlock (slotBuffer, retrigger ? retriggerMidi : perSlotMidi, getPlayHead(), noteMap);
}

// Runs one block in fixed steps: take in control records, curves and MIDI, modulate every slot,
// render the slots that feed the side chain, render the others, then apply the master gain and the
// meters. The incoming MIDI buffer is emptied on the way and leaves with the rack controller
// messages.
void QLSamplerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const QLSamplerAudioRole role;
    const int n = buffer.getNumSamples();
    blockSize = n;
    const QLScopedDenormalFlush noDenormals;

    // MIDI recording: the sequence is taken for the block and handed back at its end.
    recordingInUse = true;
    if (auto* sequence = midiRecording.load())
    {
        // All events of the block get the same stamp, so the recording is as fine as the block
        // length.
        const double stamp = ticksSince (midiRecordingStart, juce::Time::getMillisecondCounterHiRes());
        for (const auto metadata : midi)
            sequence->addEvent (metadata.getMessage(), stamp);
    }
    recordingInUse = false;

    // The pages' monitor keeps the block's last message.
    if (! midi.isEmpty())
    {
        juce::MidiMessage newest;
        for (const auto metadata : midi)
            newest = metadata.getMessage();
        midiMonitor.store (newest);
    }

    if (! prepared)
        buffer.clear();

    // Blocks run from here until the processor is released: the control queue waits for them.
    // Being prepared is not enough, as a restore prepares the processor where no device calls it.
    controlQueue->setConsumerRunning (true);

    // The drain and the slot work hold the slot lock: the message thread's changes of the slot
    // array, and its own drain while no block runs, wait meanwhile.
    const juce::SpinLock::ScopedLockType sl (slotLock);
    drainControlQueue();
    if (slots.isEmpty())
        return;

    for (auto* slot : slots)
    {
        slot->markInUse();
        auto& holder = slot->getHolder();
        // commit returns true when a new curve has arrived. The clock then gets its rate, without
        // which runLfo stays off.
        if (holder.pendingCurves[QLLayerParameterHolder::lfoOneCurve].commit (holder.curves[QLLayerParameterHolder::lfoOneCurve]))
            holder.lfoOneClock.sampleRate = (float) currentSampleRate;
        if (holder.pendingCurves[QLLayerParameterHolder::lfoTwoCurve].commit (holder.curves[QLLayerParameterHolder::lfoTwoCurve]))
            holder.lfoTwoClock.sampleRate = (float) currentSampleRate;
    }

    // Lowered before the MIDI is handled, so a retrigger seen below belongs to this block and not
    // to an earlier one.
    retriggerMain = retriggerSecondary = false;
    handleIncomingMidi (midi);
    // The incoming events have been taken over; from here on the buffer collects what the sampler
    // sends out.
    midi.clear();

    // The per-slot arrays are indexed by slot, so slots beyond maxSlots are neither modulated nor
    // rendered.
    const int numSlots = juce::jmin (slots.size(), (int) maxSlots);
    if (retriggerMain || retriggerSecondary)
    {
        for (int s = 0; s < numSlots; ++s)
        {
            if (! isRetriggerPending (s))
                continue;
            auto& holder = slots[s]->getHolder();
            // The stored value is normalised and is converted to its real value first; anything
            // but 0 means that notes restart this LFO. It must happen before updateSlotModulation,
            // which looks for a count of 0.
            if (samplerParameterFromNormalised (ids().lfoOneRetrigger, (float) (double) holder.effectTree.getProperty ("lfoone_retrigger", 0.0)) != 0.0f)
                holder.lfoOneClock.samples = 0;
            if (samplerParameterFromNormalised (ids().lfoTwoRetrigger, (float) (double) holder.effectTree.getProperty ("lfotwo_retrigger", 0.0)) != 0.0f)
                holder.lfoTwoClock.samples = 0;
        }
    }

    const bool mainFlag = retriggerMain, secondaryFlag = retriggerSecondary;
    for (int s = 0; s < numSlots; ++s)
    {
        // The previous slot's pass lowered both flags at its end, so each slot starts again from
        // the block's own values. They are restored once more after the loop, before rendering.
        retriggerMain = mainFlag;
        retriggerSecondary = secondaryFlag;
        buildSlotMidi (s);
        for (const auto metadata : perSlotMidi)
        {
            const auto message = metadata.getMessage();
            // Channel pressure has no controller number and uses source 155; controllers use their
            // own number. Dividing by 127 makes the value normalised.
            if (message.isChannelPressure())
                feedControllerSource (s, 155, (float) message.getChannelPressureValue() / 127.0f);
            else if (message.isController())
                feedControllerSource (s, message.getControllerNumber(), (float) message.getControllerValue() / 127.0f);
        }
        const bool pending = isRetriggerPending (s);
        updateSlotModulation (s, n, midi, pending);
        retriggerMain = retriggerSecondary = false;
        if (slotHasHeldNotes (s))
            retriggerModes[s] = slots[s]->takePendingRetrigger();
    }
    retriggerMain = mainFlag;
    retriggerSecondary = secondaryFlag;

    try
    {
        const int channels = juce::jmax (8, buffer.getNumChannels());
        // The last argument keeps the memory already allocated when it is large enough, so a
        // shorter block does not allocate. The contents are not kept, as everything is cleared
        // before use.
        if (slotBuffer.getNumChannels() < channels || slotBuffer.getNumSamples() != n)
            slotBuffer.setSize (channels, n, false, false, true);
        if (sideChainBus.getNumChannels() != 8 || sideChainBus.getNumSamples() != n)
            sideChainBus.setSize (8, n, false, false, true);
        const int stemChannels = juce::jmax (buffer.getNumChannels(), 2 * numSlots);
        if (stemsBuffer.getNumChannels() < stemChannels || stemsBuffer.getNumSamples() != n)
            stemsBuffer.setSize (stemChannels, n, false, false, true);
    }
    catch (const std::bad_alloc&)
    {
        // The audio thread carries on: this block is silent, the old buffers stay.
        jassertfalse;
        buffer.clear();
        return;
    }
    sideChainBus.clear();
    stemsBuffer.clear();

    // Inaudible slots are still rendered below; they are only left out of the mix. Their voices,
    // levels, stems and side chain signal carry on as usual.
    auto audibleOf = [] (QLSynthesiser* slot) { return slot->getHolder().audible.load() && ! slot->getHolder().muted.load(); };

    std::fill (rendered, rendered + numSlots, false);
    // Slots that send to the side chain are rendered first, so the bus is complete before any
    // receiver reads it. A slot that both sends and receives counts as a sender and gets no side
    // chain input.
    for (int s = 0; s < numSlots; ++s)
    {
        auto* slot = slots[s];
        if ((int) slot->getHolder().getRawParameterValue (ids().send) <= 0)
            continue;

        slotBuffer.clear();
        renderSlot (s);
        slotLevels[s] = slot->getLevel();
        for (int c = 0; c < 2; ++c)
        {
            sideChainBus.addFrom (c, 0, slotBuffer, c, 0, n);
            // Stems are taken before the panner, the mute and the master gain: slot 3 is found at
            // channels 6 and 7 at its own level.
            stemsBuffer.copyFrom (2 * s + c, 0, slotBuffer, c, 0, n);
        }
        rendered[s] = true;
        if (audibleOf (slot))
            slot->applyPanner (slotBuffer, buffer);
    }

    for (int s = 0; s < numSlots; ++s)
    {
        if (rendered[s])
            continue;

        auto* slot = slots[s];
        slotBuffer.clear();
        // The bus goes into channels 2 and 3, beside the slot's own sound, where its effects can
        // read it as the side chain input.
        if ((int) slot->getHolder().getRawParameterValue (ids().receive) > 0)
            for (int c = 0; c < 2; ++c)
                slotBuffer.copyFrom (2 + c, 0, sideChainBus, c, 0, n);

        renderSlot (s);
        if (slot->hasSound())
            slotLevels[s] = slot->getLevel();
        for (int c = 0; c < 2; ++c)
            stemsBuffer.copyFrom (2 * s + c, 0, slotBuffer, c, 0, n);
        if (audibleOf (slot))
            slot->applyPanner (slotBuffer, buffer);
    }

    buffer.applyGain (masterGain.load());

    // Measured after the master gain, so the meters show what leaves the processor. A missing
    // second channel reads as 0.
    for (int c = 0; c < 2; ++c)
        masterPeaks[c] = c < buffer.getNumChannels() ? buffer.getMagnitude (c, 0, n) : 0.0f;
    masterMeters.update (masterPeaks);
    masterMeters.decay (n);

    // Added at the end because midi was emptied earlier in the block; messages of source 150 are
    // already in it.
    for (const auto metadata : rackControlMidi)
        midi.addEvent (metadata.getMessage(), metadata.samplePosition);
}
