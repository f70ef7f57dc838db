#pragma once

#include "QLJuce.h"

#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

/** A linear glide towards each new input over a fixed number of steps (0: no glide). */
struct RoutingSmoother
{
    float target = 0.0f, current = 0.0f;
    int remainingSteps = 0;
    int stepCount = 20;
    float stepFactor = 0.05f;
    float increment = 0.0f;

    float next (float x) noexcept;
    /** Target, current value and remaining steps back to 0. */
    void resetState() noexcept  { target = current = 0.0f; remainingSteps = 0; }
};

/** One routing's settings as the audio side keeps them, with its running state (phase and the two
    smoothers), which an edit of the settings leaves as it was. */
struct ModulationSettings
{
    bool invert = false;
    double min = 0.0;
    double max = 1.0;
    /** -1 marks a removal. */
    double amount = 1.0;
    int jitter = 0;
    double multiplier = 1.0;
    float smooth = 0.0f;
    bool duplicate = false;
    juce::NormalisableRange<double> range { 0.0, 1.0 };
    bool on = true;
    bool noteoff = false;
    std::string dest;
    /** The same id as JUCE text, made on the message thread: the audio side hands it on without
        allocating. */
    juce::String destId;
    float freq = 1.0f;
    float phase = 0.0f;
    RoutingSmoother valueSmoother;
    RoutingSmoother rateSmoother { 0.0f, 0.0f, 0, 3, 1.0f / 3.0f, 0.0f };

    /** Takes over the settings of another record, keeping this one's phase and smoothers. The
        two are swapped, so the other is left holding this one's old settings (its text among
        them) and nothing is allocated or freed here: the audio side edits a routing this way. */
    void takeSettings (ModulationSettings& other) noexcept;
};

/** What travels from the message thread to the audio thread for one routing edit. */
struct ModulationRoutingUpdate
{
    int source = 0;
    std::string id;
    ModulationSettings settings;
};

/**
    The modulation routing of one sampler slot. It observes the slot's "modsettings" tree on the
    message thread, turns every routing edit into a record, and sends the records through a
    single-producer, single-consumer queue (100 places) to the audio thread, which applies them
    to the routing table (drainUpdates) before it evaluates the routings.

    While no block runs (setConsumerRunning false) the message thread applies a full queue
    itself, as the table's only user then, which is the ordinary course of a preset of 100 or
    more routings restored while the sampler is stopped. While blocks run, a record that finds
    the queue full waits on the message thread, behind any that wait already, and goes onto the
    queue as the audio side frees places (at the next record, or from a timer while any wait):
    the message thread never waits for a block, which may not come (a prepared sampler no device
    calls, a restore that holds the slots' lock). The audio side reads the queue at every block,
    also while the layer's modulation is off. No routing is lost.

    The audio side neither allocates nor frees. The message thread keeps the set of routing ids
    the table will hold once the queue is applied, and sends with each record the map nodes the
    table lacks (a routing node holding the id and settings, a source node holding a fresh
    ModulationParameter), which the drain links in. What the drain unlinks, a removed routing or
    source and an edited routing's old settings, it leaves in the record's place in the queue,
    where the message thread frees it when it next writes that place.
*/
class QLModulationHandler : private juce::ValueTree::Listener,
                            private juce::Timer
{
public:
    using Routings = std::map<std::string, ModulationSettings>;

    /** The routings of one source, by routing id. */
    class ModulationParameter : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<ModulationParameter>;
        ~ModulationParameter() override = default;
        Routings routings;
    };

    using Table = std::map<int, ModulationParameter::Ptr>;
    static constexpr int queueCapacity = 100;

    explicit QLModulationHandler (const juce::ValueTree& routingTree);
    ~QLModulationHandler() override;

    /** Message thread. */
    void enqueueUpdate (const ModulationRoutingUpdate& record);
    /** Audio thread (or the message thread while no block runs): applies every queued record. */
    void drainUpdates();

    /** The table after the last drain; the audio side's. */
    Table& getTable() noexcept             { return table; }
    bool isActive() const noexcept         { return active.load (std::memory_order_relaxed); }
    /** Message thread: the records not yet applied, on the queue and waiting for a place on it. */
    int getNumPendingUpdates() const noexcept  { return fifo.getNumReady() + (int) waiting.size(); }

    void setConsumerRunning (bool running) noexcept  { consumerRunning = running; }
    bool isConsumerRunning() const noexcept          { return consumerRunning; }

    /** The record the handler builds from a routing tree (exposed for its tests). */
    static ModulationRoutingUpdate buildRecord (const juce::ValueTree& routing, const juce::String& id);

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    /** One place of the update queue: the record and the nodes that travel with it, both ways. */
    struct QueuedUpdate
    {
        ModulationRoutingUpdate record;
        Routings::node_type routingNode;
        Table::node_type sourceNode;
    };

    void timerCallback() override  { flushWaiting(); }

    void enqueueRemoval (const juce::ValueTree& routing);
    /** Onto the queue, false when it has no place. */
    bool write (const ModulationRoutingUpdate& record);
    void flushWaiting();
    void prepareNodes (QueuedUpdate& place);
    void apply (QueuedUpdate& place);

    Table table;
    juce::AbstractFifo fifo { queueCapacity };
    std::vector<QueuedUpdate> queue;
    /** Message thread: the routing ids of each source once every queued record is applied. */
    std::map<int, std::set<std::string>> queuedShape;
    /** Message thread: records that found the queue full, oldest first. */
    std::deque<ModulationRoutingUpdate> waiting;
    juce::ValueTree tree;
    std::atomic<bool> active { true };
    std::atomic<bool> consumerRunning { false };

    JUCE_DECLARE_NON_COPYABLE (QLModulationHandler)
};
