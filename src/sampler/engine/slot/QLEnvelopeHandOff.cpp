#include "sampler/engine/slot/QLEnvelopeHandOff.h"

#include "sampler/engine/parameters/QLEnvelope.h"

QLEnvelopeHandOff::~QLEnvelopeHandOff()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
}

void QLEnvelopeHandOff::collect()
{
    delete retired.exchange (nullptr);
}

void QLEnvelopeHandOff::post (Curve curve)
{
    collect();
    // An earlier curve the audio side has not taken yet is simply replaced.
    delete pending.exchange (new Curve (std::move (curve)));
}

bool QLEnvelopeHandOff::commit (Curve& live) noexcept
{
    if (retired.load() != nullptr)
        return false;
    auto* taken = pending.exchange (nullptr);
    if (taken == nullptr)
        return false;
    taken->swap (live);
    // Only this thread fills the retire slot, and it was empty: nothing is lost.
    retired.store (taken);
    return true;
}
