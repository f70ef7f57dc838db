#include "sampler/engine/slot/QLSynthesiser.h"

#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/panner/QLSurroundPanner.h"
#include "sampler.pb.h"

#include <boost/make_shared.hpp>

QLSynthesiser::QLSynthesiser (int slotIndex)
    : holder (slotIndex, this)
{
    // The slot's speaker model goes to its panner before the first block, in single-source mode.
    panner.setPendingModel (boost::make_shared<QLSurroundPanner>());
    panner.modeSwitch = true;

    // Made here, on the message thread: the loader and audio threads take references to post.
    const juce::WeakReference<QLSynthesiser> madeHere (this);
    juce::ignoreUnused (madeHere);
}

QLSynthesiser::~QLSynthesiser()
{
    masterReference.clear();
}

int QLSynthesiser::getCurrentNote() const
{
    return juce::roundToInt (holder.getRawParameterValue ("layer_currentnote"));
}

QLSynthesiser::Sound QLSynthesiser::getSound (int note) const
{
    const juce::SpinLock::ScopedLockType sl (soundLock);
    const auto found = sounds.find (note);
    return found != sounds.end() ? found->second : Sound();
}

bool QLSynthesiser::hasLoadedSound() const
{
    const juce::SpinLock::ScopedLockType sl (soundLock);
    for (const auto& s : sounds)
        if (s.second.audio != nullptr && s.second.audio->getNumSamples() > 0)
            return true;
    return false;
}

LoadSampleMessage QLSynthesiser::getCurrentMessage() const
{
    const juce::SpinLock::ScopedLockType sl (messageLock);
    return currentMessage;
}

void QLSynthesiser::setCurrentMessage (const LoadSampleMessage& message)
{
    LoadSampleMessage previous;
    {
        const juce::SpinLock::ScopedLockType sl (messageLock);
        previous = std::move (currentMessage);
        currentMessage = message;
    }
    // The previous sound may be freed here, outside the lock.
}

void QLSynthesiser::loadSound (QLSharedAttributes attributes, QLSharedAudio audio, double sampleRate)
{
    const int note = getCurrentNote();
    {
        const juce::SpinLock::ScopedLockType sl (soundLock);
        sounds[note] = { attributes, audio, sampleRate };
    }

    holder.setParameter ("layer_hassound", audio != nullptr ? 1.0f : 0.0f, true, false);

    if (attributes == nullptr || audio == nullptr)
        return;

    juce::ValueTree item ("item");
    item.setProperty ("rootNote", note, nullptr);
    item.setProperty ("notes", juce::String (note), nullptr);
    item.setProperty ("name", attributes->metadata != nullptr ? attributes->metadata->getString ("Filename", {}) : juce::String(),
                      nullptr);

    juce::WeakReference<QLSynthesiser> self (this);
    juce::MessageManager::callAsync ([self, item]
    {
        if (auto* s = self.get())
            s->addToLoadHistory (item);
    });
}

void QLSynthesiser::addToLoadHistory (const juce::ValueTree& item)
{
    JUCE_ASSERT_MESSAGE_THREAD
    holder.loadHistory.addChild (item, 0, &holder.undoManager);
    while (holder.loadHistory.getNumChildren() > 10)
        holder.loadHistory.removeChild (holder.loadHistory.getNumChildren() - 1, nullptr);
}

void QLSynthesiser::announceCurrentSound()
{
    const auto sound = getSound (getCurrentNote());
    if (sound.attributes == nullptr && sound.audio == nullptr)
        return;

    setCurrentMessage ({ sound.attributes, sound.audio });

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        holder.sampleLoad (getCurrentMessage());
        return;
    }

    // The message is read when the action runs, under its lock: the slot may have moved on.
    juce::WeakReference<QLSynthesiser> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (auto* s = self.get())
            s->holder.sampleLoad (s->getCurrentMessage());
    });
}

void QLSynthesiser::postSoundUpdate()
{
    using Message = BoostGenericParameterMessage<LoadSampleMessage>;
    (new Message (Message::Signal::slot_type (holder.sampleLoad), getCurrentMessage()))->post();
}

void QLSynthesiser::clearSound()
{
    {
        const juce::SpinLock::ScopedLockType sl (soundLock);
        sounds.clear();
    }
    setCurrentMessage ({});
    holder.setParameter ("layer_hassound", 0.0f, true, false);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        holder.changed();
        return;
    }

    juce::WeakReference<QLSynthesiser> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (auto* s = self.get())
            s->holder.changed();
    });
}

void QLSynthesiser::restoreFromContainer (const SamplerPreset&, const SamplerContainer& container, QLSoundSources& sources, bool)
{
    ++numRestores;

    // The sounds' own trees are read by the slot state's restore; what this slot can take now is
    // the audio of a container that travels with its audio.
    if (container.audio_from_carrier() && sources.embeddedAudio)
    {
        auto audio = sources.embeddedAudio();
        const int note = getCurrentNote();
        {
            const juce::SpinLock::ScopedLockType sl (soundLock);
            sounds[note] = { sources.attributesOverride, audio, 0.0 };
        }
        setCurrentMessage ({ sources.attributesOverride, audio });
    }

    lastRestoreSources = sources;
}

void QLSynthesiser::selectCurrentNoteSound()
{
    announceCurrentSound();
}
