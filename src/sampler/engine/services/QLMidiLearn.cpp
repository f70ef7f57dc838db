/*
 * Keeps one process-wide store of controller-to-parameter mappings and moves queued controller
 * values onto the mapped parameters. Mappings come from an armed learn that the next parameter
 * touch completes, from direct control assignments, or from stored ones. An atomic flag mirrors
 * whether the store holds anything, so the audio thread can skip an empty store without locking.
 * Change signals go out after the store's lock is released, because a spin lock is not re-entrant
 * and a listener may well read the store back.
 */
#include "sampler/engine/services/QLMidiLearn.h"

namespace
{
// Covers both the null check and the creation, so two threads that ask first at the same time
// still share one service.
juce::CriticalSection qlMidiLearnSingletonLock;
QLMidiLearn* qlMidiLearnInstance = nullptr;
}

QLMidiLearn::Ptr QLMidiLearn::getInstance()
{
    const juce::ScopedLock sl (qlMidiLearnSingletonLock);
    if (qlMidiLearnInstance == nullptr)
        qlMidiLearnInstance = new QLMidiLearn();
    return qlMidiLearnInstance;
}

QLMidiLearn::QLMidiLearn()
{
    // The first holder makes it; the service then lives for the process, so that a mapping
    // survives the moments when no audio source holds a reference.
    incReferenceCount();
}

QLMidiLearn::~QLMidiLearn()
{
    // Stopped here, while this class's part of the object still exists, since the timer calls back
    // through a virtual method.
    stopTimer();
}

void QLMidiLearn::setLearningMode (bool shouldLearn)
{
    // The flag changes before the signal, so a listener that asks isLearning() already gets the
    // new value.
    learning = shouldLearn;
    learningChanged (shouldLearn);
}

void QLMidiLearn::parameterTouched (juce::AudioProcessor* processor, int parameterIndex)
{
    {
        const juce::SpinLock::ScopedLockType sl (touchLock);
        lastTouched = { processor, parameterIndex, juce::Time::getMillisecondCounter() };
    }

    // Taking the controller and disarming are one atomic step: when two threads touch parameters
    // at once, only one of them completes the learn.
    const int controller = armedController.exchange (-1);
    if (controller < 0 || processor == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (mappingLock);
        mappings.eraseController (controller);
        mappings.push_back ({ controller, processor, parameterIndex });
        // Written while the lock is held, so the flag and the store change together for other lock
        // holders.
        hasMappings = true;
    }
    mappingsChanged();
}

QLMidiLearn::Touch QLMidiLearn::getLastTouched() const
{
    const juce::SpinLock::ScopedLockType sl (touchLock);
    return lastTouched;
}

// Controls are stored as controller numbers from firstControl up: control 3 becomes 128 + 3 = 131.
void QLMidiLearn::assignControl (juce::AudioProcessor* processor, int control, int parameterIndex)
{
    {
        const juce::SpinLock::ScopedLockType sl (mappingLock);
        if (processor != nullptr)
            mappings.eraseController (firstControl + control, parameterIndex);
        mappings.push_back ({ firstControl + control, processor, parameterIndex });
        hasMappings = true;
    }
    mappingsChanged();
}

void QLMidiLearn::removeControlAssignment (juce::AudioProcessor* processor, int control, int parameterIndex)
{
    {
        const juce::SpinLock::ScopedLockType sl (mappingLock);
        // With a null processor nothing is erased, though listeners are still notified.
        if (processor != nullptr)
            mappings.eraseController (firstControl + control, parameterIndex);
        // Recomputed rather than cleared, since other assignments may remain.
        hasMappings = ! mappings.empty();
    }
    mappingsChanged();
}

void QLMidiLearn::removeControlAssignments (int control)
{
    {
        const juce::SpinLock::ScopedLockType sl (mappingLock);
        mappings.eraseController (firstControl + control);
        hasMappings = ! mappings.empty();
    }
    mappingsChanged();
}

// The number is only compared with the stored pointers and never turned into a pointer itself, so
// an outdated address gives null instead of being dereferenced.
juce::AudioProcessor* QLMidiLearn::findInstance (juce::int64 address) const
{
    const juce::SpinLock::ScopedLockType sl (mappingLock);
    for (const auto& mapping : mappings)
        if ((juce::int64) (juce::pointer_sized_int) mapping.processor == address)
            return mapping.processor;
    return nullptr;
}

juce::ValueTree QLMidiLearn::getAssignmentTree() const
{
    juce::ValueTree tree ("tree");
    {
        const juce::SpinLock::ScopedLockType sl (mappingLock);
        mappings.toValueTree (tree);
    }
    return tree.getNumChildren() > 0 ? tree : juce::ValueTree();
}

