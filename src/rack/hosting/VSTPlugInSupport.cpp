/*
 * Holds a rack snapshot, reports its contents and makes independent copies of its active plug-ins.
 * Slots share their effects by counted reference, so a call that changes an effect is felt by
 * every other holder of it. instantiateCopies is the exception: it creates new instances one at a
 * time through JUCE's asynchronous call and waits for each callback before starting the next. The
 * adder for extra plug-in formats is shared by the whole process and has its own mutex.
 */
#include "rack/hosting/VSTPlugInSupport.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

#include <mutex>

namespace
{
std::mutex qlExtraFormatsLock;

// A function-local static is built on first use, so an adder can be registered even during static
// initialisation elsewhere. Callers hold qlExtraFormatsLock while they use the reference.
std::function<void (juce::AudioPluginFormatManager&)>& qlExtraFormats()
{
    static std::function<void (juce::AudioPluginFormatManager&)> adder;
    return adder;
}
}

VSTPlugInSupport::VSTPlugInSupport()
{
    juce::Logger::writeToLog ("VSTPluginSupport");
}

VSTPlugInSupport::~VSTPlugInSupport()
{
    juce::Logger::writeToLog ("~VSTPluginSupport");
    // Copies sit in the slots as well, so dropping this list first normally destroys nothing. Each
    // effect then goes in slot order, unless someone else still holds it.
    copies.clear();
    for (auto& slot : slots)
        slot = nullptr;
}

void VSTPlugInSupport::setSlot (QLVSTEffect::Ptr effect, juce::uint8 slot, bool shouldBypass)
{
    // The index is unsigned, so a caller's -1 arrives as 255 and is refused here too.
    if (slot >= numSlots)
    {
        jassertfalse;
        return;
    }
    slots[slot] = std::move (effect);
    bypass[slot] = shouldBypass;
}

QLVSTEffect::Ptr VSTPlugInSupport::getSlot (int slot) const
{
    return slot >= 0 && slot < numSlots ? slots[(size_t) slot] : QLVSTEffect::Ptr();
}

bool VSTPlugInSupport::isBypassed (int slot) const noexcept
{
    return slot >= 0 && slot < numSlots && bypass[(size_t) slot];
}

void VSTPlugInSupport::setNonRealtimeAll (bool isNonRealtime)
{
    // Bypassed and monitor-only effects are switched as well.
    for (auto& effect : slots)
        if (effect != nullptr)
            effect->setNonRealtime (isNonRealtime);
}

bool VSTPlugInSupport::hasActivePlugIn (bool excludeMonitorOnly) const
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (slots[(size_t) slot] != nullptr && ! bypass[(size_t) slot]
            && ! (excludeMonitorOnly && slots[(size_t) slot]->isMonitorOnly()))
            return true;
    return false;
}

int VSTPlugInSupport::getMaxOutputChannels() const
{
    int widest = 0;
    for (int slot = 0; slot < numSlots; ++slot)
        if (auto& effect = slots[(size_t) slot]; effect != nullptr && ! bypass[(size_t) slot] && ! effect->isMonitorOnly())
            widest = juce::jmax (widest, effect->getOutputChannelCount());
    return widest;
}

juce::ValueTree VSTPlugInSupport::getDescriptionTree() const
{
    juce::ValueTree dsp ("dsp");
    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (slots[(size_t) slot] == nullptr)
            continue;
        auto child = slots[(size_t) slot]->getPluginDescription();
        // Empty slots are skipped, so a child's index is not its slot and the position has to be
        // stored.
        child.setProperty ("position", slot, nullptr);
        child.setProperty ("bypass", bypass[(size_t) slot], nullptr);
        dsp.appendChild (child, nullptr);
    }
    return dsp;
}

boost::shared_ptr<QLCFArray> VSTPlugInSupport::getStateArray() const
{
    auto states = boost::make_shared<QLCFArray>();
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto& effect = slots[(size_t) slot];
        if (effect == nullptr)
            continue;
        auto state = effect->getStateDictionary();
        // An effect without state is left out, and the entries keep their slot numbers: with slots
        // 0 and 5 filled, the array has two entries numbered 0 and 5.
        if (state == nullptr || state->count() == 0)
            continue;
        state->setInt (slot, "slotnumber");
        state->setBool (bypass[(size_t) slot], "bypass_state");
        state->setBool (effect->isMonitorOnly(), "audition_mode");
        states->append (*state);
    }
    // Callers must test for null, unlike with QLVSTSource::copyRackState, which returns an empty
    // array.
    return states->count() > 0 ? states : boost::shared_ptr<QLCFArray>();
}

