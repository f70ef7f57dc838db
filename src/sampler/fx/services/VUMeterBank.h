#pragma once

#include "QLJuce.h"

#include <vector>

/** The fall of one meter: a level that jumps to each higher peak and falls by a fixed factor per
    sample. */
class VUMeterBallistics
{
public:
    /** Fall-off factor 0.1^(1 / (time x sample rate)): a tenth of the level after `time`. */
    void setFalloff (float seconds, float sampleRate) noexcept;
    void feed (float peak) noexcept       { if (peak > level) level = peak; }
    void decay (int samples) noexcept;
    float getLevel() const noexcept       { return level; }
    float getFactor() const noexcept      { return factor; }

private:
    float level = 0.0f, factor = 1.0f;
};

/**
    The meters of one effect: each meter writes its level and its clip flag into two places of an
    output array the owner gives (an index of -1 writes nothing). Audio thread; allocates only
    when meters are added.
*/
class VUMeterBank
{
public:
    void clear()  { meters.clear(); }
    void addMeter (int levelIndex, int clipIndex, bool reversed, float falloffSeconds, float sampleRate);
    int getNumMeters() const noexcept  { return (int) meters.size(); }
    /** The table of output pointers; levels and clip flags go through it. */
    void setOutputs (float* const* outputTable, int numOutputs) noexcept  { outputs = outputTable; outputCount = numOutputs; }

    /** One block peak per meter: levels rise to the peaks, clip flags set at 1 and above. */
    void update (const float* peaks) noexcept;
    /** n samples of fall-off for every meter that writes a level. */
    void decay (int samples) noexcept;

private:
    struct Meter
    {
        int levelIndex = -1, clipIndex = -1;
        bool reversed = false;
        VUMeterBallistics ballistics;
    };

    void write (const Meter&) noexcept;

    std::vector<Meter> meters;
    float* const* outputs = nullptr;
    int outputCount = 0;
};
