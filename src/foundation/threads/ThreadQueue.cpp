#include "foundation/threads/ThreadQueue.h"

ThreadQueue::~ThreadQueue()
{
    // A queue must be closed and drained by its owner before it goes. Whatever is still queued
    // is deleted unrun: its owner may already be half destroyed.
    const juce::ScopedLock sl (lock);
    jassert (closed && first == nullptr);

    while (first != nullptr)
    {
        auto* nextElement = first->next;
        delete first;
        first = nextElement;
    }
}

void ThreadQueue::add (Element* element)
{
    jassert (element != nullptr);
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    jassert (! closed);   // still appended: it runs if the worker has not taken its last batch

    element->next = nullptr;
    element->previous = last;
    const bool wasEmpty = (first == nullptr);

    if (wasEmpty)
        first = element;
    else
        last->next = element;

    last = element;

    if (wasEmpty)
        wake();
}

void ThreadQueue::runPending()
{
    runBatch();
}

bool ThreadQueue::runBatch()
{
    Element* batch = nullptr;
    {
        const juce::ScopedLock sl (lock);
        batch = first;
        first = last = nullptr;

        if (batch != nullptr)
            drained();
    }

    if (batch == nullptr)
        return false;

    // Every element of the batch runs before any is deleted, so an element may still refer to a
    // later one's arguments; elements added meanwhile form the next batch.
    for (auto* e = batch; e != nullptr; e = e->next)
        e->run();

    while (batch != nullptr)
    {
        auto* nextElement = batch->next;
        delete batch;
        batch = nextElement;
    }

    return true;
}

void ThreadQueue::close()
{
    const juce::ScopedLock sl (lock);
    closed = true;
}
