#include "audition/chain/SoxrChannelGroups.h"

#include <soxr.h>

struct SoxrChannelGroups::Group
{
    int first = 0, count = 0;
    soxr* state = nullptr;
    std::vector<const float*> inputs;
    std::vector<float*> outputs;

    // The chunk being converted, set before the group's thread is woken.
    const float* const* in = nullptr;
    float* const* out = nullptr;
    size_t frames = 0, capacity = 0, made = 0;
    bool failed = false;
};

/** The thread of one group: woken with a chunk, it converts the group's channels of it and
    says so. */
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
        for (;;)
        {
            start.wait (-1);
            if (threadShouldExit())
                return;
            owner.convertGroup (group);
            done.signal();
        }
    }

    juce::WaitableEvent start, done;

private:
    SoxrChannelGroups& owner;
    Group& group;
};

SoxrChannelGroups::SoxrChannelGroups (int channels, int numGroups, unsigned long r)
    : numChannels (juce::jmax (1, channels)), recipe (r)
{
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
        groups.push_back (std::move (group));
    }
    for (size_t g = 0; g < groups.size(); ++g)
    {
        helpers.push_back (std::make_unique<Helper> (*this, *groups[g]));
        helpers.back()->startThread();
    }
}

SoxrChannelGroups::~SoxrChannelGroups()
{
    end();
    helpers.clear();
    for (auto& group : groups)
        if (group->state != nullptr)
            soxr_delete (group->state);
}

bool SoxrChannelGroups::design (double ioRatio)
{
    end();
    // As SampleRateProcessor makes its one state: the rates given as a ratio, one thread each.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (recipe, 0);
    const auto runtime = soxr_runtime_spec (1);
    bool made = true;
    for (auto& group : groups)
    {
        if (group->state != nullptr)
            soxr_delete (group->state);
        soxr_error_t error = nullptr;
        group->state = soxr_create (0.0, 0.0, (unsigned) group->count, &error, &io, &quality, &runtime);
        if (group->state == nullptr || error != nullptr)
        {
            made = false;
            continue;
        }
        soxr_set_error (group->state, soxr_set_io_ratio (group->state, ioRatio, 0));
    }
    return made;
}

void SoxrChannelGroups::setIoRatio (double ioRatio, size_t slew)
{
    for (auto& group : groups)
        if (group->state != nullptr)
            soxr_set_error (group->state, soxr_set_io_ratio (group->state, ioRatio, slew));
}

void SoxrChannelGroups::convertGroup (Group& group)
{
    group.made = 0;
    group.failed = group.state == nullptr;
    size_t fed = 0;
    while (! group.failed && fed < group.frames)
    {
        for (int k = 0; k < group.count; ++k)
        {
            group.inputs[(size_t) k] = group.in[group.first + k] + fed;
            group.outputs[(size_t) k] = group.out[group.first + k] + group.made;
        }
        size_t used = 0, generated = 0;
        if (soxr_process (group.state, group.inputs.data(), group.frames - fed, &used,
                          group.outputs.data(), group.capacity - group.made, &generated) != nullptr)
        {
            group.failed = true;
            break;
        }
        fed += used;
        group.made += generated;
        if (used == 0 && generated == 0)
            break;
    }
    // Input left over would be lost to the converter's history: the caller gives room for all.
    jassert (fed == group.frames || group.failed);
}

void SoxrChannelGroups::begin (const float* const* in, size_t frames, float* const* out, size_t capacity)
{
    end();
    for (auto& group : groups)
    {
        group->in = in;
        group->out = out;
        group->frames = frames;
        group->capacity = capacity;
    }
    converting = true;
    for (auto& helper : helpers)
        helper->start.signal();
}

size_t SoxrChannelGroups::end()
{
    if (! converting)
        return 0;
    for (auto& helper : helpers)
        helper->done.wait (-1);
    converting = false;

    // The groups are one converter cut by channels: each makes as many frames of the same input.
    size_t made = groups.front()->made;
    for (auto& group : groups)
    {
        jassert (group->made == groups.front()->made && ! group->failed);
        made = juce::jmin (made, group->failed ? (size_t) 0 : group->made);
    }
    return made;
}
