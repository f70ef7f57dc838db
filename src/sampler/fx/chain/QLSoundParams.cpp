#include "sampler/fx/chain/QLSoundParams.h"

namespace
{
// The construction defaults by index; slots 2 and 9 are spare.
const float qlSoundDefaults[QLSoundParams::numSoundParameters] = {
    1, 0, 0, 0, 0.001f, 0, 0, 100, 0.1f, 0,             //  0- 9 on .. spare
    0, 0, 0, 0, 100, 0, 1, 0, 1, 0,                      // 10-19 pitch .. loop start
    1, 0, 0, 0, 127, 60, 1, 0, 0, 0,                     // 20-29 loop stop .. mute
    0, 0, 0, 12, -12, 60, 0, 0, 1, 1,                    // 30-39 reverse .. pitch envelope
    0, 0, 0, 1, 1, 1, 1, 1, 1, 1,                        // 40-49 timed pitch .. master fx
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                        // 50-59 random start .. timed amplitude
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                        // 60-69 timed pan .. rack control 2
    0, 0, 0, 0, 47, 0, 13, 13, 0, 0,                     // 70-79 rack control 3 .. side chain send 2
    0, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0,                  // 80-89 side chain sends 3, 4, receives .. time on
    0.5f, 0.5f, 20, 0, 0.5f, 0.5f, 0, 1                  // 90-97 stretch .. surround radius
};
}

float QLSoundParams::getDefaultValue (int index) noexcept
{
    return juce::isPositiveAndBelow (index, numSoundParameters) ? qlSoundDefaults[index] : 0.0f;
}

QLSoundParams::QLSoundParams()
    : QLSamplerProcessor (numSoundParameters)
{
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t) i] = qlSoundDefaults[i];
    allocateMeterOutputs (numSoundMeterOutputs);
}

void QLSoundParams::prepare (double rate, int)
{
    meters.setup ({ { leftLevelOutput, leftClipOutput }, { rightLevelOutput, rightClipOutput } }, 1.0,
                  (double) (int) rate, meterOutputs.get(), numMeterOutputs);
}

void QLSoundParams::parametersChanged (int index)
{
    // The voices read the direction of a sound from the sound itself; the layer never reverses here.
    jassert (index != reverseIndex);
    juce::ignoreUnused (index);
}

void QLSoundParams::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    const int n = buffer.getNumSamples();
    const float peaks[2] = { buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, 0, n) : 0.0f,
                             buffer.getNumChannels() > 1 ? buffer.getMagnitude (1, 0, n) : 0.0f };
    meters.update (peaks);
    meters.fall (n);
}
