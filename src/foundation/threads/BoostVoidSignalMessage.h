#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/**
    Runs one callable of no arguments later on the message thread: the program's general way
    to hand a call from a worker thread (or from the message thread itself) to the message loop.
    Make it with new and post it; the message queue owns it from then on and deletes it after
    the call. The callable runs exactly once when posted, never when the message is dropped
    unposted. It does not watch the objects the callable refers to: a poster captures a shared
    reference or outlives the delivery.
*/
class BoostVoidSignalMessage : public juce::CallbackMessage
{
public:
    using Signal = boost::signals2::signal<void()>;

    explicit BoostVoidSignalMessage (Signal::slot_type slot);
    ~BoostVoidSignalMessage() override = default;

    void messageCallback() override;

private:
    // Declared in this order so that the connection goes before the signal that holds the slot.
    Signal signal;
    boost::signals2::scoped_connection connection;

    JUCE_DECLARE_NON_COPYABLE (BoostVoidSignalMessage)
};
