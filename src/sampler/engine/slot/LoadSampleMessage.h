#pragma once

#include "sampler/engine/loading/QLSynthLoaderThread.h"

#include <boost/signals2.hpp>

/** What describes a slot's current sound to the pages: its attributes and its audio, as shared
    references (either may be empty). Copied freely; a copy stays valid after the slot replaces
    its sound. */
struct LoadSampleMessage
{
    QLSharedAttributes attributes;
    QLSharedAudio audio;
};

/**
    A message that delivers one value on the message thread through a private signal holding one
    slot. The slot is built from the target signal itself (the layer holder's sample-load
    signal), so it forwards to every listener of the target and tracks it: delivered after the
    target is gone, it does nothing.
*/
template <class Value>
class BoostGenericParameterMessage : public juce::CallbackMessage
{
public:
    using Signal = boost::signals2::signal<void (Value)>;

    template <class Slot>
    BoostGenericParameterMessage (const Slot& slot, const Value& v) : value (v)
    {
        signal.connect (slot);
    }

    ~BoostGenericParameterMessage() override
    {
        jassert (getReferenceCount() == 0);
    }

    void messageCallback() override
    {
        signal (Value (value));
    }

    Signal signal;
    Value value;
};
