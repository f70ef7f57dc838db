#pragma once

#include "QLJuce.h"
#include "sampler/engine/services/MidiLearnMappings.h"

#include <boost/signals2.hpp>

#include <array>
#include <atomic>

/**
    The MIDI-learn service, one for the process (a counted singleton): the store of which MIDI
    controller drives which parameter of which processor (a sampler effect or a hosted plug-in),
    the learning flag, the last touched parameter and the queue of controller messages the audio
    thread applies before each block.

    Every reader and writer of the store holds `mappingLock` (a spin lock: the audio thread takes
    it too). Changes emit `mappingsChanged` on the thread that made them.

    Controller numbers 0..127 are MIDI controllers; 128 + i (i = 0..9) is the sampler's assignable
    control i.
*/
class QLMidiLearn : public juce::ReferenceCountedObject, private juce::Timer
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLMidiLearn>;

    static constexpr int firstControl = 128;
    static constexpr int numControls = 10;
    /** The controller that switches learning on (value 1) and off (0); never learned. */
    static constexpr int learnController = 100;

    /** The process-wide service, made on first use under the singleton's lock. */
    static Ptr getInstance();

    ~QLMidiLearn() override;

    //==============================================================================
    bool isLearning() const noexcept  { return learning; }
    void setLearningMode (bool shouldLearn);
    void toggleLearning()  { setLearningMode (! isLearning()); }

    /** A learn is armed and waits for the next touched parameter. */
    bool isWaitingForParameter() const noexcept  { return armedController.load() >= 0; }
    /** Arms a learn: the next touched parameter is mapped to the controller. -1 disarms. */
    void armController (int controller)  { armedController = controller; }

    /** Records the parameter as the last touched; completes an armed learn (the controller's
        earlier assignments go first). Any thread. */
    void parameterTouched (juce::AudioProcessor* processor, int parameterIndex);

    struct Touch
    {
        juce::AudioProcessor* processor = nullptr;
        int parameterIndex = -1;
        juce::uint32 time = 0;
    };
    Touch getLastTouched() const;

    //==============================================================================
    // Assignments of the sampler's controls (0..9).
    void assignControl (juce::AudioProcessor* processor, int control, int parameterIndex);
    void removeControlAssignment (juce::AudioProcessor* processor, int control, int parameterIndex);
    void removeControlAssignments (int control);

    /** The processor of some assignment whose address is `address`, else null. */
    juce::AudioProcessor* findInstance (juce::int64 address) const;

    /** Every assignment ("tree" of "item"s); an invalid tree when there is none. */
    juce::ValueTree getAssignmentTree() const;

    /** Drops every assignment into the processor (it is going away). Null only notifies. */
    void forgetInstance (juce::AudioProcessor* processor);

    /** The processor's assignments as [{"controller", "parameter"}]; void when it has none. */
    juce::var getInstanceMappings (juce::AudioProcessor* processor) const;
    /** Adds the stored assignments (as getInstanceMappings gives them) for the processor.
        Elements that are not objects with both properties are skipped. */
    void restoreInstanceMappings (const juce::var& mappings, juce::AudioProcessor* processor);

    int getNumMappings() const;

    //==============================================================================
    // Controller messages.

    /** Empties the queue of received controller messages and starts the 10 ms timer. */
    void beginListening();
    /** A message of the primary MIDI input (any thread): controllers are queued for the audio
        thread; a full queue drops the message. */
    void queueLiveMessage (const juce::MidiMessage& message);
    int getNumMessagesHandled() const noexcept  { return handled; }

    /** Audio thread: applies the queued controllers to their mapped parameters. Never waits: a
        busy store leaves the queue for the next block. */
    void applyPendingControllers();

    boost::signals2::signal<void()> mappingsChanged;
    boost::signals2::signal<void (bool)> learningChanged;

private:
    QLMidiLearn();
    void timerCallback() override {}
    /** Sets every parameter mapped to the controller; the store's lock is held. */
    void handleControllerMessage (int controller, float value);
    void emptyQueue();

    mutable juce::SpinLock mappingLock;
    MidiLearnMappings mappings;
    std::atomic<bool> hasMappings { false };
    std::atomic<bool> learning { false };
    std::atomic<int> armedController { -1 };

    mutable juce::SpinLock touchLock;
    Touch lastTouched;

    struct QueuedController { int controller; int value; };
    static constexpr int queueSize = 512;
    juce::AbstractFifo queue { queueSize };
    std::array<QueuedController, queueSize> queued {};
    std::atomic<int> handled { 0 };

    JUCE_DECLARE_NON_COPYABLE (QLMidiLearn)
};
