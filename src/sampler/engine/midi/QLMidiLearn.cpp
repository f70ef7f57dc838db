/*
 * Takes controller moves from two queues and writes their values to the parameters bound to them
 * in a table. The timer and the audio thread both end in handleControllerMessage with learnLock
 * held, the first with ids 0 to 127, the second with ids shifted up by 127. Each change to the
 * table is followed by tableChanged, which publishes a fresh copy that readers can take without
 * learnLock, and then by an announcement to the listeners. Rows hold plain processor pointers, so
 * removeProcessor has to run before a processor is deleted.
 */
#include "sampler/engine/midi/QLMidiLearn.h"

#include "platform/text/QLJSONReader.h"

namespace
{
juce::CriticalSection qlMidiLearnSingletonLock;
QLMidiLearn* qlMidiLearnInstance = nullptr;
bool qlMidiLearnCreating = false;

bool qlOnMessageThread()
{
    // Asks for the manager without creating one, so a call from the audio thread has no such side
    // effect; with no manager the answer is false and announcements are posted.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}
}

/** Hands announcements made off the message thread over to it. Posting reuses one message, so
    the audio thread allocates nothing. */
class QLMidiLearn::Announcer : public juce::AsyncUpdater
{
public:
    explicit Announcer (QLMidiLearn& o) : owner (o) {}
    ~Announcer() override  { cancelPendingUpdate(); }

    void postMappings()            { mappings = true; triggerAsyncUpdate(); }
    // The state is stored before its flag, so the handler that sees the flag also finds the state.
    // Posting true and then false before the handler runs gives one learningChanged (false).
    void postLearning (bool on)    { learningState = on; learning = true; triggerAsyncUpdate(); }

    void handleAsyncUpdate() override
    {
        // Each flag is cleared before its signal fires, so a post made while the slots run is kept
        // for another update.
        if (learning.exchange (false))
            owner.learningChanged (learningState.load());
        if (mappings.exchange (false))
            owner.mappingsChanged();
    }

private:
    QLMidiLearn& owner;
    std::atomic<bool> mappings { false }, learning { false }, learningState { false };
};

//==============================================================================
QLMidiLearn::Ptr QLMidiLearn::getInstance()
{
    const juce::ScopedLock sl (qlMidiLearnSingletonLock);
    // The critical section is re-entrant: a nested call on the constructing thread gets here
    // instead of deadlocking, while other threads wait above and find the finished object.
    if (qlMidiLearnCreating)
    {
        jassertfalse;   // asked for from inside its own construction
        return nullptr;
    }
    // An instance whose last reference has just gone is being deleted: a new one takes its place.
    if (qlMidiLearnInstance == nullptr || qlMidiLearnInstance->getReferenceCount() <= 0)
    {
        qlMidiLearnCreating = true;
        qlMidiLearnInstance = new QLMidiLearn();
        qlMidiLearnCreating = false;
    }
    return qlMidiLearnInstance;
}

// The snapshot starts as an empty vector, not null, because its readers dereference it unchecked.
QLMidiLearn::QLMidiLearn()
    : snapshot (std::make_shared<const Snapshot>()),
      liveQueue (std::make_unique<QLSimpleMidiBuffer>()),
      samplerQueue (std::make_unique<QLSimpleMidiBuffer>()),
      announcer (std::make_unique<Announcer> (*this))
{
    // Storage is reserved up front, and clear() keeps it, so the timer refills the block without
    // growing it from nothing on each tick.
    liveBlock.ensureSize (3 * 4 * QLSimpleMidiBuffer::capacity);
    juce::Logger::writeToLog ("QLMidiLearn");
    // The table lives for the process: the bindings survive the moments when no audio source
    // holds a reference, and the object is never torn down after the message loop has gone.
    incReferenceCount();
}

QLMidiLearn::~QLMidiLearn()
{
    // The timer stops first because its callback uses the live queue, which is freed below.
    stopTimer();
    {
        const juce::ScopedLock sl (qlMidiLearnSingletonLock);
        // A replacement may already be registered while this object is being deleted; only its own
        // registration is cleared.
        if (qlMidiLearnInstance == this)
            qlMidiLearnInstance = nullptr;
    }
    announcer.reset();
    samplerQueue.reset();
    liveQueue.reset();
}

//==============================================================================
void QLMidiLearn::tableChanged()
{
    auto rows = std::make_shared<Snapshot> (mappings.begin(), mappings.end());

    // Declared outside the lock's scope so that the previous rows, if this was their last
    // reference, are freed after the spin lock is released. The copy above is likewise made before
    // taking it.
    std::shared_ptr<const Snapshot> old;
    {
        const juce::SpinLock::ScopedLockType sl (snapshotLock);
        old = std::move (snapshot);
        snapshot = std::move (rows);
    }
    tableEmpty = mappings.empty();
}

std::shared_ptr<const QLMidiLearn::Snapshot> QLMidiLearn::getSnapshot() const
{
    // The lock covers just the pointer copy. The caller's reference keeps those rows alive and
    // unchanged while later changes publish new ones.
    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    return snapshot;
}

void QLMidiLearn::announceMappings()
{
    if (qlOnMessageThread())
        mappingsChanged();
    else
        announcer->postMappings();
}

void QLMidiLearn::announceLearning (bool on)
{
    if (qlOnMessageThread())
        learningChanged (on);
    else
        announcer->postLearning (on);
}

//==============================================================================
void QLMidiLearn::startLiveInput()
{
    jassert (liveQueue != nullptr);
    liveQueue->reset();
    startTimer (10);
}

void QLMidiLearn::queueLiveMessage (const juce::MidiMessage& message)
{
    // Anything over three bytes, such as SysEx, is neither queued nor counted; notes and other
    // short messages are, and the timer skips them.
    if (message.getRawDataSize() > 3)
        return;
    ++liveMessages;
    liveQueue->push (message);
}

void QLMidiLearn::queueSamplerMidi (const juce::MidiBuffer& midi)
{
    if (tableEmpty)
        return;
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isController())
            samplerQueue->push (message);
    }
}

