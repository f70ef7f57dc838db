#include "sampler/engine/slot/QLModulationHandler.h"

#include "sampler/engine/slot/QLSamplerControlQueue.h"

float RoutingSmoother::next (float x) noexcept
{
    if (x != target)
    {
        increment = (x - current) * stepFactor;
        remainingSteps = stepCount;
        target = x;
    }

    if (remainingSteps == 0)
        return target;

    --remainingSteps;
    current += increment;
    if (remainingSteps == 0)
        current = target;
    return current;
}

void ModulationSettings::takeSettings (ModulationSettings& other) noexcept
{
    const auto keptPhase = phase;
    const auto keptValue = valueSmoother;
    const auto keptRate = rateSmoother;
    std::swap (*this, other);
    phase = keptPhase;
    valueSmoother = keptValue;
    rateSmoother = keptRate;
}

//==============================================================================
QLModulationHandler::QLModulationHandler (const juce::ValueTree& routingTree)
    : queue ((size_t) queueCapacity), tree (routingTree)
{
    // Room for a routing id in every place, so that copying one in rarely allocates.
    for (auto& place : queue)
        place.record.id.reserve (40);

    if (tree.hasProperty ("active"))
        active = (bool) tree["active"];
    tree.addListener (this);
}

QLModulationHandler::~QLModulationHandler()
{
    tree.removeListener (this);
    table.clear();
}

ModulationRoutingUpdate QLModulationHandler::buildRecord (const juce::ValueTree& routing, const juce::String& id)
{
    ModulationRoutingUpdate r;
    r.source = (int) routing.getProperty ("cc", 0);
    r.id = id.toStdString();

    auto& s = r.settings;
    s.min = (double) routing.getProperty ("min", 0.0);
    s.max = (double) routing.getProperty ("max", 1.0);
    s.invert = (bool) routing.getProperty ("invert", false);
    s.multiplier = (double) routing.getProperty ("multiplier", 1.0);
    s.jitter = (int) routing.getProperty ("jitter", 0);
    s.amount = (double) routing.getProperty ("amount", 1.0);
    s.on = (double) routing.getProperty ("on", 1.0) > 0.5;
    s.freq = (float) routing.getProperty ("freq", 1.0f);
    s.smooth = (float) routing.getProperty ("smooth", 0.0f);
    s.duplicate = (bool) routing.getProperty ("duplicate", false);
    s.noteoff = (double) routing.getProperty ("noteoff", 0.0) > 0.5;
    s.destId = routing.getProperty ("dest").toString();
    s.dest = s.destId.toStdString();

    // A range of zero length would divide by zero wherever it is normalised.
    double start = s.min, end = s.max;
    if (start == end)
    {
        end += 0.00001;
        if (end > 1.0)
        {
            start = 0.99999;
            end = 1.0;
        }
    }
    s.range.start = start;
    s.range.end = end;
    return r;
}

void QLModulationHandler::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    jassert (child.hasProperty ("cc"));

    // Every routing gets a fresh id, so that a preset restored twice never shares one.
    const auto id = juce::Uuid().toString();
    enqueueUpdate (buildRecord (child, id));
    child.setProperty ("id", id, nullptr);
}

void QLModulationHandler::enqueueRemoval (const juce::ValueTree& routing)
{
    ModulationRoutingUpdate r;
    r.source = (int) routing.getProperty ("cc", 0);
    r.id = routing.getProperty ("id").toString().toStdString();
    r.settings.amount = -1.0;
    enqueueUpdate (r);
}

void QLModulationHandler::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    jassert (child.hasProperty ("id"));
    enqueueRemoval (child);
}

void QLModulationHandler::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed == tree)
    {
        if (property == juce::Identifier ("active"))
            active = (bool) tree["active"];
        return;
    }

    static const juce::Identifier idKey ("id"), ccKey ("cc"), newccKey ("newcc");
    if (property == idKey || property == ccKey)
        return;

    if (property == newccKey)
    {
        enqueueRemoval (changed);
        changed.setProperty (ccKey, changed.getProperty (newccKey, 0), nullptr);
    }

    enqueueUpdate (buildRecord (changed, changed["id"].toString()));
}

