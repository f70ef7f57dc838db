#pragma once

#include "QLJuce.h"
#include "sampler/engine/midi/MidiLearnMappings.h"
#include "sampler/engine/midi/QLSimpleMidiBuffer.h"

#include <boost/signals2.hpp>

#include <atomic>
#include <memory>
#include <vector>

/**
    MIDI learn, one for the process (a counted singleton): the table that binds MIDI controllers
    to parameters of hosted processors (plug-ins of the rack), and the two queues through which
    controllers reach it: the live MIDI input (handled by a 10 ms timer on the message thread) and
    the sampler's own stream (queued by whatever renders the sampler, drained by the rack's audio
    source once per block).

    Controller ids: 0..127 are control changes of the live input (100 is the learn switch and is
    never bound); 127 + n is control change n of the sampler's stream; 128 + k is sampler control
    k (0..9), which coincides with control change k + 1 of that stream. The channel is not part
    of an id.

    Bindings are made by learning (learn on, touch a parameter, move a controller within 3 s) or
    by selecting a sampler control and then touching a parameter. `learnLock` guards the table;
    the audio thread only ever tries it. Saving and listing read a snapshot taken under the lock
    at each change, so a slot of `mappingsChanged` can list without waiting. Announcements made
    on another thread reach their slots on the message thread.
*/
class QLMidiLearn : public juce::ReferenceCountedObject, private juce::Timer
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLMidiLearn>;

    static constexpr int firstControl = 128;
    static constexpr int numControls = 10;
    static constexpr int learnController = 100;
    /** How long a touched parameter waits for a controller in learn mode. */
    static constexpr juce::int64 armedMilliseconds = 3000;

    /** The one object, made on first use under the singleton lock; null (asserted) when asked for
        while it is being made. */
    static Ptr getInstance();

    ~QLMidiLearn() override;

    boost::signals2::signal<void (bool)> learningChanged;
    boost::signals2::signal<void (bool)> controlSelectionChanged;
    boost::signals2::signal<void()> mappingsChanged;

    //==============================================================================
    /** Discards what the live queue holds and starts the 10 ms timer (the rack's audio source). */
    void startLiveInput();
    /** Any thread (the MIDI input's): queues a message of the live input. */
    void queueLiveMessage (const juce::MidiMessage& message);
    /** The thread that renders the sampler: queues the block's control changes, in order; nothing
        while the table is empty. */
    void queueSamplerMidi (const juce::MidiBuffer& midi);
    /** The rack's audio thread, once per block: applies the sampler stream's controllers. Never
        waits and never allocates; a busy table leaves them for the next block. */
    void processSamplerQueue();

    /** Messages queued from the live input since the start (short ones only reach it). */
    int getNumMessagesHandled() const noexcept  { return liveMessages; }
    /** Live messages the timer has not handled yet. */
    int getNumLivePending() const noexcept  { return liveQueue->getNumPending(); }

    //==============================================================================
    void setLearning (bool shouldLearn);
    void toggleLearning()  { setLearning (! isLearning()); }
    bool isLearning() const noexcept        { return learning; }
    bool isControlPending() const noexcept  { return controlPending; }

    /** A parameter of a hosted processor changed while learning or a control is pending. */
    void parameterTouched (juce::AudioProcessor* processor, int parameterIndex);
    /** The processor of the last touch while it is at most 3 s old; else forgets it (null). */
    juce::AudioProcessor* getArmedProcessor();
    int getArmedParameterIndex() const;

    /** Applies one controller (value 0..1); the caller holds learnLock. */
    void handleControllerMessage (int controller, float value);

    //==============================================================================
    // Sampler controls, k in 0..9.
    void selectControl (int k, bool on);
    void assignControl (juce::AudioProcessor* processor, int k, int parameterIndex);
    void unassignControl (juce::AudioProcessor* processor, int k, int parameterIndex);
    void unassignAllOfControl (int k);
    juce::AudioProcessor* findMappedProcessor (juce::int64 address);
    /** Drops every row of the processor (its rack slot is emptied); announces in every case. */
    void removeProcessor (juce::AudioProcessor* processor);

    //==============================================================================
    /** [{"controller", "parameter"}] of the processor in insertion order; void without rows. */
    juce::var saveMappings (juce::AudioProcessor* processor) const;
    /** Appends the stored rows for the processor; adds nothing (asserted) while the table is
        busy elsewhere. Announces in every case. */
    void restoreMappings (const juce::var& stored, juce::AudioProcessor* processor);
    /** "tree" of "item" {cc, plug, ptr, param, name} in insertion order; invalid without rows. */
    juce::ValueTree getMappingTree() const;
    int getNumMappings() const;

    /** The steady clock that times touches, in milliseconds; replaceable for tests. */
    void setClock (juce::int64 (*newClock)()) noexcept  { clock = newClock != nullptr ? newClock : &steadyMilliseconds; }

private:
    QLMidiLearn();
    void timerCallback() override;

    using Snapshot = std::vector<MidiLearnMapping>;

    /** Rebuilds the snapshot and the emptiness flag; learnLock is held. */
    void tableChanged();
    std::shared_ptr<const Snapshot> getSnapshot() const;

    /** Fires on the message thread: at once when called there, else posted. */
    void announceMappings();
    void announceLearning (bool on);

    class Announcer;

    mutable juce::SpinLock learnLock;
    MidiLearnMappings mappings;
    std::shared_ptr<const Snapshot> snapshot;
    mutable juce::SpinLock snapshotLock;
    std::atomic<bool> tableEmpty { true };

    std::atomic<bool> learning { false };
    std::atomic<bool> controlPending { false };
    std::atomic<int> pendingController { -1 };
    std::atomic<juce::AudioProcessor*> armedProcessor { nullptr };
    std::atomic<int> armedParameter { 0 };
    std::atomic<juce::int64> armedTime { 0 };
    static juce::int64 steadyMilliseconds() noexcept  { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }
    juce::int64 (*clock)() = &steadyMilliseconds;

    std::unique_ptr<QLSimpleMidiBuffer> liveQueue, samplerQueue;
    juce::MidiBuffer liveBlock;
    std::atomic<int> liveMessages { 0 };
    std::unique_ptr<Announcer> announcer;

    JUCE_DECLARE_NON_COPYABLE (QLMidiLearn)
};
