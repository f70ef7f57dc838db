/*
 * Runs body on a worker thread while runAndWait keeps dispatching messages until that thread ends.
 */
#include "foundation/threads/QLFlexiThread.h"
#include "foundation/threads/ThreadPriority.h"

QLFlexiThread::QLFlexiThread (const juce::String& threadName)
    : juce::Thread (threadName)
{
}

QLFlexiThread::~QLFlexiThread()
{
    // -1 waits without limit, because run may still be using body.
    stopThread (-1);
    body.clear();
}

bool QLFlexiThread::runAndWait()
{
    startThread (juceThreadPriority (5));

    while (isThreadRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return ! cancelled;
}

void QLFlexiThread::run()
{
    body (this);   // an empty body throws boost::bad_function_call
}
