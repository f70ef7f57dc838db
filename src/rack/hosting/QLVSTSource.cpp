/*
 * Runs audio in place through a rack of plug-in slots and turns those slots into storable state. A
 * block travels from the input into the caller's buffer, then in pieces through chainBuffer, which
 * carries the signal from slot to slot, and effectBuffer, which is what an effect processes.
 * prepareToPlay has to come first: it sizes both buffers, and until then a block leaves with just
 * what the input gave it. Filling, emptying and moving slots takes the same lock as a block, so
 * the slots stay put while one is processed. The state methods ask each effect for its dictionary
 * and add what only the rack knows.
 */
#include "rack/hosting/QLVSTSource.h"

#include "database/sqlite/QLChannelOrder.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/hosting/VSTPlugInSupport.h"
#include "sampler/engine/midi/QLMidiLearn.h"

#include <boost/make_shared.hpp>

QLVSTSource::QLVSTSource (juce::AudioSource* in, bool isAuditionSource)
    : input (in), audition (isAuditionSource), playHead (DSPPlayHead::getShared())
{
    // Before C++20 a default-constructed std::atomic<bool> has no defined value, so each flag is
    // set before anything reads it.
    for (auto& flag : bypass)
        flag = false;
    midiLearn = QLMidiLearn::getInstance();
    midiLearn->startLiveInput();
}

QLVSTSource::~QLVSTSource()
{
    const juce::ScopedLock sl (lock);
    midiLearn = nullptr;
    for (auto& effect : slots)
    {
        // The effect may outlive this source through other counted references, so it must not keep
        // a pointer to a play head that this source no longer holds.
        if (effect != nullptr && effect->getInstance() != nullptr)
            effect->getInstance()->setPlayHead (nullptr);
        effect = nullptr;
    }
}

bool QLVSTSource::checkSlot (int slot)
{
    // The assertion stops a debug build only. The returned test is what protects the array access
    // in a release build, so callers must act on it.
    jassert (slot >= 0 && slot < numSlots);
    return slot >= 0 && slot < numSlots;
}

bool QLVSTSource::isActive (int slot) const noexcept
{
    // There is no range check here: the callers loop over 0 to numSlots - 1.
    auto& effect = slots[(size_t) slot];
    return effect != nullptr && ! bypass[(size_t) slot] && (audition || ! effect->isMonitorOnly());
}

void QLVSTSource::prepareEffect (QLVSTEffect& effect)
{
    // The order matters: unprepare also clears the instance's play head, so the play head is set
    // after it, and before prepare so that the plug-in already has one when it starts.
    effect.unprepare();
    // Effects get a whole-number rate, with a fraction cut off: 44100.5 becomes 44100.0. The play
    // head keeps the rate as given.
    effect.sampleRate = (double) (juce::int64) sampleRate;
    effect.blockSize = blockSize;
    if (auto* instance = effect.getInstance())
        instance->setPlayHead (playHead.get());
    effect.prepare();
}

//==============================================================================
void QLVSTSource::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    const juce::ScopedLock sl (lock);
    // At least 1, so that the work buffers get a capacity above zero, which getNextAudioBlock
    // needs to process anything.
    blockSize = juce::jmax (1, samplesPerBlockExpected);
    sampleRate = rate;
    playHead->setSampleRate (sampleRate);
    playHead->reset();

    // Bypassed and monitor-only effects are prepared too, so clearing a bypass flag later needs no
    // preparation on the audio thread.
    for (auto& effect : slots)
    {
        if (effect == nullptr)
            continue;
        prepareEffect (*effect);
        // The count only grows, since it starts from the value of the previous prepare. Effects
        // with 2 inputs and 6 outputs give 6, while a first prepare with an empty rack gives
        // maxChannels, which later prepares keep.
        maxChannelCount = juce::jmax (maxChannelCount, effect->getInputChannelCount());
        maxChannelCount = juce::jmax (maxChannelCount, effect->getOutputChannelCount());
    }
    if (maxChannelCount == 0)
        maxChannelCount = maxChannels;

    effectBuffer.setSize (maxChannels, 2 * blockSize);
    effectBuffer.clear();
    chainBuffer.setSize (maxChannels, 2 * blockSize);
    chainBuffer.clear();

    if (input != nullptr && inputEnabled)
        input->prepareToPlay (blockSize, rate);
}