boost::shared_ptr<QLCFArray> copyPlugInSupportState (const VSTPlugInSupport& chain)
{
    return chain.getStateArray();
}

void VSTPlugInSupport::instantiateCopies (std::shared_ptr<VSTPlugInSupport> target, std::function<void()> completion)
{
    jassert (target != nullptr);
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    {
        // The lock is held while the adder runs, so an adder must not call setExtraFormats:
        // std::mutex cannot be locked twice by one thread.
        const std::lock_guard<std::mutex> hold (qlExtraFormatsLock);
        if (qlExtraFormats() != nullptr)
            qlExtraFormats() (formats);
    }

    // A null target skips the creations, but the completion is still posted.
    for (int slot = 0; slot < numSlots && target != nullptr; ++slot)
    {
        // This counted pointer is captured by the callback below, which keeps the original alive
        // until its state and layouts have been read.
        const QLVSTEffect::Ptr original = slots[(size_t) slot];
        if (original == nullptr || bypass[(size_t) slot] || original->isMonitorOnly())
            continue;

        juce::PluginDescription description;
        if (auto* instance = original->getInstance())
            instance->fillInPluginDescription (description);

        // Shared with the callback, which may still be queued on the message thread when a
        // creation fails before it is even started.
        auto created = std::make_shared<juce::WaitableEvent>();
        formats.createPluginInstanceAsync (description, QLVSTEffect::creationSampleRate, QLVSTEffect::creationBlockSize,
            [original, target, created] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error)
            {
                if (instance != nullptr)
                {
                    juce::Logger::writeToLog ("createPluginInstanceAsync");
                    juce::Logger::writeToLog (instance->getPluginDescription().descriptiveName);
                    juce::Logger::writeToLog (instance->getPluginDescription().fileOrIdentifier);

                    // The state is read when the callback runs, so it includes changes made to the
                    // original since the creation was requested.
                    juce::MemoryBlock state;
                    if (auto* source = original->getInstance())
                        source->getStateInformation (state);

                    // Ownership passes from the unique_ptr to the shared_ptr, and the effect
                    // prepares the instance itself.
                    QLVSTEffect::Ptr copy (new QLVSTEffect (boost::shared_ptr<juce::AudioPluginInstance> (instance.release())));
                    copy->setState (state.getData(), (int) state.getSize());
                    // The layouts come after the state, so the original's layouts are the last
                    // thing asked of the copy.
                    copy->setInputLayout (original->getInputLayoutString());
                    copy->setOutputLayout (original->getOutputLayoutString());

                    // Only successes are counted, so copies are packed without gaps: originals in
                    // slots 2 and 7 become 0 and 1, and if the first fails the second becomes 0.
                    const int position = target->copies.size();
                    if (position < numSlots)
                    {
                        target->slots[(size_t) position] = copy;
                        target->copies.add (copy);
                        juce::Logger::writeToLog ("PlugIn Copy Instantiated");
                    }
                    else
                    {
                        jassertfalse;   // the target was not empty
                    }
                }
                else
                {
                    juce::Logger::writeToLog ("Instantiate Error:" + error);
                }
                // Signalled on success and failure alike, or the loop below would never end. It
                // comes last, so the waiting thread finds the copy already stored.
                created->signal();
            });

        auto* messages = juce::MessageManager::getInstance();
        while (! created->wait (1))
        {
            // The callback arrives through the message thread. If this is that thread, it has to
            // dispatch messages itself or it would wait forever. Any other thread just sleeps and
            // relies on the message thread running, so that thread must not be blocked waiting for
            // this call.
            if (messages->isThisTheMessageThread())
                messages->runDispatchLoopUntil (1);
            else
                juce::Thread::sleep (20);
        }
    }

    if (completion == nullptr)
        jassertfalse;
    else
        juce::MessageManager::callAsync (std::move (completion));
}

void VSTPlugInSupport::releaseAll()
{
    // Bypassed effects are released too. In a chain that shares the rack's live effects, this
    // unprepares them for the rack as well.
    for (auto& effect : slots)
        if (effect != nullptr)
            effect->unprepare();
}

void VSTPlugInSupport::setExtraFormats (std::function<void (juce::AudioPluginFormatManager&)> adder)
{
    const std::lock_guard<std::mutex> hold (qlExtraFormatsLock);
    qlExtraFormats() = std::move (adder);
}
