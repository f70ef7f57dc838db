#pragma once

#include "sampler/engine/sound/QLRoundRobinState.h"

#include <memory>
#include <utility>
#include <vector>

/**
    The round robin of one sound, bound to its regions tree: each child is a region with "in" and
    "out" fractions of the sound's length; the tree's "rnd" false plays them in order.

    The tree is not safe to read on the audio thread while another thread edits it, so the regions
    are also kept as (in, out) pairs, updated together with the tree under the state's spin lock;
    `nextRegion` reads only the pairs.
*/
class QLRoundRobinRegions : public QLRoundRobinState
{
public:
    QLRoundRobinRegions() = default;

    /** Binds the tree (shared with the sound) and starts a new order of all its regions. */
    void setRegions (std::shared_ptr<juce::ValueTree> regionsTree);

    /** Turns every region round for reversed audio: (in, out) becomes (1 - out, 1 - in). */
    void mirrorRegions();

    /** The (in, out) of the next region, each within 0..1 (a NaN in reads 0, a NaN out 1), or the
        whole sound (0, 1) when there is no region to play. */
    std::pair<double, double> nextRegion();

    std::shared_ptr<juce::ValueTree> getRegions() const  { return regions; }

private:
    std::shared_ptr<juce::ValueTree> regions;
    std::vector<std::pair<double, double>> bounds;
};
