#include "sampler/engine/services/QLSynthLoaderThread.h"

QLSynthLoaderThread::QLSynthLoaderThread()
    : juce::Thread ("samplerLoader")
{
    startThread();
}

QLSynthLoaderThread::~QLSynthLoaderThread()
{
    signalThreadShouldExit();
    notify();
    stopThread (5000);
}

bool QLSynthLoaderThread::addLoadRequest (const juce::var& request, bool, int slot, boost::shared_ptr<void> chain)
{
    if (request.getProperty ("sourcePath", {}).toString().isEmpty())
    {
        juce::Logger::writeToLog ("No Audio to load");
        return false;
    }

    {
        const juce::ScopedLock sl (lock);
        pending.push_back ({ request.clone(), slot, std::move (chain) });
    }

    notify();
    return true;
}

int QLSynthLoaderThread::getNumPending() const
{
    const juce::ScopedLock sl (lock);
    return (int) pending.size();
}

void QLSynthLoaderThread::run()
{
    while (! threadShouldExit())
    {
        Pending next;
        bool found = false;
        {
            const juce::ScopedLock sl (lock);
            if (! pending.empty())
            {
                next = std::move (pending.front());
                pending.pop_front();
                found = true;
            }
        }

        if (! found)
        {
            wait (-1);
            continue;
        }

        progress (0.0);
        if (loader)
            loader (next.request, next.slot, next.chain, resultCallback);
        progress (1.0);
    }
}
