#pragma once

#include "QLJuce.h"

#include <boost/bind/bind.hpp>
#include <utility>

/**
    A first-in, first-out list of work items that one consumer runs strictly in the order they
    were added. Producers on any thread call add() and return at once; the consumer takes the
    whole list in one lock hold and runs it as a batch, so producers never wait for running work.

    The queue owns an element from add() until the element has run and been deleted.
*/
class ThreadQueue
{
public:
    /** One queued work item; doubly linked into the queue. */
    class Element
    {
    public:
        virtual ~Element() = default;
        virtual void run() = 0;

    private:
        friend class ThreadQueue;
        Element* next = nullptr;
        Element* previous = nullptr;
    };

    /** An element holding one bound call; the bound arguments live until the packet is deleted. */
    template <typename BoundCall>
    class Packet : public Element
    {
    public:
        explicit Packet (BoundCall boundCall) : call (std::move (boundCall)) {}
        void run() override  { call(); }

    private:
        BoundCall call;
    };

    template <typename BoundCall>
    static Element* makePacket (BoundCall call)  { return new Packet<BoundCall> (std::move (call)); }

    ThreadQueue() = default;
    virtual ~ThreadQueue();

    /** Appends an element the caller allocated; the queue takes ownership. Safe from any thread. */
    void add (Element* element);

    /** Runs and deletes every queued element on the calling thread. */
    void runPending();

    /** Marks the queue as shutting down; a later add() is reported as a programming error. */
    void close();

protected:
    /** Called under the lock when an element is added to an empty queue. */
    virtual void wake() {}

    /** Called under the lock when the consumer takes a non-empty batch, leaving the queue empty. */
    virtual void drained() {}

    /** Takes the whole list, runs every element, then deletes every element. Returns false when
        the list was empty. */
    bool runBatch();

private:
    juce::CriticalSection lock;
    bool closed = false;
    Element* first = nullptr;
    Element* last = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ThreadQueue)
};