void QLMidiLearn::timerCallback()
{
    jassert (liveQueue != nullptr);
    // Held for the whole tick, as handleControllerMessage requires; a processSamplerQueue call
    // meanwhile fails its try and keeps its messages queued.
    const juce::SpinLock::ScopedLockType sl (learnLock);
    liveBlock.clear();
    liveQueue->popAll (liveBlock);
    for (const auto metadata : liveBlock)
    {
        const auto message = metadata.getMessage();
        if (message.isController())
            handleControllerMessage (message.getControllerNumber(), (float) message.getControllerValue() / 127.0f);
    }
}

void QLMidiLearn::processSamplerQueue()
{
    jassert (samplerQueue != nullptr);
    if (tableEmpty)
    {
        // With no rows there is nothing to drive, and dropping what is left keeps old moves from
        // reaching a binding made later.
        samplerQueue->reset();
        return;
    }

    const juce::SpinLock::ScopedTryLockType sl (learnLock);
    if (! sl.isLocked())
        return;

    juce::MidiMessage message;
    // Control change 1 with value 64 becomes id 128, the first sampler control, and about 0.504.
    while (samplerQueue->pop (message))
        handleControllerMessage (127 + message.getControllerNumber(), (float) message.getControllerValue() / 127.0f);
}

//==============================================================================
void QLMidiLearn::setLearning (bool shouldLearn)
{
    learning = shouldLearn;
    announceLearning (shouldLearn);
}

juce::AudioProcessor* QLMidiLearn::getArmedProcessor()
{
    // A touch at 10000 ms still counts at 13000; at 13001 it is forgotten.
    if (clock() - armedTime.load() <= armedMilliseconds)
        return armedProcessor.load();
    armedProcessor = nullptr;
    armedTime = 0;
    return nullptr;
}

int QLMidiLearn::getArmedParameterIndex() const
{
    // Call this only after getArmedProcessor has returned a processor.
    jassert (armedProcessor.load() != nullptr);
    return armedParameter;
}

