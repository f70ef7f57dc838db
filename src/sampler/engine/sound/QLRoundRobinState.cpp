/*
 * Deals out region indices in cycles. next walks the order from cursor and, once it is used up,
 * starts a new cycle, shuffled again when shuffling applies. reset, fillOrder and setSequential
 * leave the cursor at the end, so the following next begins a fresh cycle.
 */
#include "sampler/engine/sound/QLRoundRobinState.h"

QLRoundRobinState::QLRoundRobinState() : generator (std::mt19937::default_seed)
{
    reset();
}

void QLRoundRobinState::reset()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    order.clearQuick();
    order.ensureStorageAllocated (reservedRegions);
    last = -1;
    cursor = order.size();
}

void QLRoundRobinState::fillOrder (int count)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    order.ensureStorageAllocated (juce::jmax (count, reservedRegions));
    for (int i = 0; i < count; ++i)
        order.add (i);
    cursor = order.size();
}

void QLRoundRobinState::setSequential()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    shuffle = false;
    std::sort (order.begin(), order.end());
    cursor = order.size();
    last = -1;
}

int QLRoundRobinState::getNumEntries() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return order.size();
}

bool QLRoundRobinState::isShuffling() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return shuffle;
}

void QLRoundRobinState::shuffleOrder()
{
    // Forward Fisher-Yates; j uniform in 0..i by rejecting the generator's top remainder.
    const int n = order.size();
    for (int i = 1; i < n; ++i)
    {
        const uint32_t m = (uint32_t) i + 1;
        // Worked for m = 3: limit is 1431655765 and rest is 0, so only w = 4294967295 is drawn
        // again; otherwise remainder 0 would come up once more often than 1 and 2. For m = 4, rest
        // equals i and every w fits.
        const uint32_t limit = 0xffffffffu / m;
        const uint32_t rest = 0xffffffffu % m;
        uint32_t j;
        for (;;)
        {
            const uint32_t w = (uint32_t) generator();
            if (w / m < limit || rest == (uint32_t) i)
            {
                j = w % m;
                break;
            }
        }
        order.swap (i, (int) j);
    }
}

int QLRoundRobinState::next()
{
    const juce::SpinLock::ScopedLockType sl (lock);

    if (cursor >= order.size())
    {
        if (order.size() >= 3 && shuffle)
        {
            // Shuffles again while the first region equals the one just played. After reset last
            // is -1, which matches no index.
            do
                shuffleOrder();
            while (order.getFirst() == last);
        }
        cursor = 0;
    }

    if (order.isEmpty())
        return -1;

    last = order.getUnchecked (cursor++);
    return last;
}
