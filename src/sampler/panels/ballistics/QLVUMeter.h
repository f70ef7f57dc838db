#pragma once

/**
    The ballistics of one meter: a level that the owner raises (or, reversed, lowers) to each
    reading and that decays between readings, and a clip value that halves every sample. An
    ordinary meter falls by 20 dB in its fall-off time; a reversed one (a gain-reduction meter,
    resting at 1) rises back towards and past 1 at the same rate (its update takes the minimum
    with each reading, and the display clamps to 1). Plain values: the audio thread writes
    them, the meter components only read what the owner publishes.
*/
class VUMeterBallistics
{
public:
    VUMeterBallistics() noexcept;

    /** Clip 0; level 1 when reversed, else 0. */
    void reset() noexcept;
    /** Stores the direction and resets. */
    void setReversed (bool shouldBeReversed) noexcept;
    /** Fall-off 0.1^(1 / (seconds x sampleRate)), a time that is not positive counting as 0.3 s;
        the clip's fall-off 0.5. */
    void setFalloff (double seconds, double sampleRate) noexcept;
    /** n samples of decay; values that drop below 2^-24 (or are denormal) become 0. */
    void decay (unsigned int samples) noexcept;

    /** The level moves to v when v is beyond it (above, or below when reversed). */
    void feed (float v) noexcept  { if (reversed ? v < level : v > level) level = v; }

    float level = 0.0f;
    float falloff = 0.999f;
    float clip = 0.0f;
    float clipFalloff = 0.999f;
    /** Consecutive updates above full scale; the meter bank's update step keeps it. */
    int overCount = 0;
    bool reversed = false;
};
