/*
 * Hands out a sound's regions in round-robin order as (in, out) fractions. setRegions copies the
 * bounds out of the tree and fills the base class's order; next picks an index from it and
 * nextRegion turns that into bounds. Every change to bounds happens under the base class's lock.
 */
#include "sampler/engine/sound/QLRoundRobinRegions.h"

#include <cmath>

namespace
{
std::vector<std::pair<double, double>> readRegionBounds (const juce::ValueTree& tree)
{
    std::vector<std::pair<double, double>> result;
    result.reserve ((size_t) juce::jmax (tree.getNumChildren(), QLRoundRobinState::reservedRegions));
    for (const auto& child : tree)
        result.emplace_back ((double) child.getProperty ("in", 0.0), (double) child.getProperty ("out", 1.0));
    return result;
}
}

void QLRoundRobinRegions::setRegions (std::shared_ptr<juce::ValueTree> regionsTree)
{
    auto newBounds = regionsTree != nullptr ? readRegionBounds (*regionsTree) : decltype (bounds)();

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        regions = regionsTree;
        bounds.swap (newBounds);
    }

    // Called after the scope above has ended: both take the same lock, and a SpinLock is not
    // re-entrant. reset goes first because fillOrder appends.
    reset();
    fillOrder ((int) bounds.size());

    if (regions != nullptr && regions->hasProperty ("rnd") && ! (bool) regions->getProperty ("rnd"))
        setSequential();
}

void QLRoundRobinRegions::mirrorRegions()
{
    if (regions == nullptr)
        return;

    const juce::SpinLock::ScopedLockType sl (lock);
    size_t k = 0;
    for (auto child : *regions)
    {
        if (! child.isValid())
            continue;
        const double a = child.getProperty ("in", 0.0);
        const double b = child.getProperty ("out", 1.0);
        // Both ends were read before either is written: (0.2, 0.5) becomes (0.5, 0.8).
        child.setProperty ("in", 1.0 - b, nullptr);
        child.setProperty ("out", 1.0 - a, nullptr);
        if (k < bounds.size())
            bounds[k] = { 1.0 - b, 1.0 - a };
        ++k;
    }
}

std::pair<double, double> QLRoundRobinRegions::nextRegion()
{
    const int i = next();

    const juce::SpinLock::ScopedLockType sl (lock);
    if (i < 0 || (size_t) i >= bounds.size())
        return { 0.0, 1.0 };

    double in = bounds[(size_t) i].first, out = bounds[(size_t) i].second;
    // jlimit would let a NaN through, as its comparisons with one are false.
    if (std::isnan (in))
        in = 0.0;
    if (std::isnan (out))
        out = 1.0;
    return { juce::jlimit (0.0, 1.0, in), juce::jlimit (0.0, 1.0, out) };
}
