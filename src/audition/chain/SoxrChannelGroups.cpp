#include "audition/chain/SoxrChannelGroups.h"

#include <soxr.h>

struct SoxrChannelGroups::Group
{
    int first = 0, count = 0;
    soxr* state = nullptr;
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    /** Chunks this group has converted; the frames each made (by chunk slot). */
    std::atomic<juce::int64> done { 0 };
    size_t made[maxChunks] = {};
    bool failed = false;
};

/** The thread of one group: woken when chunks are submitted, it converts its channels of every
    one it has not done yet. */
class SoxrChannelGroups::Helper : public juce::Thread
{
public:
    Helper (SoxrChannelGroups& o, Group& g) : juce::Thread ("Rate converter"), owner (o), group (g) {}

    ~Helper() override
    {
        signalThreadShouldExit();
        start.signal();
        stopThread (10000);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            owner.convertWaitingChunks (group, *this);
            start.wait (-1);
        }
    }

    juce::WaitableEvent start;

private:
    SoxrChannelGroups& owner;
    Group& group;
};

SoxrChannelGroups::SoxrChannelGroups (int channels, int numGroups, unsigned long recipe, double ioRatio)
    : numChannels (juce::jmax (1, channels))
{
    // As SampleRateProcessor makes its one state: the rates given as a ratio, one thread each.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (recipe, 0);
    const auto runtime = soxr_runtime_spec (1);

    // The channels are shared out as evenly as they go: the slowest group sets the pace.
    const int count = juce::jlimit (1, numChannels, numGroups);
    for (int g = 0, first = 0; g < count; ++g)
    {
        auto group = std::make_unique<Group>();
        group->first = first;
        group->count = numChannels / count + (g < numChannels % count ? 1 : 0);
        group->inputs.resize ((size_t) group->count);
        group->outputs.resize ((size_t) group->count);
        first += group->count;

        soxr_error_t error = nullptr;
        group->state = soxr_create (0.0, 0.0, (unsigned) group->count, &error, &io, &quality, &runtime);
        if (group->state == nullptr || error != nullptr)
            ready = false;
        else
            soxr_set_error (group->state, soxr_set_io_ratio (group->state, ioRatio, 0));
        groups.push_back (std::move (group));
    }
    if (! ready)
        return;
    for (auto& group : groups)
    {
        helpers.push_back (std::make_unique<Helper> (*this, *group));
        helpers.back()->startThread();
    }
}

SoxrChannelGroups::~SoxrChannelGroups()
{
    helpers.clear();
    for (auto& group : groups)
        if (group->state != nullptr)
            soxr_delete (group->state);
}

size_t SoxrChannelGroups::convert (Group& group, const Chunk& chunk)
{
    size_t fed = 0, made = 0;
    while (! group.failed && fed < chunk.frames)
    {
        for (int k = 0; k < group.count; ++k)
        {
            group.inputs[(size_t) k] = chunk.in[group.first + k] + fed;
            group.outputs[(size_t) k] = chunk.out[group.first + k] + made;
        }
        size_t used = 0, generated = 0;
        if (soxr_process (group.state, group.inputs.data(), chunk.frames - fed, &used,
                          group.outputs.data(), chunk.capacity - made, &generated) != nullptr)
        {
            group.failed = true;
            break;
        }
        fed += used;
        made += generated;
        if (used == 0 && generated == 0)
            break;
    }
    // Input left over would be lost to the converter's history: the caller gives room for all.
    jassert (fed == chunk.frames || group.failed);
    return made;
}

void SoxrChannelGroups::convertWaitingChunks (Group& group, juce::Thread& thread)
{
    for (;;)
    {
        const auto next = group.done.load (std::memory_order_relaxed);
        if (next >= submitted.load (std::memory_order_acquire) || thread.threadShouldExit())
            return;
        const auto slot = (size_t) (next % maxChunks);
        group.made[slot] = convert (group, chunks[slot]);
        group.done.store (next + 1, std::memory_order_release);
        chunkConverted.signal();
    }
}

void SoxrChannelGroups::submit (const float* const* in, size_t frames, float* const* out, size_t capacity)
{
    jassert (getNumWaiting() < maxChunks);
    const auto next = submitted.load (std::memory_order_relaxed);
    chunks[next % maxChunks] = { in, out, frames, capacity };
    submitted.store (next + 1, std::memory_order_release);
    for (auto& helper : helpers)
        helper->start.signal();
}

size_t SoxrChannelGroups::collect()
{
    if (! ready || collected >= submitted.load())
        return 0;
    const auto wanted = collected + 1;
    for (;;)
    {
        bool all = true;
        for (auto& group : groups)
            all = all && group->done.load (std::memory_order_acquire) >= wanted;
        if (all)
            break;
        // Any group's chunk wakes this; the count is checked again.
        chunkConverted.wait (-1);
    }

    // The groups are one converter cut by channels: each makes as many frames of the same input.
    const auto slot = (size_t) (collected % maxChunks);
    collected = wanted;
    size_t made = groups.front()->made[slot];
    for (auto& group : groups)
    {
        jassert (group->made[slot] == groups.front()->made[slot] && ! group->failed);
        made = juce::jmin (made, group->failed ? (size_t) 0 : group->made[slot]);
    }
    return made;
}