void QLVSTSource::releaseResources()
{
    const juce::ScopedLock sl (lock);
    for (auto& effect : slots)
    {
        if (effect == nullptr)
            continue;
        effect->unprepare();
        if (auto* instance = effect->getInstance())
            instance->setPlayHead (nullptr);
    }
    if (input != nullptr && inputEnabled)
        input->releaseResources();
}

//==============================================================================
std::array<int, QLVSTSource::maxChannels> QLVSTSource::channelPartners (const juce::StringArray& names, bool mappingOut)
{
    // ordered holds the same names sorted canonically, and partners[i] is the position in names of
    // the i-th canonical name. If {"R", "L"} is ordered as {"L", "R"}, partners start 1, 0. The
    // flag mappingOut affects the assertion alone, not the result.
    const auto ordered = orderChannelNames (names);
    if (mappingOut && ordered.size() != names.size())
        jassertfalse;   // an output name outside the canonical order

    std::array<int, maxChannels> partners {};
    for (int i = 0; i < maxChannels; ++i)
    {
        // Channels without a name pair with themselves, so every entry stays a valid channel
        // index.
        if (i >= names.size())
        {
            partners[(size_t) i] = i;
            continue;
        }
        const juce::String wanted = i < ordered.size() ? ordered[i] : juce::String();
        // The search ignores case and takes the first match, so of two equal names only the first
        // is found. A name that is not found falls back to its own index.
        const int found = names.indexOf (wanted, true);
        partners[(size_t) i] = found >= 0 ? found : i;
    }
    return partners;
}

const QLVSTSource::Routing& QLVSTSource::routingFor (int slot)
{
    // The slot must be filled, as it is dereferenced at once; processChunk calls this for active
    // slots only. The result refers to the slot's cache entry and changes when that entry is
    // remade.
    auto& effect = *slots[(size_t) slot];
    auto& cached = routing[(size_t) slot];
    auto* instance = effect.getInstance();
    auto* inBus = instance != nullptr ? instance->getBus (true, 0) : nullptr;
    auto* outBus = instance != nullptr ? instance->getBus (false, 0) : nullptr;
    // Stands in for the layout of a missing instance or bus, so that the comparison below needs no
    // special case.
    static const juce::AudioChannelSet none;
    const auto& inLayout = inBus != nullptr ? inBus->getCurrentLayout() : none;
    const auto& outLayout = outBus != nullptr ? outBus->getCurrentLayout() : none;

    // The layouts are compared as well as the version, which catches a bus whose layout changed
    // without one of the effect's own setters. The cached effect pointer is only compared, never
    // followed.
    if (cached.effect != &effect || cached.layoutVersion != effect.getLayoutVersion()
        || cached.inputLayout != inLayout || cached.outputLayout != outLayout)
    {
        // Names are texts: working them out allocates, so it happens only when a layout changed.
        cached.effect = &effect;
        cached.layoutVersion = effect.getLayoutVersion();
        cached.inputLayout = inLayout;
        cached.outputLayout = outLayout;
        cached.in = channelPartners (effect.getInputChannelNames(), false);
        cached.out = channelPartners (effect.getOutputChannelNames(), true);
    }
    return cached;
}

void QLVSTSource::processChunk (juce::AudioBuffer<float>& buffer, int start, int n)
{
    // With no slot to run, the chain hands its input on as it is: nothing to copy or clear.
    bool anyActive = false;
    for (int slot = 0; slot < numSlots && ! anyActive; ++slot)
        anyActive = isActive (slot);
    if (! anyActive)
    {
        // The play head moves on even when nothing runs, so an effect enabled later starts at the
        // right position.
        playHead->advance (n);
        return;
    }

    const int capacity = chainBuffer.getNumSamples();
    // The previous piece may have left this buffer shortened. The last argument keeps the existing
    // allocation where it is large enough, which avoids allocating on the audio thread.
    effectBuffer.setSize (maxChannels, capacity, false, false, true);
    effectBuffer.clear();
    chainBuffer.clear();

    // Channels the caller does not have stay silent in chainBuffer after the clear above.
    const int channelsIn = juce::jmin (maxChannels, buffer.getNumChannels());
    for (int c = 0; c < channelsIn; ++c)
        chainBuffer.copyFrom (c, 0, buffer, c, start, n);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (! isActive (slot))
            continue;

        const auto& route = routingFor (slot);
        effectBuffer.setSize (maxChannels, capacity, false, false, true);
        for (int i = 0; i < maxChannels; ++i)
            effectBuffer.copyFrom (i, 0, chainBuffer, route.in[(size_t) i], 0, n);
        chainBuffer.clear();

        // The plug-in reads its block length from the buffer, so the buffer is cut to exactly n
        // samples. The samples just copied in are kept, and the full capacity is set again before
        // the next slot.
        effectBuffer.setSize (maxChannels, n, true, false, true);
        // Each effect starts with no MIDI events, whatever the effect before it left in the shared
        // buffer.
        midi.clear();
        slots[(size_t) slot]->process (effectBuffer, midi, playHead.get());

        // Back to canonical order: chain channel i takes the effect channel bearing the i-th
        // canonical name. With outputs named {"R", "L"} and "L" ordered first, chain channel 0
        // takes effect channel 1.
        for (int i = 0; i < maxChannels; ++i)
            chainBuffer.copyFrom (i, 0, effectBuffer, route.out[(size_t) i], 0, n);
    }

    // Channels of the caller's buffer beyond maxChannelCount are not written and keep the input's
    // samples.
    const int channelsOut = juce::jmin (maxChannelCount, buffer.getNumChannels());
    for (int c = 0; c < channelsOut; ++c)
        buffer.copyFrom (c, start, chainBuffer, c, 0, n);

    // Advanced once, after the last slot, so that every effect in this piece sees the same
    // position.
    playHead->advance (n);
}

void QLVSTSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The audition's audio thread never waits: a block that finds the lock busy plays silence
    // (what the caller left would be heard). A transfer waits, so every block it writes is
    // processed.
    if (audition)
    {
        if (! lock.tryEnter())
        {
            info.clearActiveBufferRegion();
            return;
        }
    }
    else
    {
        lock.enter();
    }
    // Releases the lock on every return below, whichever way it was taken above.
    struct Leave { juce::CriticalSection& held; ~Leave() { held.exit(); } } leave { lock };

    if (midiLearn != nullptr)
        midiLearn->processSamplerQueue();

    if (info.buffer == nullptr)
        return;
    // With 512 samples in the buffer, a start of 500 and 64 requested, n is 12. A start past the
    // end gives 0.
    const int n = juce::jlimit (0, juce::jmax (0, info.buffer->getNumSamples() - info.startSample), info.numSamples);
    jassert (n == info.numSamples);   // a caller asking past its own buffer
    const juce::AudioSourceChannelInfo clamped (info.buffer, info.startSample, n);

    // With the input switched off, the samples already in the caller's buffer are processed
    // instead.
    if (input != nullptr && inputEnabled)
        input->getNextAudioBlock (clamped);

    jassert (maxChannelCount > 0);
    const int capacity = chainBuffer.getNumSamples();
    if (capacity <= 0 || n <= 0)
        return;

    // A capacity of 1024 and 2500 samples give pieces of 1024, 1024 and 452.
    for (int done = 0; done < n; done += capacity)
        processChunk (*info.buffer, info.startSample + done, juce::jmin (capacity, n - done));
}

//==============================================================================
void QLVSTSource::setPlugIn (QLVSTEffect::Ptr effect, int slot, bool shouldBypass)
{
    if (! checkSlot (slot))
        return;

    const juce::ScopedLock sl (lock);
    jassert (slots[(size_t) slot] == nullptr);   // replaced below
    slots[(size_t) slot] = effect;
    // Done under the lock, so no block can reach the effect before it is prepared. A null effect
    // just empties the slot.
    if (effect != nullptr)
        prepareEffect (*effect);
    bypass[(size_t) slot] = shouldBypass;
}

void QLVSTSource::removePlugIn (int slot)
{
    if (! checkSlot (slot))
        return;

    const juce::ScopedLock sl (lock);
    if (auto& effect = slots[(size_t) slot]; effect != nullptr)
    {
        // The mappings are looked up by instance, so they go while the slot still holds the
        // effect.
        if (midiLearn != nullptr)
            midiLearn->removeProcessor (effect->getInstance());
        effect = nullptr;
    }
}

void QLVSTSource::setBypass (int slot, bool shouldBypass)
{
    if (checkSlot (slot))
        bypass[(size_t) slot] = shouldBypass;
}

