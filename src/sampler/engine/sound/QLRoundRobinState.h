#pragma once

#include "QLJuce.h"

#include <random>

/**
    The order in which a sound's regions play, and where in it the next note stands. With
    shuffling on and three or more regions every cycle plays each region once in a random order
    and never begins with the region that ended the cycle before; otherwise the regions repeat in
    ascending order. The generator is seeded once with its standard seed, so a sound shuffles the
    same way in every run.

    `next` runs on the audio thread (it neither allocates nor waits long: the lock covers a few
    steps), the rest on the threads that build and reverse sounds.
*/
class QLRoundRobinState
{
public:
    QLRoundRobinState();
    virtual ~QLRoundRobinState() = default;

    /** Empties the order (keeping room for 1024 regions) and starts a new cycle. */
    void reset();
    /** Stops shuffling for good: the order becomes ascending and a new cycle begins. */
    void setSequential();
    /** The next region index, or -1 while the order is empty. */
    int next();

    int getNumEntries() const;
    bool isShuffling() const;

    static constexpr int reservedRegions = 1024;

protected:
    /** Appends 0 .. count-1 to an empty order and puts the cursor at the end. */
    void fillOrder (int count);

    juce::SpinLock lock;

private:
    void shuffleOrder();

    juce::Array<int> order;
    int cursor = 0;
    int last = -1;
    std::mt19937 generator;
    bool shuffle = true;
};
