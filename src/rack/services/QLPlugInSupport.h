#pragma once

#include "QLJuce.h"

#include <vector>

/**
    The rack's plug-in chain as an offline conversion takes it: the active slots' processors in
    rack order, which the conversion runs its audio through. Made by the rack controller
    (makePlugInSupport) for one conversion, which shares it while it runs; the processors stay
    the rack's.
*/
class QLPlugInSupport
{
public:
    explicit QLPlugInSupport (std::vector<juce::AudioProcessor*> chain) : plugIns (std::move (chain)) {}

    const std::vector<juce::AudioProcessor*>& getPlugIns() const noexcept  { return plugIns; }
    bool isEmpty() const noexcept  { return plugIns.empty(); }

private:
    std::vector<juce::AudioProcessor*> plugIns;

    JUCE_DECLARE_NON_COPYABLE (QLPlugInSupport)
};
