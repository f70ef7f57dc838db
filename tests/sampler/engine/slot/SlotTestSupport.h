#pragma once

#include "../../SamplerTestSupport.h"

#include "sampler/engine/slot/QLSamplerControlQueue.h"

#include <thread>

namespace qlslottest
{
/** Runs the function on a plain thread in the sampler's audio role, as the block processing
    will, and waits for it. */
template <class Function>
void onAudioThread (Function&& function)
{
    std::thread thread ([&function]
    {
        const QLSamplerAudioRole role;
        function();
    });
    thread.join();
}

/** Drains the holder's control queue into the holder on an audio-role thread, as the
    processor's drain does; returns the records in order. */
template <class Holder>
std::vector<QLSamplerControlQueue::Record> drainInto (Holder& holder)
{
    std::vector<QLSamplerControlQueue::Record> records;
    onAudioThread ([&]
    {
        holder.getControlQueue().drain ([&] (const QLSamplerControlQueue::Record& r)
        {
            records.push_back (r);
            holder.setParameterByHash (r.idHash, r.value, r.notify, true);
        });
    });
    return records;
}

inline int hashOf (const char* id)  { return juce::String (id).hashCode(); }
}
