#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

/**
    The shared server database's overview lookup, as the waveform cache asks it first (its
    primary provider): the per-channel overview blocks stored on the server for a path. This
    default answers nothing and stores nothing; the MySQL controller provides the real lookup when connected.
*/
class QLServerOverviewProvider
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;

    virtual ~QLServerOverviewProvider() = default;

    virtual Blocks lookupOverviews (const juce::String& /*path*/)  { return {}; }

    /** Stores overview blocks computed here for a path, so that other users of the server need
        not compute them; false when nothing was stored (this default stores nothing). */
    virtual bool storeOverviews (const juce::String& /*path*/, const Blocks& /*blocks*/)  { return false; }
};