void QLMidiLearn::forgetInstance (juce::AudioProcessor* processor)
{
    if (processor != nullptr)
    {
        const juce::SpinLock::ScopedLockType sl (mappingLock);
        mappings.eraseProcessor (processor);
        hasMappings = ! mappings.empty();
    }
    mappingsChanged();
}

juce::var QLMidiLearn::getInstanceMappings (juce::AudioProcessor* processor) const
{
    if (processor == nullptr)
        return {};

    juce::Array<juce::var> found;
    {
        const juce::SpinLock::ScopedLockType sl (mappingLock);
        // Insertion order, not the by-processor view's, so a stored slot reads back as learnt.
        for (const auto& mapping : mappings)
        {
            if (mapping.processor != processor)
                continue;
            // The var built from it below takes a reference and so owns the object.
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("controller", mapping.controller);
            entry->setProperty ("parameter", mapping.parameterIndex);
            found.add (juce::var (entry));
        }
    }
    return found.isEmpty() ? juce::var() : juce::var (found);
}

void QLMidiLearn::restoreInstanceMappings (const juce::var& stored, juce::AudioProcessor* processor)
{
    {
        const juce::SpinLock::ScopedTryLockType sl (mappingLock);
        if (! sl.isLocked())
        {
            jassertfalse;
        }
        else if (processor != nullptr && stored.isArray() && stored.size() > 0)
        {
            for (const auto& element : *stored.getArray())
            {
                auto* object = element.getDynamicObject();
                // Both properties are required, as a missing one would otherwise convert to 0 and
                // map a real controller or parameter.
                if (object == nullptr || ! object->hasProperty ("controller") || ! object->hasProperty ("parameter"))
                    continue;
                mappings.push_back ({ (int) object->getProperty ("controller"), processor, (int) object->getProperty ("parameter") });
            }
            hasMappings = ! mappings.empty();
        }
    }
    mappingsChanged();
}

int QLMidiLearn::getNumMappings() const
{
    const juce::SpinLock::ScopedLockType sl (mappingLock);
    return (int) mappings.size();
}

//==============================================================================
void QLMidiLearn::emptyQueue()
{
    // Nothing is copied out: the returned scoped read is destroyed at the end of the statement,
    // and that marks the messages as consumed.
    queue.read (queue.getNumReady());
}

void QLMidiLearn::beginListening()
{
    emptyQueue();
    startTimer (10);
}

void QLMidiLearn::queueLiveMessage (const juce::MidiMessage& message)
{
    // Counts every message received, including non-controllers and those a full queue drops.
    ++handled;
    if (! message.isController())
        return;

    // The scoped write publishes the slot when it goes out of scope, after the message is stored.
    // The FIFO keeps one slot free, so 512 slots hold at most 511 messages; when full, blockSize1
    // is 0.
    const auto write = queue.write (1);
    if (write.blockSize1 > 0)
        queued[(size_t) write.startIndex1] = { message.getControllerNumber(), message.getControllerValue() };
}

void QLMidiLearn::applyPendingControllers()
{
    if (! hasMappings)
    {
        // Drained even with nothing mapped, so that old movements are not applied to a mapping
        // made later.
        emptyQueue();
        return;
    }

    // Locked before the queue is read, because a scoped read consumes its messages when it ends;
    // returning here leaves them queued.
    const juce::SpinLock::ScopedTryLockType sl (mappingLock);
    if (! sl.isLocked())
        return;

    // The ready messages may wrap round the end of the array: four starting at slot 510 come as
    // 510 and 511 in the first block, then 0 and 1 in the second. Values are scaled from 0..127 to
    // 0..1.
    const auto read = queue.read (queue.getNumReady());
    for (int i = 0; i < read.blockSize1; ++i)
        handleControllerMessage (queued[(size_t) (read.startIndex1 + i)].controller + 127,
                                 (float) queued[(size_t) (read.startIndex1 + i)].value / 127.0f);
    for (int i = 0; i < read.blockSize2; ++i)
        handleControllerMessage (queued[(size_t) (read.startIndex2 + i)].controller + 127,
                                 (float) queued[(size_t) (read.startIndex2 + i)].value / 127.0f);
}

void QLMidiLearn::handleControllerMessage (int controller, float value)
{
    // One controller may drive several parameters, so the whole range of equal keys is visited.
    auto range = mappings.get<MidiLearnByController>().equal_range (controller);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->processor == nullptr)
            continue;
        const auto& parameters = it->processor->getParameters();
        // The index may come from stored data or a processor whose parameter list differs, so it
        // is checked against the current list. setValue does not itself notify the host.
        if (it->parameterIndex >= 0 && it->parameterIndex < parameters.size())
            parameters[it->parameterIndex]->setValue (value);
    }
}