void QLModulationHandler::enqueueUpdate (const ModulationRoutingUpdate& record)
{
    // Behind records that wait already, in their order; a record that finds the queue full
    // waits with them rather than hold the message thread for a block that may never come
    // (no device calls the sampler, or the thread holds the slots' lock for a restore).
    flushWaiting();
    if (! waiting.empty() || ! write (record))
    {
        waiting.push_back (record);
        startTimer (20);
    }
}

bool QLModulationHandler::write (const ModulationRoutingUpdate& record)
{
    // Never reset the FIFO from this side: the audio thread may be reading it. While no block
    // runs, the table's only user is here, and applying the queue is the ordinary course.
    if (fifo.getFreeSpace() == 0 && ! consumerRunning)
    {
        const QLSamplerAudioRole role;
        drainUpdates();
    }
    if (fifo.getFreeSpace() == 0)
        return false;

    const auto scope = fifo.write (1);
    auto& place = queue[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    place.record.source = record.source;
    place.record.id.assign (record.id);
    place.record.settings = record.settings;
    // This also frees what the drain left in the place the last time round.
    prepareNodes (place);
    return true;
}

void QLModulationHandler::flushWaiting()
{
    while (! waiting.empty() && write (waiting.front()))
        waiting.pop_front();
    if (waiting.empty())
        stopTimer();
}

void QLModulationHandler::prepareNodes (QueuedUpdate& place)
{
    const auto& r = place.record;
    place.routingNode = {};
    place.sourceNode = {};

    if (r.settings.amount == -1.0)
    {
        const auto found = queuedShape.find (r.source);
        if (found != queuedShape.end() && found->second.erase (r.id) > 0 && found->second.empty())
            queuedShape.erase (found);
        return;
    }

    auto found = queuedShape.find (r.source);
    if (found == queuedShape.end())
    {
        Table scratch;
        scratch.emplace (r.source, new ModulationParameter());
        place.sourceNode = scratch.extract (scratch.begin());
        found = queuedShape.emplace (r.source, std::set<std::string>()).first;
    }

    if (found->second.insert (r.id).second)
    {
        Routings scratch;
        scratch.emplace (r.id, r.settings);
        place.routingNode = scratch.extract (scratch.begin());
    }
}

void QLModulationHandler::apply (QueuedUpdate& place)
{
    auto& r = place.record;
    const bool removal = r.settings.amount == -1.0;
    auto found = table.find (r.source);

    if (removal)
    {
        if (found == table.end())
            return;

        auto& routings = found->second->routings;
        const auto it = routings.find (r.id);
        if (it == routings.end())
            return;

        // Unlinked, not freed: the message thread frees them with the place.
        place.routingNode = routings.extract (it);
        if (routings.empty())
            place.sourceNode = table.extract (found);
        return;
    }

    if (found == table.end())
    {
        if (! place.sourceNode.empty())
        {
            found = table.insert (std::move (place.sourceNode)).position;
        }
        else
        {
            jassertfalse; // the message thread's view of the table disagrees with it
            found = table.emplace (r.source, new ModulationParameter()).first;
        }
    }

    auto& routings = found->second->routings;
    const auto it = routings.find (r.id);
    if (it != routings.end())
    {
        // The old settings go back into the place, for the message thread to free.
        it->second.takeSettings (r.settings);
    }
    else if (! place.routingNode.empty())
    {
        routings.insert (std::move (place.routingNode));
    }
    else
    {
        jassertfalse; // the message thread's view of the table disagrees with it
        routings.emplace (r.id, r.settings);
    }
}

void QLModulationHandler::drainUpdates()
{
    const auto scope = fifo.read (fifo.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)  apply (queue[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)  apply (queue[(size_t) (scope.startIndex2 + i)]);
}