void QLMidiLearn::handleControllerMessage (int controller, float value)
{
    if (controller == learnController)
    {
        // Only the end values switch: 127 arrives as exactly 1.0 and 0 as 0.0. Anything between,
        // such as 64, is swallowed without effect.
        if (value == 1.0f)
            setLearning (true);
        else if (value == 0.0f)
            setLearning (false);
        return;
    }

    bool changed = false;
    if (learning)
    {
        if (auto* armed = getArmedProcessor())
        {
            // Learning replaces all earlier rows of this controller, on whichever processor, so
            // one move binds it to a single parameter.
            mappings.eraseController (controller);
            mappings.push_back ({ controller, armed, getArmedParameterIndex() });
            tableChanged();
            juce::Logger::writeToLog ("Mapping Cache:" + juce::String ((int) mappings.size()));
            setLearning (false);
            changed = true;
        }
    }

    // Looked up after any learning above, so the move that makes a binding also sets the parameter
    // at once.
    auto range = mappings.get<MidiLearnByController>().equal_range (controller);
    for (auto it = range.first; it != range.second; ++it)
    {
        const auto& parameters = it->processor->getParameters();
        if (it->parameterIndex < 0 || it->parameterIndex >= parameters.size())
        {
            jassertfalse;   // the processor has fewer parameters than the row names
            continue;
        }
        parameters[it->parameterIndex]->setValue (value);
    }

    // The caller still holds learnLock, which is not re-entrant. On the message thread the slots
    // run right here, so they must keep to the snapshot readers and not call a method that waits
    // for the lock.
    if (changed)
        announceMappings();
}

void QLMidiLearn::parameterTouched (juce::AudioProcessor* processor, int parameterIndex)
{
    // Parameter and time are stored before the processor, so a thread that picks up the new
    // pointer finds them already in place.
    armedParameter = parameterIndex;
    armedTime = clock();
    armedProcessor = processor;

    if (! controlPending || processor == nullptr)
        return;

    const int controller = pendingController;
    jassert (controller >= firstControl);
    // The selection is used up by one touch; it is set again below if the touched parameter does
    // not qualify.
    controlPending = false;
    {
        const juce::SpinLock::ScopedLockType sl (learnLock);
        if (! mappings.empty())
        {
            const auto& byProcessor = mappings.get<MidiLearnByProcessor>();
            const auto earliest = byProcessor.find (processor);
            if (earliest != byProcessor.end() && earliest->parameterIndex == parameterIndex)
            {
                // A parameter a control already drives keeps the selection waiting.
                controlPending = true;
                return;
            }
            // A row equal in all three fields is not added twice; the call then ends without an
            // announcement.
            for (const auto& mapping : mappings)
                if (mapping.controller == controller && mapping.processor == processor && mapping.parameterIndex == parameterIndex)
                    return;
        }
        mappings.push_back ({ controller, processor, parameterIndex });
        tableChanged();
    }
    // Announced after the lock is released, since a slot run from here may call methods that take
    // learnLock.
    announceMappings();
}

//==============================================================================
void QLMidiLearn::selectControl (int k, bool on)
{
    jassert (k >= 0 && k < numControls);
    // The control is stored before the flag that makes parameterTouched read it. The signal below
    // fires on the calling thread, with no hand-over to the message thread.
    pendingController = firstControl + k;
    controlPending = on;
    controlSelectionChanged (on);
}

void QLMidiLearn::assignControl (juce::AudioProcessor* processor, int k, int parameterIndex)
{
    {
        const juce::SpinLock::ScopedLockType sl (learnLock);
        if (processor != nullptr)
        {
            // For k = 2 and parameter 5 this removes the rows of id 130 with index 5, on whichever
            // processor, so repeating an assignment leaves one row.
            mappings.eraseController (firstControl + k, parameterIndex);
            mappings.push_back ({ firstControl + k, processor, parameterIndex });
            tableChanged();
        }
    }
    announceMappings();
}

