#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <deque>

/**
    The thread "samplerLoader" that loads sounds for the sampler's slots away from the message
    thread. The application controller makes it at construction, binds its result callback to
    the audition player and deletes it (which stops the thread) when it goes.

    A request is a var object with at least "sourcePath"; one without is refused with
    "No Audio to load". The loading itself (decoding into the slot, through an optional plug-in
    chain) belongs to the sampler engine and reaches the thread through `loader`; without a
    loader a request is taken and dropped.
*/
class QLSynthLoaderThread : public juce::Thread
{
public:
    using SharedBlock = boost::shared_ptr<juce::MemoryBlock>;
    /** Left and right sample data, the request, the sound's name, slot, sample rate, looped. */
    using Result = boost::function<void (SharedBlock, SharedBlock, const juce::var&, const juce::String&, int, int, bool)>;
    /** Loads one request into its slot and hands the sound to the result callback. */
    using Loader = boost::function<void (const juce::var& request, int slot, boost::shared_ptr<void> chain, const Result&)>;

    QLSynthLoaderThread();
    ~QLSynthLoaderThread() override;

    /** Queues a copy of the request for the slot and wakes the thread; false when refused. */
    bool addLoadRequest (const juce::var& request, bool flag, int slot, boost::shared_ptr<void> chain);

    int getNumPending() const;

    Result resultCallback;
    Loader loader;
    /** 0 to 1 while a request loads. */
    boost::signals2::signal<void (double)> progress;

    void run() override;

private:
    struct Pending
    {
        juce::var request;
        int slot = 0;
        boost::shared_ptr<void> chain;
    };

    std::deque<Pending> pending;
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLSynthLoaderThread)
};