void QLVSTSource::loadPlugInSupport (std::shared_ptr<VSTPlugInSupport> chain)
{
    if (chain == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    for (int slot = 0; slot < numSlots; ++slot)
    {
        slots[(size_t) slot] = chain->slots[(size_t) slot];
        // An empty slot gets a clear flag, whatever the chain stored for it.
        bypass[(size_t) slot] = slots[(size_t) slot] != nullptr && chain->bypass[(size_t) slot];
    }
}

void QLVSTSource::movePlugIn (int from, int to)
{
    // Moving a slot onto itself must stop here, because the steps below end by emptying `from` and
    // would lose the effect.
    if (! checkSlot (from) || ! checkSlot (to) || from == to)
        return;

    const juce::ScopedLock sl (lock);
    slots[(size_t) to] = std::move (slots[(size_t) from]);
    slots[(size_t) from] = nullptr;
    // Atomics cannot be copied, hence the explicit load.
    bypass[(size_t) to] = bypass[(size_t) from].load();
    bypass[(size_t) from] = false;
}

QLVSTEffect::Ptr QLVSTSource::getPlugIn (int slot) const
{
    // The counted copy is taken under the lock, so the caller's effect stays alive even if the
    // slot is emptied right after.
    const juce::ScopedLock sl (lock);
    return slot >= 0 && slot < numSlots ? slots[(size_t) slot] : QLVSTEffect::Ptr();
}

bool QLVSTSource::isBypassed (int slot) const noexcept
{
    return slot >= 0 && slot < numSlots && bypass[(size_t) slot];
}

//==============================================================================
boost::shared_ptr<QLCFDictionary> QLVSTSource::buildSlotState (int slot)
{
    // juce::CriticalSection can be entered again by the thread that holds it, so a caller may
    // already have the lock. The slot must be in range.
    const juce::ScopedLock sl (lock);
    auto& effect = slots[(size_t) slot];
    if (effect == nullptr)
        return {};

    auto state = effect->getStateDictionary();
    // An empty dictionary goes back without the rack's keys, so its count stays 0 and
    // copyRackState can leave it out.
    if (state->count() == 0)
        return state;

    state->setInt (slot, "slotnumber");
    state->setBool (bypass[(size_t) slot], "bypass_state");
    state->setBool (effect->isMonitorOnly(), "audition_mode");
    if (midiLearn != nullptr)
    {
        // Anything but an array means there is nothing to store, and the key is then absent.
        // Mappings are stored as JSON text with up to 15 decimals.
        const auto mappings = midiLearn->saveMappings (effect->getInstance());
        if (mappings.isArray())
            state->setString (juce::JSON::toString (mappings, false, 15), "midiLearn");
    }
    return state;
}

boost::shared_ptr<QLCFDictionary> QLVSTSource::getSlotState (int slot)
{
    if (! checkSlot (slot))
        return {};
    return buildSlotState (slot);
}

boost::shared_ptr<QLCFArray> QLVSTSource::copyRackState()
{
    auto states = boost::make_shared<QLCFArray>();
    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (slots[(size_t) slot] == nullptr)
            continue;
        if (auto state = buildSlotState (slot); state != nullptr && state->count() > 0)
            states->append (*state);
    }
    return states;
}

void QLVSTSource::restoreMidiLearn (const juce::var& mappings, int slot)
{
    if (slot < 0 || slot >= numSlots || mappings.isVoid())
        return;
    auto effect = getPlugIn (slot);
    // The clone is a deep copy, so later changes to the caller's value do not reach the restored
    // mappings.
    if (effect != nullptr && midiLearn != nullptr)
        midiLearn->restoreMappings (mappings.clone(), effect->getInstance());
}

//==============================================================================
bool QLVSTSource::hasActivePlugIn() const
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (slots[(size_t) slot] != nullptr && ! bypass[(size_t) slot])
            return true;
    return false;
}

int QLVSTSource::getTotalLatencySamples() const
{
    int total = 0;
    // The slots run one after another, so their delays add up: 64 and 512 samples give 576.
    // Bypassed effects add nothing.
    for (int slot = 0; slot < numSlots; ++slot)
        if (isActive (slot))
            total += slots[(size_t) slot]->getLatencySamples();
    return total;
}

int QLVSTSource::getMaxOutputChannels() const
{
    int widest = 0;
    for (int slot = 0; slot < numSlots; ++slot)
        if (isActive (slot))
            widest = juce::jmax (widest, slots[(size_t) slot]->getOutputChannelCount());
    return widest;
}

void QLVSTSource::setInputChannelsAll (int count)
{
    // Bypassed effects are included. A count of 0 or less lets each effect take its own maximum,
    // so the slots may then differ.
    for (auto& effect : slots)
        if (effect != nullptr)
            effect->setChannelCounts (count, count);
}