void QLMidiLearn::unassignControl (juce::AudioProcessor* processor, int k, int parameterIndex)
{
    {
        const juce::SpinLock::ScopedLockType sl (learnLock);
        if (processor != nullptr && mappings.eraseController (firstControl + k, parameterIndex) > 0)
            tableChanged();
    }
    announceMappings();
}

void QLMidiLearn::unassignAllOfControl (int k)
{
    {
        const juce::SpinLock::ScopedLockType sl (learnLock);
        // A new snapshot is built only when a row went; the announcement follows either way.
        if (mappings.eraseController (firstControl + k) > 0)
            tableChanged();
    }
    announceMappings();
}

juce::AudioProcessor* QLMidiLearn::findMappedProcessor (juce::int64 address)
{
    const juce::SpinLock::ScopedLockType sl (learnLock);
    // The address is only compared, never dereferenced, so one that belongs to no bound processor
    // simply gives null.
    for (const auto& mapping : mappings)
        if ((juce::int64) (juce::pointer_sized_int) mapping.processor == address)
            return mapping.processor;
    return nullptr;
}

void QLMidiLearn::removeProcessor (juce::AudioProcessor* processor)
{
    if (processor != nullptr)
    {
        // Waiting for the lock lets a controller move in progress finish with the processor before
        // its rows go.
        const juce::SpinLock::ScopedLockType sl (learnLock);
        if (mappings.eraseProcessor (processor) > 0)
            tableChanged();
    }
    announceMappings();
}

//==============================================================================
juce::var QLMidiLearn::saveMappings (juce::AudioProcessor* processor) const
{
    if (processor == nullptr)
        return {};

    juce::Array<juce::var> found;
    for (const auto& row : *getSnapshot())
    {
        if (row.processor != processor)
            continue;
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("controller", row.controller);
        entry->setProperty ("parameter", row.parameterIndex);
        found.add (juce::var (entry));
    }
    // The processor is not part of the entries; restoreMappings gets it from its caller. Without
    // rows the result is void, which restoreMappings takes as nothing to add.
    return found.isEmpty() ? juce::var() : juce::var (found);
}

void QLMidiLearn::restoreMappings (const juce::var& stored, juce::AudioProcessor* processor)
{
    {
        const juce::SpinLock::ScopedTryLockType sl (learnLock);
        if (! sl.isLocked())
        {
            jassertfalse;   // the table is busy elsewhere: the stored rows are not added
        }
        else if (processor != nullptr && stored.isArray() && stored.size() > 0)
        {
            bool added = false;
            for (const auto& element : *stored.getArray())
            {
                auto* object = element.getDynamicObject();
                // An entry that is no object or lacks either number is skipped and the rest still
                // load. Rows are appended to those present, with no check for duplicates.
                if (object == nullptr || ! object->hasProperty ("controller") || ! object->hasProperty ("parameter"))
                    continue;
                // Stored numbers may be of any size.
                mappings.push_back ({ QLJSONReader::toInt (object->getProperty ("controller")), processor,
                                      QLJSONReader::toInt (object->getProperty ("parameter")) });
                added = true;
            }
            // One snapshot for the whole batch instead of a copy of the table per row.
            if (added)
                tableChanged();
        }
    }
    announceMappings();
}

juce::ValueTree QLMidiLearn::getMappingTree() const
{
    std::shared_ptr<const Snapshot> rows;
    // The message thread must not try learnLock here: a mappingsChanged slot can run while the
    // timer, on this same thread, holds it, and the try would fail and list nothing.
    if (qlOnMessageThread())
    {
        rows = getSnapshot();
    }
    else
    {
        const juce::SpinLock::ScopedTryLockType sl (learnLock);
        if (! sl.isLocked())
        {
            jassertfalse;   // busy on another thread: nothing is listed
            return {};
        }
        rows = getSnapshot();
    }

    if (rows->empty())
        return {};

    juce::ValueTree tree ("tree");
    // Names are fetched from the processors here, after any lock is released, so a slow getName
    // does not hold up the audio thread's try.
    MidiLearnMappings::appendItems (*rows, tree);
    return tree;
}

int QLMidiLearn::getNumMappings() const
{
    return (int) getSnapshot()->size();
}
