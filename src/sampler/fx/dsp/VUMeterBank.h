#pragma once

#include "sampler/panels/ballistics/QLVUMeter.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

/**
    The meters of one effect unit. Meter i takes value i of each update and writes its level and
    its clip light (0 or 1) into the unit's meter outputs. A value index of -1 writes no level; an
    index below -1 marks a reversed (gain-reduction) meter that writes to output |index|, rests at
    1, keeps the smallest value and rises back towards 1. A clip index of -1 writes no light.

    Audio thread: update and fall allocate nothing; setup (from prepare) sizes the list.
*/
class VUMeterBank
{
public:
    struct Entry
    {
        int valueIndex = -1, clipIndex = -1;
    };

    /** The meters, their fall-off (20 dB in falloffSeconds; 0.3 s when not positive) and the unit's
        table of meter-output pointers, which must have been allocated (else an assertion). */
    void setup (std::initializer_list<Entry> entries, double falloffSeconds, double sampleRate,
                float* const* outputTable, int numOutputs);

    /** One value per meter: levels follow the magnitudes, three updates in a row above 1 light the
        clip, then each meter publishes its level and light. */
    void update (const float* values) noexcept;
    /** n samples of decay for every meter that has a value index. */
    void fall (int samples) noexcept;

    int getNumMeters() const noexcept  { return (int) meters.size(); }
    const VUMeterBallistics& getBallistics (int meter) const  { return meters[(std::size_t) meter].ballistics; }

    // The slot meters' form: meters added one at a time, then the output table given.
    void clear()  { meters.clear(); }
    void addMeter (int levelIndex, int clipIndex, bool reversed, float falloffSeconds, float sampleRate);
    void setOutputs (float* const* outputTable, int numOutputs) noexcept  { outputs = outputTable; outputCount = numOutputs; }
    void decay (int samples) noexcept  { fall (samples); }

private:
    struct Meter
    {
        int valueIndex = -1, clipIndex = -1, overCount = 0;
        VUMeterBallistics ballistics;
    };

    float* outputAt (int index) const noexcept;

    std::vector<Meter> meters;
    float* const* outputs = nullptr;
    int outputCount = 0;
};
